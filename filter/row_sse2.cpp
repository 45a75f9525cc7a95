#include <emmintrin.h>
#include <stdint.h>

#include "rows.h"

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

void Store(void *dst, __m128i v) { _mm_storeu_si128(static_cast<__m128i *>(dst), v); }

// Each lane twice: the low half of the vector, then the high half.
__m128i DoubleLow(__m128i p, uint16_t) { return _mm_unpacklo_epi16(p, p); }
__m128i DoubleHigh(__m128i p, uint16_t) { return _mm_unpackhi_epi16(p, p); }
__m128i DoubleLow(__m128i p, uint32_t) { return _mm_unpacklo_epi32(p, p); }
__m128i DoubleHigh(__m128i p, uint32_t) { return _mm_unpackhi_epi32(p, p); }

// One vector of source pixels to two vectors of output.
template <class Pixel, class Draw> void DrawVector(const Pixel *src, Pixel *dst, Draw draw) {
    constexpr int kLanes = 16 / sizeof(Pixel);
    const __m128i p = draw(Load(src));
    Store(dst, DoubleLow(p, Pixel()));
    Store(dst + kLanes, DoubleHigh(p, Pixel()));
}

// Unaligned stores, which cost no more than aligned ones on the CPUs of the
// last decade, so no lead-in to a 16-byte boundary; two source vectors a
// step; and for the last pixels the final vector of the row drawn again
// (same values, same row, before the next row begins) instead of a scalar
// tail.
template <class Pixel, class Draw>
void DrawRow(const Pixel *src, Pixel *dst, int width, Draw draw) {
    constexpr int kLanes = 16 / sizeof(Pixel);
    if (width < kLanes) {
        for (int x = 0; x < width; ++x)
            dst[2 * x] = dst[2 * x + 1] = draw(src[x]);
        return;
    }
    int x = 0;
    for (; x + 2 * kLanes <= width; x += 2 * kLanes) {
        DrawVector(src + x, dst + 2 * x, draw);
        DrawVector(src + x + kLanes, dst + 2 * x + 2 * kLanes, draw);
    }
    if (x + kLanes <= width) {
        DrawVector(src + x, dst + 2 * x, draw);
        x += kLanes;
    }
    if (x < width) DrawVector(src + width - kLanes, dst + 2 * (width - kLanes), draw);
}

// Past the caches, non-temporal stores, which must be aligned: pixel pairs up
// to the row's first 16-byte boundary, then aligned stores of sixteen output
// pixels (eight source pixels) a step, then pairs again.
template <class Draw> void StreamRow(const uint16_t *src, uint16_t *dst, int width, Draw draw) {
    const auto put = [](uint16_t *out, __m128i v) {
        _mm_stream_si128(reinterpret_cast<__m128i *>(out), v);
    };
    const auto pairs = [&](int from, int to, uint16_t *out) {
        for (int x = from; x < to; ++x, out += 2)
            out[0] = out[1] = draw(src[x]);
    };
    if (width < 8) return pairs(0, width, dst);
    const int lead = static_cast<int>((0u - reinterpret_cast<uintptr_t>(dst)) & 15u) / 2;
    int x = lead / 2;
    pairs(0, x, dst);
    uint16_t *out = dst + lead;
    if (lead % 2 == 0) {
        for (; x + 8 <= width; x += 8, out += 16) {
            const __m128i p = draw(Load(src + x));
            put(out, _mm_unpacklo_epi16(p, p));
            put(out + 8, _mm_unpackhi_epi16(p, p));
        }
        return pairs(x, width, out);
    }
    // The boundary falls between the two copies of src[x], so each vector
    // holds the second copy of one pixel, three pairs and the first copy of
    // the next: the pixels and their right neighbours, interleaved.
    out[-1] = draw(src[x]);
    for (; x + 9 <= width; x += 8, out += 16) {
        const __m128i p = draw(Load(src + x));
        const __m128i next = draw(Load(src + x + 1));
        put(out, _mm_unpacklo_epi16(p, next));
        put(out + 8, _mm_unpackhi_epi16(p, next));
    }
    out[0] = draw(src[x]);
    pairs(x + 1, width, out + 1);
}

} // namespace

void CopyRow16_SSE2(const uint16_t *src, uint16_t *dst, int width) {
    DrawRow(src, dst, width, Copy<uint16_t>{});
}

void HalfRow16_SSE2(const uint16_t *src, uint16_t *dst, int width, uint16_t mask) {
    DrawRow(src, dst, width, Half16{mask});
}

void DimRow16_SSE2(const uint16_t *src, uint16_t *dst, int width, uint16_t half, uint16_t quarter) {
    DrawRow(src, dst, width, Dim16{half, quarter});
}

void CopyRow32_SSE2(const uint32_t *src, uint32_t *dst, int width) {
    DrawRow(src, dst, width, Copy<uint32_t>{});
}

void HalfRow32_SSE2(const uint32_t *src, uint32_t *dst, int width, uint32_t mask) {
    DrawRow(src, dst, width, Half32{mask});
}

void DimRow32_SSE2(const uint32_t *src, uint32_t *dst, int width, uint32_t half, uint32_t quarter) {
    DrawRow(src, dst, width, Dim32{half, quarter});
}

void CopyRow16_SSE2_Stream(const uint16_t *src, uint16_t *dst, int width) {
    StreamRow(src, dst, width, Copy<uint16_t>{});
}

void HalfRow16_SSE2_Stream(const uint16_t *src, uint16_t *dst, int width, uint16_t mask) {
    StreamRow(src, dst, width, Half16{mask});
}
