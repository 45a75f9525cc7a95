/*
 * Stores one changing 32-byte vector over each row, two at a time, then one more if it fits.
 */
#include "fill32.h"

#include <immintrin.h>

void Fill32(unsigned char *dst, size_t rowBytes, size_t rowStep, size_t rows) {
    const auto store = [](unsigned char *p, __m256i v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v);
    };
    for (size_t r = 0; r < rows; ++r, dst += rowStep) {
        __m256i v = _mm256_set1_epi32(static_cast<int>(r));
        asm volatile("" : "+x"(v));
        size_t x = 0;
        for (; x + 64 <= rowBytes; x += 64) {
            store(dst + x, v);
            store(dst + x + 32, v);
        }
        if (x + 32 <= rowBytes) {
            store(dst + x, v);
            x += 32;
        }
        // Ends exactly at the row's end, overlapping earlier stores, so rowBytes must be at least
        // 32.
        if (x < rowBytes) store(dst + rowBytes - 32, v);
    }
}
