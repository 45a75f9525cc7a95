// The SSE2 rows, which the SSSE3 rows share: loads, stores, a rule's
// arithmetic on a vector of 16-bit or 32-bit pixels, the loop that draws a
// line's rows from the blocks of each source vector, and the blocks.  In an
// unnamed namespace, so that each file built with its own flags keeps its
// own copy, and none of the SSSE3 file's code can stand in for the
// baseline's.
#pragma once

#include <emmintrin.h>

#include "block_row_set.h"

namespace {

inline __m128i Load(const unsigned char *src) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
}
// The 16-bit and 32-bit lanes' shifts and adds.
template <class Pixel> struct Lanes;
template <> struct Lanes<uint16_t> {
    static __m128i Fill(uint16_t v) { return _mm_set1_epi16(short(v)); }
    static __m128i Half(__m128i p) { return _mm_srli_epi16(p, 1); }
    static __m128i Quarter(__m128i p) { return _mm_srli_epi16(p, 2); }
    static __m128i Add(__m128i a, __m128i b) { return _mm_add_epi16(a, b); }
};
template <> struct Lanes<uint32_t> {
    static __m128i Fill(uint32_t v) { return _mm_set1_epi32(int(v)); }
    static __m128i Half(__m128i p) { return _mm_srli_epi32(p, 1); }
    static __m128i Quarter(__m128i p) { return _mm_srli_epi32(p, 2); }
    static __m128i Add(__m128i a, __m128i b) { return _mm_add_epi32(a, b); }
};

// A rule on a vector, with the arithmetic of its shape.
template <class Pixel, RuleShape Shape> struct VectorRule {
    using L = Lanes<Pixel>;
    __m128i keep, half, quarter;
    explicit VectorRule(MaskRule<Pixel> r)
        : keep(L::Fill(r.keep)), half(L::Fill(r.half)), quarter(L::Fill(r.quarter)) {}
    __m128i operator()(__m128i p) const {
        if constexpr (Shape == RuleShape::Keep) return p;
        const __m128i halved = _mm_and_si128(L::Half(p), half);
        if constexpr (Shape == RuleShape::Half) return halved;
        return L::Add(L::Add(_mm_and_si128(p, keep), halved),
                      _mm_and_si128(L::Quarter(p), quarter));
    }
};

// The vector, its store and the rules on it, for DrawVectorLine
// (block_row_set.h).
struct Isa {
    using Vector = __m128i;
    template <class Pixel, RuleShape Shape> using Rule = VectorRule<Pixel, Shape>;
    static void Store(unsigned char *dst, Vector v) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), v);
    }
};

// The blocks of one source vector with SSE2: unpacks and 32-bit and 16-bit
// shuffles.

// [a[i], a[j], b[k], b[l]] of 32-bit lanes.
template <int I, int J, int K, int L> __m128i Pick(__m128i a, __m128i b) {
    return _mm_castps_si128(
        _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(L, K, J, I)));
}

// The vector's 32-bit lanes [a, b, c, d], then of those the 16-bit lanes
// [i, j, k, l] of the low half and [m, n, o, p] of the high half.
template <int A, int B, int C, int D, int I, int J, int K, int L, int M, int N, int O, int P>
__m128i Spread16(__m128i v) {
    const __m128i units = _mm_shuffle_epi32(v, _MM_SHUFFLE(D, C, B, A));
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(units, _MM_SHUFFLE(L, K, J, I)),
                               _MM_SHUFFLE(P, O, N, M));
}

// Each pixel's rule, then the pixel.
struct TwiceSplit16 {
    template <class Rule>
    void operator()(const unsigned char *in, const Rule &rule, __m128i *out) const {
        const __m128i p = Load(in), d = rule(p);
        out[0] = _mm_unpacklo_epi16(d, p);
        out[1] = _mm_unpackhi_epi16(d, p);
    }
};

struct TwiceSplit32 {
    template <class Rule>
    void operator()(const unsigned char *in, const Rule &rule, __m128i *out) const {
        const __m128i p = Load(in), d = rule(p);
        out[0] = _mm_unpacklo_epi32(d, p);
        out[1] = _mm_unpackhi_epi32(d, p);
    }
};

// Eight pixels a..h as aaab bbcc, cddd eeef, ffgg ghhh.
struct Triple16 {
    template <class Rule>
    void operator()(const unsigned char *in, const Rule &, __m128i *out) const {
        const __m128i p = Load(in);
        out[0] = Spread16<0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 2, 2>(p);
        out[1] = Spread16<1, 1, 2, 2, 0, 1, 1, 1, 0, 0, 0, 1>(p);
        out[2] = Spread16<2, 3, 3, 3, 1, 1, 2, 2, 0, 1, 1, 1>(p);
    }
};

// Four pixels as p0 p0 p0 p1, p1 p1 p2 p2, p2 p3 p3 p3.
struct Triple32 {
    template <class Rule>
    void operator()(const unsigned char *in, const Rule &, __m128i *out) const {
        const __m128i p = Load(in);
        out[0] = _mm_shuffle_epi32(p, _MM_SHUFFLE(1, 0, 0, 0));
        out[1] = _mm_shuffle_epi32(p, _MM_SHUFFLE(2, 2, 1, 1));
        out[2] = _mm_shuffle_epi32(p, _MM_SHUFFLE(3, 3, 3, 2));
    }
};

// The 3x blocks, then every third pixel from the first through the rule:
// fewer shuffles than putting the rule's pixels and the others together.
struct TripleSplit16 {
    template <class Rule>
    void operator()(const unsigned char *in, const Rule &rule, __m128i *out) const {
        Triple16()(in, rule, out);
        const __m128i first = _mm_setr_epi16(-1, 0, 0, -1, 0, 0, -1, 0);
        const __m128i dimmed[3] = {first, _mm_slli_si128(first, 2), _mm_slli_si128(first, 4)};
        for (int k = 0; k < 3; ++k)
            out[k] = _mm_or_si128(_mm_and_si128(dimmed[k], rule(out[k])),
                                  _mm_andnot_si128(dimmed[k], out[k]));
    }
};

// Four pixels as d0 p0 p0 d1, p1 p1 d2 p2, p2 d3 p3 p3.
struct TripleSplit32 {
    template <class Rule>
    void operator()(const unsigned char *in, const Rule &rule, __m128i *out) const {
        const __m128i p = Load(in), d = rule(p);
        const __m128i low = _mm_unpacklo_epi32(d, p), high = _mm_unpackhi_epi32(d, p);
        out[0] = _mm_shuffle_epi32(low, _MM_SHUFFLE(2, 1, 1, 0));
        out[1] = Pick<1, 1, 0, 1>(p, high);
        out[2] = _mm_shuffle_epi32(high, _MM_SHUFFLE(3, 3, 2, 1));
    }
};

// Each pixel four times.
struct Quad16 {
    template <class Rule>
    void operator()(const unsigned char *in, const Rule &, __m128i *out) const {
        const __m128i p = Load(in);
        const __m128i low = _mm_unpacklo_epi16(p, p), high = _mm_unpackhi_epi16(p, p);
        out[0] = _mm_unpacklo_epi32(low, low);
        out[1] = _mm_unpackhi_epi32(low, low);
        out[2] = _mm_unpacklo_epi32(high, high);
        out[3] = _mm_unpackhi_epi32(high, high);
    }
};

struct Quad32 {
    template <class Rule>
    void operator()(const unsigned char *in, const Rule &, __m128i *out) const {
        const __m128i p = Load(in);
        out[0] = _mm_shuffle_epi32(p, _MM_SHUFFLE(0, 0, 0, 0));
        out[1] = _mm_shuffle_epi32(p, _MM_SHUFFLE(1, 1, 1, 1));
        out[2] = _mm_shuffle_epi32(p, _MM_SHUFFLE(2, 2, 2, 2));
        out[3] = _mm_shuffle_epi32(p, _MM_SHUFFLE(3, 3, 3, 3));
    }
};

// Each pixel's rule twice, then the pixel twice, from pixel pairs of each.
struct QuadSplit16 {
    template <class Rule>
    void operator()(const unsigned char *in, const Rule &rule, __m128i *out) const {
        const __m128i p = Load(in), d = rule(p);
        const __m128i dLow = _mm_unpacklo_epi16(d, d), pLow = _mm_unpacklo_epi16(p, p);
        const __m128i dHigh = _mm_unpackhi_epi16(d, d), pHigh = _mm_unpackhi_epi16(p, p);
        out[0] = _mm_unpacklo_epi32(dLow, pLow);
        out[1] = _mm_unpackhi_epi32(dLow, pLow);
        out[2] = _mm_unpacklo_epi32(dHigh, pHigh);
        out[3] = _mm_unpackhi_epi32(dHigh, pHigh);
    }
};

struct QuadSplit32 {
    template <class Rule>
    void operator()(const unsigned char *in, const Rule &rule, __m128i *out) const {
        const __m128i p = Load(in), d = rule(p);
        const __m128i low = _mm_unpacklo_epi32(d, p), high = _mm_unpackhi_epi32(d, p);
        out[0] = _mm_shuffle_epi32(low, _MM_SHUFFLE(1, 1, 0, 0));
        out[1] = _mm_shuffle_epi32(low, _MM_SHUFFLE(3, 3, 2, 2));
        out[2] = _mm_shuffle_epi32(high, _MM_SHUFFLE(1, 1, 0, 0));
        out[3] = _mm_shuffle_epi32(high, _MM_SHUFFLE(3, 3, 2, 2));
    }
};

// A row of the set, from the blocks of each source vector.
template <int N, bool Split, class Pixel, class Blocks>
void Draw(const unsigned char *src, Pixel *dst, int width, LineRows rows, MaskRule<Pixel> rule) {
    DrawVectorLine<Isa, N, Split>(src, dst, width, rows, rule, Blocks());
}

// The SSE2 set of rows, or it with `Triple565` and `TripleSplit565` in place
// of the RGB565 3x rows.  The 2x rows with horizontal lines are the
// compiler's: the same loop with their unpacks took 1.15 to 1.2 times their
// time (docs/speed.md).
template <class Triple565 = Triple16, class TripleSplit565 = TripleSplit16>
constexpr BlockRowSets kSse2Set = {
    {Draw<2, true, uint16_t, TwiceSplit16>, Draw<3, false, uint16_t, Triple565>,
     Draw<3, true, uint16_t, TripleSplit565>, Draw<4, false, uint16_t, Quad16>,
     Draw<4, true, uint16_t, QuadSplit16>},
    {Draw<2, true, uint32_t, TwiceSplit32>, Draw<3, false, uint32_t, Triple32>,
     Draw<3, true, uint32_t, TripleSplit32>, Draw<4, false, uint32_t, Quad32>,
     Draw<4, true, uint32_t, QuadSplit32>},
};

} // namespace
