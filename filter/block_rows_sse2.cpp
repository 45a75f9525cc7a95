// The 3x vertical rows with SSE2, where the compiler's loops drew the piece
// twice over (the 3x row, then every third pixel through a mask), at 3 to 6
// times the store limit.  Here each vector of source pixels is loaded once,
// its rule taken once, and the blocks put together with unpacks and 32-bit
// shuffles.  The other looks are the compiler's: rows written by hand for
// them (the 3x RGB565 row with 16-bit shuffles, the 4x vertical rows with
// unpacks) took 0.9 to 1.2 times its time (docs/speed.md).
#include <emmintrin.h>
#include <string.h>

#include "block_rows_sse.h"

namespace {

// [a[i], a[j], b[k], b[l]] of 32-bit lanes.
template <int I, int J, int K, int L> __m128i Pick(__m128i a, __m128i b) {
    return _mm_castps_si128(
        _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(L, K, J, I)));
}

// The row's pixels a vector at a time by `vectors`, given the source vector
// and its rule's, then the rest one at a time by `pixels`.
template <int N, RuleShape Shape, class Pixel, class Vectors, class Pixels>
void DrawRow(const unsigned char *src, Pixel *dst, int width, MaskRule<Pixel> rule, Vectors vectors,
             Pixels pixels) {
    constexpr int kLanes = 16 / sizeof(Pixel);
    const VectorRule<Pixel, Shape> vectorRule(rule);
    const unsigned char *in = src;
    Pixel *out = dst;
    for (int n = width / kLanes; n > 0; --n, in += 16, out += N * kLanes) {
        const __m128i p = Load(in);
        vectors(out, p, vectorRule(p));
    }
    for (int x = width - width % kLanes; x < width; ++x) {
        Pixel p;
        memcpy(&p, src + size_t(x) * sizeof(Pixel), sizeof p);
        pixels(dst + N * x, p, rule(p));
    }
}

// The same with a loop for the shape of `rule`.
template <int N, class Pixel, class Vectors, class Pixels>
void DrawRow(const unsigned char *src, Pixel *dst, int width, MaskRule<Pixel> rule, Vectors vectors,
             Pixels pixels) {
    switch (ShapeOf(rule)) {
    case RuleShape::Keep:
        return DrawRow<N, RuleShape::Keep>(src, dst, width, rule, vectors, pixels);
    case RuleShape::Half:
        return DrawRow<N, RuleShape::Half>(src, dst, width, rule, vectors, pixels);
    case RuleShape::Any:
        return DrawRow<N, RuleShape::Any>(src, dst, width, rule, vectors, pixels);
    }
}

// The output of each source pair (a, b) in 32-bit units, low pixel first:
// [da pa] [pa db] [pb pb], put together in the 32-bit lane of the pair, then
// the units of four pairs interleaved into three vectors.
void TripleSplit16(const unsigned char *src, uint16_t *dst, int width, MaskRule<uint16_t> rule) {
    DrawRow<3>(
        src, dst, width, rule,
        [](uint16_t *out, __m128i p, __m128i d) {
            const __m128i low = _mm_set1_epi32(0xFFFF), high = _mm_slli_epi32(low, 16);
            const __m128i a = _mm_or_si128(_mm_and_si128(d, low), _mm_slli_epi32(p, 16));
            const __m128i x = _mm_or_si128(_mm_and_si128(p, low), _mm_and_si128(d, high));
            const __m128i b = _mm_or_si128(_mm_srli_epi32(p, 16), _mm_and_si128(p, high));
            Store(out, Pick<0, 1, 0, 3>(_mm_unpacklo_epi32(a, x), _mm_unpacklo_epi32(b, a)));
            Store(out + 8, Pick<2, 3, 0, 1>(_mm_unpacklo_epi32(x, b), _mm_unpackhi_epi32(a, x)));
            Store(out + 16, Pick<0, 3, 2, 3>(_mm_unpackhi_epi32(b, a), _mm_unpackhi_epi32(x, b)));
        },
        [](uint16_t *out, uint16_t p, uint16_t d) {
            out[0] = d;
            out[1] = out[2] = p;
        });
}

// Four pixels as d0 p0 p0 d1, p1 p1 d2 p2, p2 d3 p3 p3.
void TripleSplit32(const unsigned char *src, uint32_t *dst, int width, MaskRule<uint32_t> rule) {
    DrawRow<3>(
        src, dst, width, rule,
        [](uint32_t *out, __m128i p, __m128i d) {
            const __m128i low = _mm_unpacklo_epi32(d, p), high = _mm_unpackhi_epi32(d, p);
            Store(out, _mm_shuffle_epi32(low, _MM_SHUFFLE(2, 1, 1, 0)));
            Store(out + 4, Pick<1, 1, 0, 1>(p, high));
            Store(out + 8, _mm_shuffle_epi32(high, _MM_SHUFFLE(3, 3, 2, 1)));
        },
        [](uint32_t *out, uint32_t p, uint32_t d) {
            out[0] = d;
            out[1] = out[2] = p;
        });
}

} // namespace

const BlockRowSets kBlockRowsSse2 = {
    {nullptr, TripleSplit16, nullptr},
    {nullptr, TripleSplit32, nullptr},
};
