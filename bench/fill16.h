// The limits a frame's stores are measured against: memset of the output
// bytes, and one 16-byte vector stored over exactly the bytes of a frame's
// output rows, with the stores a row function makes (unaligned, the last
// vector of a row redone at its end), and nothing read.
#pragma once

#include <benchmark/benchmark.h>
#include <emmintrin.h>
#include <stddef.h>

#include <cstring>

// `bytes` bytes from `dst`, as the C library fills them; the compiler may not
// drop or shorten it.
inline void Memset(unsigned char *dst, size_t bytes) {
    benchmark::DoNotOptimize(dst);
    std::memset(dst, 0x5A, bytes);
    benchmark::ClobberMemory();
}

// `rows` rows of `rowBytes` bytes (at least 16), `rowStep` bytes apart.  The
// vector changes every row, behind an empty asm the compiler cannot see
// through, so that it cannot turn the loop into memset.
inline void Fill16(unsigned char *dst, size_t rowBytes, size_t rowStep, size_t rows) {
    for (size_t r = 0; r < rows; ++r, dst += rowStep) {
        __m128i v = _mm_set1_epi32(static_cast<int>(r));
        asm volatile("" : "+x"(v));
        size_t x = 0;
        for (; x + 32 <= rowBytes; x += 32) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + x), v);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + x + 16), v);
        }
        if (x + 16 <= rowBytes) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + x), v);
            x += 16;
        }
        if (x < rowBytes) _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + rowBytes - 16), v);
    }
}
