// The SSE2 rows with non-temporal stores, for frames past the caches.  (With
// cached stores the compiler's vectorised scalar rows are as fast as any
// SSE2 rows written by hand; see README.md, "Speed".)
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

__m128i Load(const void *src) { return _mm_loadu_si128(static_cast<const __m128i *>(src)); }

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

void CopyRow16_SSE2_Stream(const uint16_t *src, uint16_t *dst, int width) {
    StreamRow(src, dst, width, Copy<uint16_t>{});
}

void HalfRow16_SSE2_Stream(const uint16_t *src, uint16_t *dst, int width, uint16_t mask) {
    StreamRow(src, dst, width, Half16{mask});
}
