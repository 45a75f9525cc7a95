// The SSE2 rows with non-temporal stores, for frames past the caches.  (With
// cached stores the compiler's vectorised scalar rows are as fast as any
// SSE2 rows written by hand; see docs/speed.md.)
#include <emmintrin.h>
#include <stdint.h>

#include "rows.h"
#include "streaming.h"

namespace {

// What a row draws from each source pixel, in a vector of pixels and in one.
template <class Pixel> struct Copy {
    __m128i operator()(__m128i p) const { return p; }
    Pixel operator()(Pixel p) const { return p; }
};

struct Half16 {
    uint16_t mask;
    __m128i operator()(__m128i p) const {
        return _mm_and_si128(_mm_srli_epi16(p, 1), _mm_set1_epi16(static_cast<short>(mask)));
    }
    uint16_t operator()(uint16_t p) const { return static_cast<uint16_t>((p >> 1) & mask); }
};

struct Dim16 {
    uint16_t half, quarter;
    __m128i operator()(__m128i p) const {
        return _mm_add_epi16(
            _mm_and_si128(_mm_srli_epi16(p, 1), _mm_set1_epi16(static_cast<short>(half))),
            _mm_and_si128(_mm_srli_epi16(p, 2), _mm_set1_epi16(static_cast<short>(quarter))));
    }
    uint16_t operator()(uint16_t p) const {
        return static_cast<uint16_t>(((p >> 1) & half) + ((p >> 2) & quarter));
    }
};

struct Half32 {
    uint32_t mask;
    __m128i operator()(__m128i p) const {
        return _mm_and_si128(_mm_srli_epi32(p, 1), _mm_set1_epi32(static_cast<int>(mask)));
    }
    uint32_t operator()(uint32_t p) const { return (p >> 1) & mask; }
};

struct Dim32 {
    uint32_t half, quarter;
    __m128i operator()(__m128i p) const {
        return _mm_add_epi32(
            _mm_and_si128(_mm_srli_epi32(p, 1), _mm_set1_epi32(static_cast<int>(half))),
            _mm_and_si128(_mm_srli_epi32(p, 2), _mm_set1_epi32(static_cast<int>(quarter))));
    }
    uint32_t operator()(uint32_t p) const { return ((p >> 1) & half) + ((p >> 2) & quarter); }
};

__m128i Load(const void *src) { return _mm_loadu_si128(static_cast<const __m128i *>(src)); }
template <class Pixel> __m128i Load(PixelLine<Pixel> src) { return Load(src.bytes); }

// Two vectors' lanes interleaved: the low halves, then the high halves.
// Of a vector and itself, each pixel twice.
__m128i UnpackLow(__m128i a, __m128i b, uint16_t) { return _mm_unpacklo_epi16(a, b); }
__m128i UnpackHigh(__m128i a, __m128i b, uint16_t) { return _mm_unpackhi_epi16(a, b); }
__m128i UnpackLow(__m128i a, __m128i b, uint32_t) { return _mm_unpacklo_epi32(a, b); }
__m128i UnpackHigh(__m128i a, __m128i b, uint32_t) { return _mm_unpackhi_epi32(a, b); }

// A row that starts off its pixels' alignment (an output pitch of whole
// pixels and a few bytes) has no pixel at its 16-byte boundaries: it is
// drawn a piece at a time into a buffer in the L1 cache and streamed out
// from there, which takes any byte.  The piece is small enough that the
// stack needs no probe, which the 16-bit module, linking no runtime, lacks.
template <class Line, class Pixel, class Draw>
void StreamOffPixels(Line src, Pixel *dst, int width, Draw draw) {
    constexpr int kPiece = 128;
    alignas(16) Pixel piece[2 * kPiece];
    auto *row = reinterpret_cast<unsigned char *>(dst);
    for (int x = 0; x < width; x += kPiece) {
        const int n = width - x < kPiece ? width - x : kPiece;
        for (int i = 0; i < n; ++i)
            piece[2 * i] = piece[2 * i + 1] = draw(src[x + i]);
        StreamPiece(piece, reinterpret_cast<Pixel *>(row + size_t(2 * x) * sizeof(Pixel)),
                    size_t(2 * n) * sizeof(Pixel));
    }
}

// Past the caches, non-temporal stores, which must be aligned: pixel pairs up
// to the row's first 16-byte boundary, then aligned stores of a vector of
// source pixels doubled a step, then pairs again; a row off its pixels'
// alignment by StreamOffPixels.
// `src` is a pointer to the pixels or a PixelLine.
template <class Line, class Pixel, class Draw>
void StreamRow(Line src, Pixel *dst, int width, Draw draw) {
    constexpr int kLanes = 16 / sizeof(Pixel);
    const auto put = [](Pixel *out, __m128i v) {
        _mm_stream_si128(reinterpret_cast<__m128i *>(out), v);
    };
    const auto pairs = [&](int from, int to, Pixel *out) {
        for (int x = from; x < to; ++x, out += 2)
            out[0] = out[1] = draw(src[x]);
    };
    if (reinterpret_cast<uintptr_t>(dst) % sizeof(Pixel) != 0)
        return StreamOffPixels(src, dst, width, draw);
    if (width < kLanes) return pairs(0, width, dst);
    const int lead = static_cast<int>((0u - reinterpret_cast<uintptr_t>(dst)) & 15u) /
                     static_cast<int>(sizeof(Pixel));
    int x = lead / 2;
    pairs(0, x, dst);
    Pixel *out = dst + lead;
    if (lead % 2 == 0) {
        for (; x + kLanes <= width; x += kLanes, out += 2 * kLanes) {
            const __m128i p = draw(Load(src + x));
            put(out, UnpackLow(p, p, Pixel()));
            put(out + kLanes, UnpackHigh(p, p, Pixel()));
        }
        return pairs(x, width, out);
    }
    // The boundary falls between the two copies of src[x], so each vector
    // holds the second copy of one pixel, whole pairs and the first copy of
    // the next: the pixels and their right neighbours, interleaved.
    out[-1] = draw(src[x]);
    for (; x + kLanes + 1 <= width; x += kLanes, out += 2 * kLanes) {
        const __m128i p = draw(Load(src + x));
        const __m128i next = draw(Load(src + x + 1));
        put(out, UnpackLow(p, next, Pixel()));
        put(out + kLanes, UnpackHigh(p, next, Pixel()));
    }
    out[0] = draw(src[x]);
    pairs(x + 1, width, out + 1);
}

} // namespace

void CopyRow16_SSE2_Stream(const uint16_t *src, uint16_t *dst, int width) {
    StreamRow(src, dst, width, Copy<uint16_t>{});
}

void HalfRow16_SSE2_Stream(const uint16_t *src, uint16_t *dst, int width, uint16_t mask) {
    StreamRow(src, dst, width, Half16{mask});
}

void DimRow16_SSE2_Stream(const uint16_t *src, uint16_t *dst, int width, uint16_t half,
                          uint16_t quarter) {
    StreamRow(src, dst, width, Dim16{half, quarter});
}

void CopyRow32_SSE2_Stream(const uint32_t *src, uint32_t *dst, int width) {
    StreamRow(src, dst, width, Copy<uint32_t>{});
}

void HalfRow32_SSE2_Stream(const uint32_t *src, uint32_t *dst, int width, uint32_t mask) {
    StreamRow(src, dst, width, Half32{mask});
}

void DimRow32_SSE2_Stream(const uint32_t *src, uint32_t *dst, int width, uint32_t half,
                          uint32_t quarter) {
    StreamRow(src, dst, width, Dim32{half, quarter});
}

void CopyRow16_SSE2_StreamLine(PixelLine<uint16_t> src, uint16_t *dst, int width) {
    StreamRow(src, dst, width, Copy<uint16_t>{});
}

void HalfRow16_SSE2_StreamLine(PixelLine<uint16_t> src, uint16_t *dst, int width, uint16_t mask) {
    StreamRow(src, dst, width, Half16{mask});
}

void DimRow16_SSE2_StreamLine(PixelLine<uint16_t> src, uint16_t *dst, int width, uint16_t half,
                              uint16_t quarter) {
    StreamRow(src, dst, width, Dim16{half, quarter});
}

void CopyRow32_SSE2_StreamLine(PixelLine<uint32_t> src, uint32_t *dst, int width) {
    StreamRow(src, dst, width, Copy<uint32_t>{});
}

void HalfRow32_SSE2_StreamLine(PixelLine<uint32_t> src, uint32_t *dst, int width, uint32_t mask) {
    StreamRow(src, dst, width, Half32{mask});
}

void DimRow32_SSE2_StreamLine(PixelLine<uint32_t> src, uint32_t *dst, int width, uint32_t half,
                              uint32_t quarter) {
    StreamRow(src, dst, width, Dim32{half, quarter});
}
