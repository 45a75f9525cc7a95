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
// The 16-bit and 32-bit lanes' shifts and adds, and the hybrid step of a
// pixel p whose strength is r (dim_rule.h): each channel's (c - r) * c
// taken by a multiply of 16-bit lanes, keeping the bits of the channel.
template <class Pixel> struct Lanes;
template <> struct Lanes<uint16_t> {
    static __m128i Fill(uint16_t v) { return _mm_set1_epi16(short(v)); }
    template <int Bits> static __m128i Shift(__m128i p) { return _mm_srli_epi16(p, Bits); }
    static __m128i Add(__m128i a, __m128i b) { return _mm_add_epi16(a, b); }
    // The high half of a product whose factors sit at the channel's place,
    // one moved up so that the high half lands there: red (c << 11)^2 >> 16
    // is c^2 << 6, whose bits from 11 on are floor(c^2 / 32) << 11; green
    // (c << 10) * (c << 5) >> 16 is floor(c^2 / 2); blue (c << 11) * c >> 16
    // is floor(c^2 / 32).
    static __m128i Hybrid(__m128i p, __m128i r) {
        const __m128i diff = _mm_sub_epi16(p, r), red = _mm_set1_epi16(short(0xF800)),
                      green = _mm_set1_epi16(0x07E0), blue = _mm_set1_epi16(0x001F);
        const __m128i reds = _mm_and_si128(
            _mm_mulhi_epu16(_mm_and_si128(diff, red), _mm_and_si128(p, red)), red);
        const __m128i greens = _mm_and_si128(
            _mm_mulhi_epu16(_mm_slli_epi16(_mm_and_si128(diff, green), 5), _mm_and_si128(p, green)),
            green);
        const __m128i blues =
            _mm_mulhi_epu16(_mm_slli_epi16(_mm_and_si128(diff, blue), 11), _mm_and_si128(p, blue));
        return _mm_add_epi16(r, _mm_or_si128(_mm_or_si128(reds, greens), blues));
    }
};
template <> struct Lanes<uint32_t> {
    static __m128i Fill(uint32_t v) { return _mm_set1_epi32(int(v)); }
    template <int Bits> static __m128i Shift(__m128i p) { return _mm_srli_epi32(p, Bits); }
    static __m128i Add(__m128i a, __m128i b) { return _mm_add_epi32(a, b); }
    // Even bytes and odd bytes apart in 16-bit lanes: the even product's
    // high byte moved down, the odd one's kept in place.
    static __m128i Hybrid(__m128i p, __m128i r) {
        const __m128i diff = _mm_sub_epi8(p, r), low = _mm_set1_epi16(0x00FF);
        const __m128i even = _mm_srli_epi16(
            _mm_mullo_epi16(_mm_and_si128(diff, low), _mm_and_si128(p, low)), 8);
        const __m128i odd = _mm_andnot_si128(
            low, _mm_mullo_epi16(_mm_srli_epi16(diff, 8), _mm_srli_epi16(p, 8)));
        return _mm_add_epi8(r, _mm_or_si128(even, odd));
    }
};

// A rule on a vector, with the arithmetic of its shape.
template <class Pixel, RuleShape Shape> struct VectorRule {
    using L = Lanes<Pixel>;
    static constexpr RuleShape kShape = Shape;
    __m128i keep, half, quarter, eighth;
    explicit VectorRule(DimRule<Pixel> r)
        : keep(L::Fill(r.keep)), half(L::Fill(r.half)), quarter(L::Fill(r.quarter)),
          eighth(L::Fill(r.eighth)) {}
    __m128i operator()(__m128i p) const {
        if constexpr (Shape == RuleShape::Keep) return p;
        const __m128i halved = _mm_and_si128(L::template Shift<1>(p), half);
        if constexpr (Shape == RuleShape::Half) return halved;
        const __m128i r = L::Add(
            L::Add(_mm_and_si128(p, keep), halved),
            L::Add(_mm_and_si128(L::template Shift<2>(p), quarter),
                   _mm_and_si128(L::template Shift<3>(p), eighth)));
        if constexpr (Shape == RuleShape::Any) return r;
        return L::Hybrid(p, r);
    }
};

// The pixel unchanged, for blocks that take their pixels through a rule.
struct Unchanged {
    static constexpr RuleShape kShape = RuleShape::Keep;
    __m128i operator()(__m128i p) const { return p; }
};

// The vector, its store and the rules on it, for DrawVectorLine
// (block_row_set.h).
struct Isa {
    using Vector = __m128i;
    using Unchanged = ::Unchanged;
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

// The blocks of horizontal lines take the source through `rule`.

// Each pixel twice.
struct Twice16 {
    template <class Rule>
    void operator()(const unsigned char *in, const Rule &rule, __m128i *out) const {
        const __m128i p = rule(Load(in));
        out[0] = _mm_unpacklo_epi16(p, p);
        out[1] = _mm_unpackhi_epi16(p, p);
    }
};

struct Twice32 {
    template <class Rule>
    void operator()(const unsigned char *in, const Rule &rule, __m128i *out) const {
        const __m128i p = rule(Load(in));
        out[0] = _mm_unpacklo_epi32(p, p);
        out[1] = _mm_unpackhi_epi32(p, p);
    }
};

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
    void operator()(const unsigned char *in, const Rule &rule, __m128i *out) const {
        const __m128i p = rule(Load(in));
        out[0] = Spread16<0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 2, 2>(p);
        out[1] = Spread16<1, 1, 2, 2, 0, 1, 1, 1, 0, 0, 0, 1>(p);
        out[2] = Spread16<2, 3, 3, 3, 1, 1, 2, 2, 0, 1, 1, 1>(p);
    }
};

// Four pixels as p0 p0 p0 p1, p1 p1 p2 p2, p2 p3 p3 p3.
struct Triple32 {
    template <class Rule>
    void operator()(const unsigned char *in, const Rule &rule, __m128i *out) const {
        const __m128i p = rule(Load(in));
        out[0] = _mm_shuffle_epi32(p, _MM_SHUFFLE(1, 0, 0, 0));
        out[1] = _mm_shuffle_epi32(p, _MM_SHUFFLE(2, 2, 1, 1));
        out[2] = _mm_shuffle_epi32(p, _MM_SHUFFLE(3, 3, 3, 2));
    }
};

// All ones in the 16-bit lanes of the three output vectors of 3x that are
// among the first `Columns` of their block.
template <int Columns> struct FirstColumns16 {
    alignas(16) int16_t lanes[3][8];
    constexpr FirstColumns16() : lanes() {
        for (int i = 0; i < 24; ++i)
            lanes[i / 8][i % 8] = i % 3 < Columns ? -1 : 0;
    }
};
template <int Columns> constexpr FirstColumns16<Columns> kFirstColumns16{};

// The 3x blocks, then the first `Columns` pixels of each through the rule:
// fewer shuffles than putting the rule's pixels and the others together.  A
// hybrid rule, which costs more than the shuffles, is taken once on the
// source, and the blocks of its pixels put in.
template <int Columns> struct TripleSplit16 {
    template <class Rule>
    void operator()(const unsigned char *in, const Rule &rule, __m128i *out) const {
        Triple16()(in, Unchanged(), out);
        __m128i d[3];
        if constexpr (Rule::kShape == RuleShape::Hybrid)
            Triple16()(in, rule, d);
        else
            for (int k = 0; k < 3; ++k)
                d[k] = rule(out[k]);
        for (int k = 0; k < 3; ++k) {
            const __m128i dimmed =
                _mm_load_si128(reinterpret_cast<const __m128i *>(kFirstColumns16<Columns>.lanes[k]));
            out[k] = _mm_or_si128(_mm_and_si128(dimmed, d[k]), _mm_andnot_si128(dimmed, out[k]));
        }
    }
};

// Four pixels as d0 p0 p0 d1, p1 p1 d2 p2, p2 d3 p3 p3 (one column), or
// d0 d0 p0 d1, d1 p1 d2 d2, p2 d3 d3 p3 (two).
template <int Columns> struct TripleSplit32 {
    template <class Rule>
    void operator()(const unsigned char *in, const Rule &rule, __m128i *out) const {
        const __m128i p = Load(in), d = rule(p);
        const __m128i low = _mm_unpacklo_epi32(d, p), high = _mm_unpackhi_epi32(d, p);
        if constexpr (Columns == 1) {
            out[0] = _mm_shuffle_epi32(low, _MM_SHUFFLE(2, 1, 1, 0));
            out[1] = Pick<1, 1, 0, 1>(p, high);
            out[2] = _mm_shuffle_epi32(high, _MM_SHUFFLE(3, 3, 2, 1));
        } else {
            out[0] = _mm_shuffle_epi32(low, _MM_SHUFFLE(2, 1, 0, 0));
            out[1] = Pick<2, 3, 0, 0>(low, high);
            out[2] = _mm_shuffle_epi32(high, _MM_SHUFFLE(3, 2, 2, 1));
        }
    }
};

// Each pixel four times.
struct Quad16 {
    template <class Rule>
    void operator()(const unsigned char *in, const Rule &rule, __m128i *out) const {
        const __m128i p = rule(Load(in));
        const __m128i low = _mm_unpacklo_epi16(p, p), high = _mm_unpackhi_epi16(p, p);
        out[0] = _mm_unpacklo_epi32(low, low);
        out[1] = _mm_unpackhi_epi32(low, low);
        out[2] = _mm_unpacklo_epi32(high, high);
        out[3] = _mm_unpackhi_epi32(high, high);
    }
};

struct Quad32 {
    template <class Rule>
    void operator()(const unsigned char *in, const Rule &rule, __m128i *out) const {
        const __m128i p = rule(Load(in));
        out[0] = _mm_shuffle_epi32(p, _MM_SHUFFLE(0, 0, 0, 0));
        out[1] = _mm_shuffle_epi32(p, _MM_SHUFFLE(1, 1, 1, 1));
        out[2] = _mm_shuffle_epi32(p, _MM_SHUFFLE(2, 2, 2, 2));
        out[3] = _mm_shuffle_epi32(p, _MM_SHUFFLE(3, 3, 3, 3));
    }
};

// Each pixel's rule `Columns` times, then the pixel: blocks of two pixel
// pairs, the first (d, d) or (d, p), the second (p, p) or (d, p).
template <int Columns> struct QuadSplit16 {
    template <class Rule>
    void operator()(const unsigned char *in, const Rule &rule, __m128i *out) const {
        const __m128i p = Load(in), d = rule(p), first = Columns == 1 ? p : d,
                      second = Columns == 3 ? d : p;
        const __m128i aLow = _mm_unpacklo_epi16(d, first), bLow = _mm_unpacklo_epi16(second, p);
        const __m128i aHigh = _mm_unpackhi_epi16(d, first), bHigh = _mm_unpackhi_epi16(second, p);
        out[0] = _mm_unpacklo_epi32(aLow, bLow);
        out[1] = _mm_unpackhi_epi32(aLow, bLow);
        out[2] = _mm_unpacklo_epi32(aHigh, bHigh);
        out[3] = _mm_unpackhi_epi32(aHigh, bHigh);
    }
};

// The 32-bit lanes of a block from (d, p) in lanes `From` and `From` + 1:
// `Columns` of d, then p.
template <int Columns, int From>
constexpr int kQuadSplitLanes =
    _MM_SHUFFLE(From + 1, Columns > 2 ? From : From + 1, Columns > 1 ? From : From + 1, From);

template <int Columns> struct QuadSplit32 {
    template <class Rule>
    void operator()(const unsigned char *in, const Rule &rule, __m128i *out) const {
        const __m128i p = Load(in), d = rule(p);
        const __m128i low = _mm_unpacklo_epi32(d, p), high = _mm_unpackhi_epi32(d, p);
        out[0] = _mm_shuffle_epi32(low, (kQuadSplitLanes<Columns, 0>));
        out[1] = _mm_shuffle_epi32(low, (kQuadSplitLanes<Columns, 2>));
        out[2] = _mm_shuffle_epi32(high, (kQuadSplitLanes<Columns, 0>));
        out[3] = _mm_shuffle_epi32(high, (kQuadSplitLanes<Columns, 2>));
    }
};

// A row of the set, from the blocks of each source vector: with vertical
// lines `Columns` dimmed columns, with horizontal lines none.
template <int N, int Columns, class Pixel, class Blocks>
void Draw(const unsigned char *src, Pixel *dst, int width, LineRows rows, DimRule<Pixel> rule) {
    DrawVectorLine<Isa, N, Columns>(src, dst, width, rows, rule, Blocks());
}

// The SSE2 set of rows, or it with `Triple565` and `TripleSplit565` in place
// of the RGB565 3x rows.  The 2x rows with horizontal lines are the
// compiler's but for hybrid lines: the same loop with their unpacks took
// 1.15 to 1.2 times their time (docs/speed.md).
template <class Triple565 = Triple16, template <int> class TripleSplit565 = TripleSplit16>
constexpr BlockRowSets kSse2Set = {
    {Draw<2, 0, uint16_t, Twice16>,
     Draw<2, 1, uint16_t, TwiceSplit16>,
     Draw<2, 1, uint16_t, TwiceSplit16>,
     Draw<3, 0, uint16_t, Triple565>,
     {Draw<3, 1, uint16_t, TripleSplit565<1>>, Draw<3, 2, uint16_t, TripleSplit565<2>>},
     Draw<4, 0, uint16_t, Quad16>,
     {Draw<4, 1, uint16_t, QuadSplit16<1>>, Draw<4, 2, uint16_t, QuadSplit16<2>>,
      Draw<4, 3, uint16_t, QuadSplit16<3>>}},
    {Draw<2, 0, uint32_t, Twice32>,
     Draw<2, 1, uint32_t, TwiceSplit32>,
     Draw<2, 1, uint32_t, TwiceSplit32>,
     Draw<3, 0, uint32_t, Triple32>,
     {Draw<3, 1, uint32_t, TripleSplit32<1>>, Draw<3, 2, uint32_t, TripleSplit32<2>>},
     Draw<4, 0, uint32_t, Quad32>,
     {Draw<4, 1, uint32_t, QuadSplit32<1>>, Draw<4, 2, uint32_t, QuadSplit32<2>>,
      Draw<4, 3, uint32_t, QuadSplit32<3>>}},
};

} // namespace
