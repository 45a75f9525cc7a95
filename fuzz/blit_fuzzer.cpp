// The module's Blit against the scalar rows in the same frame loop and against
// the plain per-pixel loop, on frames of any size, pitch, start alignment and
// layout, each in blocks of exactly the frame's size.
//
// Input, little-endian:
//   0      size bounds: 'W' w <= 0xFFFF, h <= 4; 'L' w, h <= 2048 (up to
//          34 MiB of output); any other value w <= 320, h <= 64.  Single
//          values, so that few mutations turn a cheap frame into a dear one.
//   1      bits 0-2 the source's start, bits 4-6 the destination's, in pixels
//          past a 16-byte boundary
//   2-5    width argument: its low 16 bits are taken modulo the bound + 1,
//          its high 16 bits are passed on
//   6-9    height argument, likewise
//   10     source pitch, by value % 3: 0 w + d, 1 -(w + d), 2 d, where d is
//          bytes 11-12 (signed) % 128
//   13     destination pitch, by value % 2: 0 4w + e % 128, where e is bytes
//          14-15 (signed); 1 e (unsigned) % (4w + 1), so the rows overlap
//   16     bit 0 set: SetFormat with the flag below; clear: HalfMask as loaded
//   17-20  SetFormat's flag
//   21-22  the value the destinations start from
//   23-    source pixels, repeated over the whole source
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

namespace {

constexpr size_t kHeaderBytes = 23;
// Not a multiple of the vector rows' eight pixels.
constexpr size_t kRampPixels = 61;

uint32_t Le(const uint8_t *p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// A block whose frame starts `offset` bytes past a 16-byte boundary and ends
// at the block's end, where ASan's redzone begins.  Bytes before the frame
// are still in the block, so the blits' results are compared there too.
class Block {
  public:
    Block(size_t offset, size_t frameBytes) : size_(offset + frameBytes), offset_(offset) {
        void *p = nullptr;
        if (posix_memalign(&p, 16, size_) != 0) abort();
        base_ = static_cast<uint16_t *>(p);
    }
    ~Block() { free(base_); }
    Block(const Block &) = delete;
    Block &operator=(const Block &) = delete;

    uint16_t *pixels() const { return base_; }
    size_t count() const { return size_ / 2; }
    uint16_t *frame() const { return base_ + offset_ / 2; }
    bool sameAs(const Block &other) const {
        return size_ == other.size_ && memcmp(base_, other.base_, size_) == 0;
    }

  private:
    uint16_t *base_;
    size_t size_;
    size_t offset_;
};

// Copies the block's first `period` pixels over the rest of it, in a few
// large copies: the loops of this file are slow under libFuzzer's tracing.
void Repeat(const Block &block, size_t period) {
    uint16_t *p = block.pixels();
    for (size_t done = period; done < block.count(); done *= 2)
        memcpy(p + done, p, 2 * std::min(done, block.count() - done));
}

bool Repeats(const Block &block, size_t period) {
    return block.count() <= period ||
           memcmp(block.pixels() + period, block.pixels(), 2 * (block.count() - period)) == 0;
}

// The low 16 bits of `arg` modulo bound + 1, with its high bits kept.
uint32_t Bounded(uint32_t arg, uint32_t bound) {
    return (arg & 0xFFFF0000u) | (arg & 0xFFFF) % (bound + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < kHeaderBytes) return 0;
    const uint32_t maxWidth = data[0] == 'W' ? 0xFFFF : data[0] == 'L' ? 2048 : 320;
    const uint32_t maxHeight = data[0] == 'W' ? 4 : data[0] == 'L' ? 2048 : 64;
    const uint32_t width = Bounded(Le(data + 2, 4), maxWidth);
    const uint32_t height = Bounded(Le(data + 6, 4), maxHeight);
    const int64_t w = width & 0xFFFF;
    const int64_t h = height & 0xFFFF;

    const int64_t d = static_cast<int16_t>(Le(data + 11, 2)) % 128;
    const int64_t srcPitchWide = data[10] % 3 == 0 ? w + d : data[10] % 3 == 1 ? -(w + d) : d;
    const int32_t srcPitch = static_cast<int32_t>(srcPitchWide);
    const int64_t dstPitchWide = data[13] % 2 == 0
                                     ? 4 * w + static_cast<int16_t>(Le(data + 14, 2)) % 128
                                     : Le(data + 14, 2) % (4 * w + 1);
    if (dstPitchWide < 0) return 0;
    const uint32_t dstPitch = static_cast<uint32_t>(dstPitchWide);

    // Exactly what the frame covers; nothing at all if it is empty.
    const bool empty = w == 0 || h == 0;
    const int64_t srcSpan = (h - 1) * (srcPitch < 0 ? -srcPitchWide : srcPitchWide);
    const size_t srcBytes = empty ? 0 : static_cast<size_t>(2 * (srcSpan + w));
    const size_t dstBytes = empty ? 0 : static_cast<size_t>((2 * h - 1) * (dstPitch & ~1u) + 4 * w);

    // The input's pixels over and over, or a ramp if it has none.
    const uint8_t *pixels = data + kHeaderBytes;
    const size_t pixelCount = (size - kHeaderBytes) / 2;
    const size_t srcPeriod = pixelCount != 0 ? pixelCount : kRampPixels;
    const auto sourcePixel = [&](size_t i) {
        return static_cast<uint16_t>(pixelCount != 0 ? Le(pixels + 2 * i, 2) : i * 0x9E37u);
    };
    Block src(2 * (data[1] & 7u), srcBytes);
    for (size_t i = 0; i < std::min(srcPeriod, src.count()); ++i)
        src.pixels()[i] = sourcePixel(i);
    Repeat(src, srcPeriod);
    // Line 0 of a bottom-up frame is the last line in memory.
    const uint16_t *firstLine = src.frame() + (srcPitch < 0 && !empty ? srcSpan : 0);

    const size_t dstOffset = 2 * (data[1] >> 4 & 7u);
    Block fast(dstOffset, dstBytes), scalar(dstOffset, dstBytes), plain(dstOffset, dstBytes);
    const uint16_t start = static_cast<uint16_t>(Le(data + 21, 2));
    for (size_t i = 0; i < std::min(kRampPixels, fast.count()); ++i)
        fast.pixels()[i] = static_cast<uint16_t>(start + i);
    Repeat(fast, kRampPixels);
    memcpy(scalar.pixels(), fast.pixels(), 2 * fast.count());
    memcpy(plain.pixels(), fast.pixels(), 2 * fast.count());

    // The masks as the two layouts define them, not as the module spells them.
    uint16_t mask = 0;
    if (data[16] & 1) {
        const uint32_t flag = Le(data + 17, 4);
        // An `unused` that differs from the flag, so reading it would show.
        SetFormat(~flag, flag);
        mask = (flag & 0xFF) != 0 ? 0x3DEF : 0x7BEF;
    } else {
        HalfMask = 0;
    }

    Blit(width, height, firstLine, srcPitch, fast.frame(), dstPitch);
    const auto halfRow = [mask](const uint16_t *s, uint16_t *dst, int n) {
        HalfRow16_C(s, dst, n, mask);
    };
    DrawScanlines(firstLine, srcPitch, scalar.frame(), dstPitch & ~1u, static_cast<int>(w),
                  static_cast<int>(h), halfRow, CopyRow16_C);
    PlainBlit(width, height, firstLine, srcPitch, plain.frame(), dstPitch, mask);

    if (!fast.sameAs(scalar) || !fast.sameAs(plain)) __builtin_trap();
    // The source is only read.
    for (size_t i = 0; i < std::min(srcPeriod, src.count()); ++i)
        if (src.pixels()[i] != sourcePixel(i)) __builtin_trap();
    if (!Repeats(src, srcPeriod)) __builtin_trap();
    return 0;
}
