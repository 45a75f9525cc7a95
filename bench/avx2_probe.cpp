/*
 * Draws frames at twice the width and height, each source row giving a dimmed output row and then
 * a plain one. Frame walks the rows and hands each to a row function, which is either the
 * ScalarRow loop, left to the compiler to vectorise, or HandRow16 and HandRow32, written with
 * intrinsics. Both kinds dim by shifting a whole pixel right by one and masking, so they give the
 * same pixels. The hand rows fall back to ScalarRow when a row is narrower than one vector. Fill32
 * reads no pixels and only stores.
 */
#include "avx2_probe.h"

#include <immintrin.h>

namespace {

// The scalar rows, written again here rather than included, so that no
// inline function of the baseline headers gets an AVX2 copy the linker could
// pick for the baseline code.
template <class Pixel, class Draw>
void ScalarRow(const Pixel *src, Pixel *dst, int width, Draw draw) {
    for (int x = 0; x < width; ++x) {
        const Pixel p = draw(src[x]);
        dst[2 * x] = p;
        dst[2 * x + 1] = p;
    }
}

template <class Pixel, class Row>
void Frame(const Pixel *src, Pixel *dst, int width, int height, Row row) {
    // dst moves by 4 * width pixels, which is two output rows of 2 * width each, so the
    // destination has no padding between rows.
    for (int y = 0; y < height; ++y, src += width, dst += 4 * width) {
        row(src, dst, width, true);
        row(src, dst + 2 * width, width, false);
    }
}

// Unaligned loads and stores, since the last step of a row can start at any pixel.
__m256i Load256(const void *p) { return _mm256_loadu_si256(static_cast<const __m256i *>(p)); }
void Store(void *p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i *>(p), v); }

// 16 pixels a step: the quarters reordered, then each unpacked with itself.
template <bool kHalf> void HandRow16(const uint16_t *src, uint16_t *dst, int width) {
    // Clears the bits that the shift moves from one colour field into the next. For 0x0821, with
    // the lowest bit of each field set, the shift gives 0x0410 and the mask leaves 0.
    const __m256i mask = _mm256_set1_epi16(0x7BEF);
    const auto draw = [&](__m256i p) {
        return kHalf ? _mm256_and_si256(_mm256_srli_epi16(p, 1), mask) : p;
    };
    // The last step starts at width - 16, which would lie before the row if it were narrower.
    if (width < 16) {
        return ScalarRow(src, dst, width,
                         [](uint16_t p) { return uint16_t(kHalf ? (p >> 1) & 0x7BEF : p); });
    }
    const auto step = [&](int x) {
        // Unpacking works inside each 128-bit half, so the quarters are first put in the order 0,
        // 2, 1, 3. The low unpack then yields pixels 0 to 7 doubled and the high unpack 8 to 15.
        const __m256i p = _mm256_permute4x64_epi64(draw(Load256(src + x)), 0xD8);
        Store(dst + 2 * x, _mm256_unpacklo_epi16(p, p));
        Store(dst + 2 * x + 16, _mm256_unpackhi_epi16(p, p));
    };
    int x = 0;
    for (; x + 16 <= width; x += 16)
        step(x);
    // Redoes the last 16 pixels instead of handling a remainder. At width 20 the steps start at 0
    // and 4, and pixels 4 to 15 are written twice with the same values.
    if (x < width) step(width - 16);
}

// 8 pixels a step, each doubled by one permute per 32-byte store.
template <bool kHalf> void HandRow32(const uint32_t *src, uint32_t *dst, int width) {
    const __m256i mask = _mm256_set1_epi32(0x7F7F7F7F);
    // Pixel indices for the two stores. This permute crosses the 128-bit halves, so no reordering
    // is needed first.
    const __m256i low = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    const __m256i high = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
    if (width < 8) {
        return ScalarRow(src, dst, width,
                         [](uint32_t p) { return kHalf ? (p >> 1) & 0x7F7F7F7Fu : p; });
    }
    const auto step = [&](int x) {
        const __m256i v = Load256(src + x);
        const __m256i p = kHalf ? _mm256_and_si256(_mm256_srli_epi32(v, 1), mask) : v;
        Store(dst + 2 * x, _mm256_permutevar8x32_epi32(p, low));
        Store(dst + 2 * x + 8, _mm256_permutevar8x32_epi32(p, high));
    };
    int x = 0;
    for (; x + 8 <= width; x += 8)
        step(x);
    // The overlapping last step again: at width 10 the steps start at 0 and 2.
    if (x < width) step(width - 8);
}

} // namespace

void DrawFrame16_Avx2Compiler(const uint16_t *src, uint16_t *dst, int width, int height) {
    Frame(src, dst, width, height, [](const uint16_t *s, uint16_t *d, int w, bool half) {
        if (half)
            ScalarRow(s, d, w, [](uint16_t p) { return uint16_t((p >> 1) & 0x7BEF); });
        else
            ScalarRow(s, d, w, [](uint16_t p) { return p; });
    });
}

void DrawFrame16_Avx2Hand(const uint16_t *src, uint16_t *dst, int width, int height) {
    Frame(src, dst, width, height, [](const uint16_t *s, uint16_t *d, int w, bool half) {
        // The flag becomes a template argument here, so the choice is made once a row and not at
        // each step.
        half ? HandRow16<true>(s, d, w) : HandRow16<false>(s, d, w);
    });
}

void DrawFrame32_Avx2Compiler(const uint32_t *src, uint32_t *dst, int width, int height) {
    Frame(src, dst, width, height, [](const uint32_t *s, uint32_t *d, int w, bool half) {
        if (half)
            ScalarRow(s, d, w, [](uint32_t p) { return (p >> 1) & 0x7F7F7F7Fu; });
        else
            ScalarRow(s, d, w, [](uint32_t p) { return p; });
    });
}

void DrawFrame32_Avx2Hand(const uint32_t *src, uint32_t *dst, int width, int height) {
    Frame(src, dst, width, height, [](const uint32_t *s, uint32_t *d, int w, bool half) {
        half ? HandRow32<true>(s, d, w) : HandRow32<false>(s, d, w);
    });
}

// rowBytes must be at least 32, or the last store would begin before the row. A row of 100 bytes
// is stored at 0, 32, 64 and then 68.
void Fill32(unsigned char *dst, size_t rowBytes, size_t rowStep, size_t rows) {
    for (size_t r = 0; r < rows; ++r, dst += rowStep) {
        __m256i v = _mm256_set1_epi32(static_cast<int>(r));
        asm volatile("" : "+x"(v));
        size_t x = 0;
        for (; x + 64 <= rowBytes; x += 64) {
            Store(dst + x, v);
            Store(dst + x + 32, v);
        }
        if (x + 32 <= rowBytes) {
            Store(dst + x, v);
            x += 32;
        }
        if (x < rowBytes) Store(dst + rowBytes - 32, v);
    }
}
