// Frames of any size, pitch, start alignment and rule, each drawn three or
// four ways into blocks of exactly the frame's size and compared:
//   - the module's Blit against the scalar rows in the same frame loop and
//     against the plain per-pixel loop;
//   - a frame of 16-bit or 32-bit pixels whose dimmed rows copy, halve or dim
//     (the full rows copy), drawn with the build's rows, and for 16 bits with
//     the streaming rows too, against the scalar rows in the same frame loop
//     and against the rules written out here pixel by pixel.
//
// Input, little-endian:
//   0      size bounds: 'W' w <= 0xFFFF, h <= 4; 'L' w, h <= 2048 (up to
//          34 MiB of output at 16 bits); any other value w <= 320,
//          h <= 64.  Single values, so that few mutations turn a cheap frame
//          into a dear one.
//   1      bits 0-2 the source's start, bits 4-6 the destination's, in 2-byte
//          steps past a 16-byte boundary, down to a whole pixel
//   2-5    width argument: its low 16 bits are taken modulo the bound + 1,
//          its high 16 bits are passed on (the rows frame ignores them)
//   6-9    height argument, likewise
//   10     source pitch, by value % 3: 0 w + d, 1 -(w + d), 2 d, where d is
//          bytes 11-12 (signed) % 128
//   13     destination pitch in bytes, by value % 2: 0 n + e % 128, where n
//          is an output row's bytes and e is bytes 14-15 (signed); 1 e
//          (unsigned) % (n + 1), so the rows overlap; rounded down to a whole
//          pixel (the Blit's rule: to even)
//   16     the frame, by value % 8: 0 the Blit with HalfMask as loaded; 1 the
//          Blit after SetFormat with the flag below; 2-4 16-bit and 5-7
//          32-bit pixels whose dimmed rows copy, halve and dim
//   17-20  SetFormat's flag; for the rows frame, the halving mask (Half) or
//          the half mask (Dim), down to the pixel's size
//   21-22  the value the destinations start from
//   23-26  the quarter mask (Dim)
//   27-    source pixels of the frame's size, repeated over the whole source
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "blit.h"
#include "pixel_format.h"
#include "plain_blit.h"
#include "rows.h"
#include "scanline_frame.h"
#include "streaming.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t maxSize);

namespace {

constexpr size_t kHeaderBytes = 27;
// Not a multiple of the vector rows' four or eight pixels.
constexpr size_t kRampPixels = 61;

// A wide frame costs as much as a few hundred small ones, and a large frame
// as a few thousand; and as the dear frames reach counts the small ones never
// do, every one that runs tends to join the corpus and breed more, until they
// are most of the run.  Of the mutants that would draw one, the mutator keeps
// one in this many as it is and makes the others small.  Measured over a
// minute: about a hundred wide frames, from a few to a few hundred large
// ones, at most a third of the time, and over ten thousand inputs a second.
constexpr unsigned kKeepWide = 8;
constexpr unsigned kKeepLarge = 8;

uint32_t Le(const uint8_t *p, size_t bytes) {
    uint32_t v = 0;
    for (size_t i = bytes; i-- > 0;)
        v = v << 8 | p[i];
    return v;
}

// A block whose frame starts `offset` bytes past a 16-byte boundary and ends
// at the block's end, where ASan's redzone begins.  Bytes before the frame
// are still in the block, so the results are compared there too.
template <class Pixel> class Block {
  public:
    Block(size_t offset, size_t frameBytes) : size_(offset + frameBytes), offset_(offset) {
        void *p = nullptr;
        if (posix_memalign(&p, 16, size_) != 0) abort();
        base_ = static_cast<Pixel *>(p);
    }
    ~Block() { free(base_); }
    Block(const Block &) = delete;
    Block &operator=(const Block &) = delete;

    Pixel *pixels() const { return base_; }
    size_t count() const { return size_ / sizeof(Pixel); }
    Pixel *frame() const { return base_ + offset_ / sizeof(Pixel); }
    bool sameAs(const Block &other) const {
        return size_ == other.size_ && memcmp(base_, other.base_, size_) == 0;
    }
    void copyFrom(const Block &other) const { memcpy(base_, other.base_, size_); }

  private:
    Pixel *base_;
    size_t size_;
    size_t offset_;
};

// Copies the block's first `period` pixels over the rest of it, in a few
// large copies: the loops of this file are slow under libFuzzer's tracing.
template <class Pixel> void Repeat(const Block<Pixel> &block, size_t period) {
    Pixel *p = block.pixels();
    for (size_t done = period; done < block.count(); done *= 2)
        memcpy(p + done, p, sizeof(Pixel) * std::min(done, block.count() - done));
}

template <class Pixel> bool Repeats(const Block<Pixel> &block, size_t period) {
    return block.count() <= period || memcmp(block.pixels() + period, block.pixels(),
                                             sizeof(Pixel) * (block.count() - period)) == 0;
}

// The low 16 bits of `arg` modulo bound + 1, with its high bits kept.
uint32_t Bounded(uint32_t arg, uint32_t bound) {
    return (arg & 0xFFFF0000u) | (arg & 0xFFFF) % (bound + 1);
}

// Where a frame's pixels are, decoded from the header for pixels of `Pixel`.
template <class Pixel> struct Geometry {
    uint32_t width, height; // the arguments, high bits and all
    int w, h;               // what counts
    int32_t srcPitch;       // pixels
    uint32_t dstPitch;      // bytes, as given
    size_t rowStep;         // bytes, down to a whole pixel
    size_t srcOffset, dstOffset;
    size_t srcBytes, dstBytes; // exactly what the frame covers
    size_t srcSpan;            // pixels from the lowest line to the highest
};

// False when the destination pitch would be negative.
template <class Pixel> bool Decode(const uint8_t *data, Geometry<Pixel> &g) {
    const uint32_t maxWidth = data[0] == 'W' ? 0xFFFF : data[0] == 'L' ? 2048 : 320;
    const uint32_t maxHeight = data[0] == 'W' ? 4 : data[0] == 'L' ? 2048 : 64;
    g.width = Bounded(Le(data + 2, 4), maxWidth);
    g.height = Bounded(Le(data + 6, 4), maxHeight);
    const int64_t w = g.width & 0xFFFF;
    const int64_t h = g.height & 0xFFFF;
    g.w = static_cast<int>(w);
    g.h = static_cast<int>(h);

    const int64_t d = static_cast<int16_t>(Le(data + 11, 2)) % 128;
    const int64_t srcPitch = data[10] % 3 == 0 ? w + d : data[10] % 3 == 1 ? -(w + d) : d;
    g.srcPitch = static_cast<int32_t>(srcPitch);
    const int64_t rowBytes = 2 * w * int64_t(sizeof(Pixel));
    const int64_t dstPitch = data[13] % 2 == 0
                                 ? rowBytes + static_cast<int16_t>(Le(data + 14, 2)) % 128
                                 : Le(data + 14, 2) % (rowBytes + 1);
    if (dstPitch < 0) return false;
    g.dstPitch = static_cast<uint32_t>(dstPitch);
    g.rowStep = g.dstPitch / sizeof(Pixel) * sizeof(Pixel);

    g.srcOffset = 2 * (data[1] & 7u) / sizeof(Pixel) * sizeof(Pixel);
    g.dstOffset = 2 * (data[1] >> 4 & 7u) / sizeof(Pixel) * sizeof(Pixel);
    // Nothing at all if the frame is empty.
    const bool empty = w == 0 || h == 0;
    g.srcSpan = empty ? 0 : static_cast<size_t>((h - 1) * (srcPitch < 0 ? -srcPitch : srcPitch));
    g.srcBytes = empty ? 0 : sizeof(Pixel) * (g.srcSpan + size_t(w));
    g.dstBytes = empty ? 0 : size_t(2 * h - 1) * g.rowStep + size_t(rowBytes);
    return true;
}

// The frame's source: the input's pixels over and over, or a ramp if it has
// none, and checks that it is only read.
template <class Pixel> class Source {
  public:
    Source(const Geometry<Pixel> &g, const uint8_t *pixels, size_t pixelCount)
        : block_(g.srcOffset, g.srcBytes), pixels_(pixels), pixelCount_(pixelCount),
          period_(pixelCount != 0 ? pixelCount : kRampPixels) {
        for (size_t i = 0; i < std::min(period_, block_.count()); ++i)
            block_.pixels()[i] = pixel(i);
        Repeat(block_, period_);
        // Line 0 of a bottom-up frame is the last line in memory.
        firstLine_ = block_.frame() + (g.srcPitch < 0 ? g.srcSpan : 0);
    }

    const Pixel *firstLine() const { return firstLine_; }
    bool unchanged() const {
        for (size_t i = 0; i < std::min(period_, block_.count()); ++i)
            if (block_.pixels()[i] != pixel(i)) return false;
        return Repeats(block_, period_);
    }

  private:
    Pixel pixel(size_t i) const {
        return static_cast<Pixel>(pixelCount_ != 0 ? Le(pixels_ + sizeof(Pixel) * i, sizeof(Pixel))
                                                   : i * 0x9E3779B9u);
    }

    Block<Pixel> block_;
    const uint8_t *pixels_;
    size_t pixelCount_;
    size_t period_;
    const Pixel *firstLine_;
};

// The destinations all start as a ramp from `start`, so that a store to a gap
// between rows or before the frame shows as a difference.
template <class Pixel> void FillRamp(const Block<Pixel> &block, uint32_t start) {
    for (size_t i = 0; i < std::min(kRampPixels, block.count()); ++i)
        block.pixels()[i] = static_cast<Pixel>(start * 0x10001u + i);
    Repeat(block, kRampPixels);
}

void FuzzBlit(const uint8_t *data, size_t size) {
    Geometry<uint16_t> g;
    if (!Decode(data, g)) return;
    const Source<uint16_t> src(g, data + kHeaderBytes, (size - kHeaderBytes) / 2);

    Block<uint16_t> fast(g.dstOffset, g.dstBytes), scalar(g.dstOffset, g.dstBytes),
        plain(g.dstOffset, g.dstBytes);
    FillRamp(fast, Le(data + 21, 2));
    scalar.copyFrom(fast);
    plain.copyFrom(fast);

    // The masks as the two layouts define them, not as the module spells them.
    uint16_t mask = 0;
    if (data[16] % 8 == 1) {
        const uint32_t flag = Le(data + 17, 4);
        // An `unused` that differs from the flag, so reading it would show.
        SetFormat(~flag, flag);
        mask = (flag & 0xFF) != 0 ? 0x3DEF : 0x7BEF;
    } else {
        HalfMask = 0;
    }

    Blit(g.width, g.height, src.firstLine(), g.srcPitch, fast.frame(), g.dstPitch);
    const auto halfRow = [mask](const uint16_t *s, uint16_t *dst, int n) {
        HalfRow16_C(s, dst, n, mask);
    };
    DrawScanlines(src.firstLine(), g.srcPitch, scalar.frame(), g.rowStep, g.w, g.h, halfRow,
                  CopyRow16_C);
    PlainBlit(g.width, g.height, src.firstLine(), g.srcPitch, plain.frame(), g.dstPitch, mask);

    if (!fast.sameAs(scalar) || !fast.sameAs(plain)) __builtin_trap();
    if (!src.unchanged()) __builtin_trap();
}

enum class Rule { Copy, Half, Dim };

// What a frame's dimmed rows do to each pixel.
template <class Pixel> struct Dimming {
    Rule rule;
    Pixel half, quarter;
};

// One set of rows, each taking its masks, for pixels of one size.
template <class Pixel> struct RowSet {
    void (*copy)(const Pixel *, Pixel *, int);
    void (*half)(const Pixel *, Pixel *, int, Pixel);
    void (*dim)(const Pixel *, Pixel *, int, Pixel, Pixel);
};

template <class Pixel>
void DrawFrame(const Geometry<Pixel> &g, const Pixel *src, Pixel *dst, const Dimming<Pixel> &d,
               const RowSet<Pixel> &rows) {
    const auto copy = rows.copy;
    const auto half = [&](const Pixel *s, Pixel *out, int n) { rows.half(s, out, n, d.half); };
    const auto dim = [&](const Pixel *s, Pixel *out, int n) {
        rows.dim(s, out, n, d.half, d.quarter);
    };
    switch (d.rule) {
    case Rule::Copy:
        return DrawScanlines(src, g.srcPitch, dst, g.rowStep, g.w, g.h, copy, copy);
    case Rule::Half:
        return DrawScanlines(src, g.srcPitch, dst, g.rowStep, g.w, g.h, half, copy);
    case Rule::Dim:
        return DrawScanlines(src, g.srcPitch, dst, g.rowStep, g.w, g.h, dim, copy);
    }
}

// The frame from the rules alone, pixel by pixel: no rows, no frame loop.
template <class Pixel>
void DrawPlainFrame(const Geometry<Pixel> &g, const Pixel *src, Pixel *dst,
                    const Dimming<Pixel> &d) {
    const auto dimmed = [&](Pixel p) -> Pixel {
        switch (d.rule) {
        case Rule::Copy:
            return p;
        case Rule::Half:
            return static_cast<Pixel>((p >> 1) & d.half);
        case Rule::Dim:
            return static_cast<Pixel>(((p >> 1) & d.half) + ((p >> 2) & d.quarter));
        }
        return p;
    };
    unsigned char *const base = reinterpret_cast<unsigned char *>(dst);
    for (size_t r = 0; r < 2 * size_t(g.h); ++r) {
        const Pixel *line = src + ptrdiff_t(r / 2) * g.srcPitch;
        Pixel *out = reinterpret_cast<Pixel *>(base + r * g.rowStep);
        for (size_t x = 0; x < 2 * size_t(g.w); ++x)
            out[x] = r % 2 == 0 ? dimmed(line[x / 2]) : line[x / 2];
    }
}

template <class Pixel>
void FuzzRows(const uint8_t *data, size_t size, Rule rule, const RowSet<Pixel> &fastRows,
              const RowSet<Pixel> &scalarRows, const RowSet<Pixel> *streamRows) {
    Geometry<Pixel> g;
    if (!Decode(data, g)) return;
    const Source<Pixel> src(g, data + kHeaderBytes, (size - kHeaderBytes) / sizeof(Pixel));
    const Dimming<Pixel> dimming{rule, static_cast<Pixel>(Le(data + 17, 4)),
                                 static_cast<Pixel>(Le(data + 23, 4))};

    Block<Pixel> fast(g.dstOffset, g.dstBytes), scalar(g.dstOffset, g.dstBytes),
        plain(g.dstOffset, g.dstBytes);
    FillRamp(fast, Le(data + 21, 2));
    scalar.copyFrom(fast);
    plain.copyFrom(fast);

    DrawFrame(g, src.firstLine(), fast.frame(), dimming, fastRows);
    DrawFrame(g, src.firstLine(), scalar.frame(), dimming, scalarRows);
    DrawPlainFrame(g, src.firstLine(), plain.frame(), dimming);
    if (!fast.sameAs(scalar) || !fast.sameAs(plain)) __builtin_trap();

#ifdef HAS_SSE2_ROWS
    // The streaming rows, as both hosts use them: on rows that share no bytes.
    if (g.rowStep >= 2 * sizeof(Pixel) * size_t(g.w)) {
        Block<Pixel> streamed(g.dstOffset, g.dstBytes);
        FillRamp(streamed, Le(data + 21, 2));
        DrawFrame(g, src.firstLine(), streamed.frame(), dimming, *streamRows);
        FinishStreaming();
        if (!streamed.sameAs(plain)) __builtin_trap();
    }
#else
    static_cast<void>(streamRows);
#endif
    if (!src.unchanged()) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < kHeaderBytes) return 0;
    const RowSet<uint16_t> fast16{CopyRow16, HalfRow16, DimRow16};
    const RowSet<uint16_t> scalar16{CopyRow16_C, HalfRow16_C, DimRow16_C};
    const RowSet<uint32_t> fast32{CopyRow32, HalfRow32, DimRow32};
    const RowSet<uint32_t> scalar32{CopyRow32_C, HalfRow32_C, DimRow32_C};
#ifdef HAS_SSE2_ROWS
    const RowSet<uint16_t> stream16{CopyRow16_SSE2_Stream, HalfRow16_SSE2_Stream,
                                    DimRow16_SSE2_Stream};
    const RowSet<uint32_t> stream32{CopyRow32_SSE2_Stream, HalfRow32_SSE2_Stream,
                                    DimRow32_SSE2_Stream};
    const RowSet<uint16_t> *const streamed16 = &stream16;
    const RowSet<uint32_t> *const streamed32 = &stream32;
#else
    const RowSet<uint16_t> *const streamed16 = nullptr;
    const RowSet<uint32_t> *const streamed32 = nullptr;
#endif
    const int frame = data[16] % 8;
    const Rule rules[] = {Rule::Copy, Rule::Half, Rule::Dim};
    if (frame < 2)
        FuzzBlit(data, size);
    else if (frame < 5)
        FuzzRows(data, size, rules[frame - 2], fast16, scalar16, streamed16);
    else
        FuzzRows(data, size, rules[frame - 5], fast32, scalar32, streamed32);
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize,
                                          unsigned int seed) {
    size = LLVMFuzzerMutate(data, size, maxSize);
    if (size > 0 &&
        ((data[0] == 'W' && seed % kKeepWide != 0) || (data[0] == 'L' && seed % kKeepLarge != 0)))
        data[0] = 0;
    return size;
}
