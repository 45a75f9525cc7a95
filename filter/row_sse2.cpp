#include <emmintrin.h>

#include "scanline_rows.h"

// Eight source pixels a step: one unaligned load, two unaligned stores (the
// destination is only 2-byte aligned).

void HalfRow_SSE2(const uint16_t *src, uint16_t *dst, int width, uint16_t mask) {
    const __m128i halfMask = _mm_set1_epi16(static_cast<short>(mask));
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + x));
        p = _mm_and_si128(_mm_srli_epi16(p, 1), halfMask);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 2 * x), _mm_unpacklo_epi16(p, p));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 2 * x + 8), _mm_unpackhi_epi16(p, p));
    }
    HalfRow_C(src + x, dst + 2 * x, width - x, mask);
}

void FullRow_SSE2(const uint16_t *src, uint16_t *dst, int width) {
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + x));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 2 * x), _mm_unpacklo_epi16(p, p));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 2 * x + 8), _mm_unpackhi_epi16(p, p));
    }
    FullRow_C(src + x, dst + 2 * x, width - x);
}
