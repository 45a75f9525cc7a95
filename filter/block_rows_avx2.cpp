// The 3x and vertical block rows with AVX2, for a CPU that has it, where the
// compiler's loops drew a row at a time, the 3x vertical row as the 3x row
// and then every third pixel through a mask, the 4x vertical row once at 2x
// and once doubled.  Here each vector of source pixels is loaded once and
// its blocks put together once for all of the line's rows.  3x: each 16-byte
// half of an output vector comes from one 16-byte half of the source, so the
// source halves are loaded into both halves of a register and put in place
// with byte shuffles (vpshufb).  Everything here but the set has internal
// linkage, so that none of its AVX2 code can stand in for a baseline
// function of the same name.
#include <immintrin.h>

#include "block_row_set.h"

namespace {

__m256i Load(const unsigned char *src) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src));
}
// 16 bytes into both halves.
__m256i LoadTwice(const unsigned char *src) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(src)));
}

// The 16-bit and 32-bit lanes' shifts and adds, and the hybrid step, as
// the SSE2 rows take it (block_rows_sse.h).
template <class Pixel> struct Lanes;
template <> struct Lanes<uint16_t> {
    static __m256i Fill(uint16_t v) { return _mm256_set1_epi16(short(v)); }
    template <int Bits> static __m256i Shift(__m256i p) { return _mm256_srli_epi16(p, Bits); }
    static __m256i Add(__m256i a, __m256i b) { return _mm256_add_epi16(a, b); }
    static __m256i Hybrid(__m256i p, __m256i r) {
        const __m256i diff = _mm256_sub_epi16(p, r), red = _mm256_set1_epi16(short(0xF800)),
                      green = _mm256_set1_epi16(0x07E0), blue = _mm256_set1_epi16(0x001F);
        const __m256i reds = _mm256_and_si256(
            _mm256_mulhi_epu16(_mm256_and_si256(diff, red), _mm256_and_si256(p, red)), red);
        const __m256i greens =
            _mm256_and_si256(_mm256_mulhi_epu16(_mm256_slli_epi16(_mm256_and_si256(diff, green), 5),
                                                _mm256_and_si256(p, green)),
                             green);
        const __m256i blues = _mm256_mulhi_epu16(
            _mm256_slli_epi16(_mm256_and_si256(diff, blue), 11), _mm256_and_si256(p, blue));
        return _mm256_add_epi16(r, _mm256_or_si256(_mm256_or_si256(reds, greens), blues));
    }
};
template <> struct Lanes<uint32_t> {
    static __m256i Fill(uint32_t v) { return _mm256_set1_epi32(int(v)); }
    template <int Bits> static __m256i Shift(__m256i p) { return _mm256_srli_epi32(p, Bits); }
    static __m256i Add(__m256i a, __m256i b) { return _mm256_add_epi32(a, b); }
    static __m256i Hybrid(__m256i p, __m256i r) {
        const __m256i diff = _mm256_sub_epi8(p, r), low = _mm256_set1_epi16(0x00FF);
        const __m256i even = _mm256_srli_epi16(
            _mm256_mullo_epi16(_mm256_and_si256(diff, low), _mm256_and_si256(p, low)), 8);
        const __m256i odd = _mm256_andnot_si256(
            low, _mm256_mullo_epi16(_mm256_srli_epi16(diff, 8), _mm256_srli_epi16(p, 8)));
        return _mm256_add_epi8(r, _mm256_or_si256(even, odd));
    }
};

// A rule on a vector, with the arithmetic of its shape.
template <class Pixel, RuleShape Shape> struct VectorRule {
    using L = Lanes<Pixel>;
    static constexpr RuleShape kShape = Shape;
    __m256i keep, half, quarter, eighth;
    explicit VectorRule(DimRule<Pixel> r)
        : keep(L::Fill(r.keep)), half(L::Fill(r.half)), quarter(L::Fill(r.quarter)),
          eighth(L::Fill(r.eighth)) {}
    __m256i operator()(__m256i p) const {
        if constexpr (Shape == RuleShape::Keep) return p;
        const __m256i halved = _mm256_and_si256(L::template Shift<1>(p), half);
        if constexpr (Shape == RuleShape::Half) return halved;
        const __m256i r = L::Add(L::Add(_mm256_and_si256(p, keep), halved),
                                 L::Add(_mm256_and_si256(L::template Shift<2>(p), quarter),
                                        _mm256_and_si256(L::template Shift<3>(p), eighth)));
        if constexpr (Shape == RuleShape::Any) return r;
        return L::Hybrid(p, r);
    }
};

// The pixel unchanged, for blocks that take their pixels through a rule.
struct Unchanged {
    static constexpr RuleShape kShape = RuleShape::Keep;
    __m256i operator()(__m256i p) const { return p; }
};

// The vector, its store and the rules on it, for DrawVectorLine
// (block_row_set.h).
struct Isa {
    using Vector = __m256i;
    using Unchanged = ::Unchanged;
    template <class Pixel, RuleShape Shape> using Rule = VectorRule<Pixel, Shape>;
    static void Store(unsigned char *dst, Vector v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst), v);
    }
};

// Byte shuffles for 3x: output vector k of a step, byte i, takes the byte of
// the source half it is built from (the first half for k = 0, the second for
// k = 2, for k = 1 one each); and for vertical lines the bytes of the rule's
// pixels, the first `Columns` of each block, as a mask.
template <class Pixel, int Columns = 1> struct TripleShuffles {
    alignas(32) unsigned char bytes[3][32], dimmed[3][32];
    constexpr TripleShuffles() : bytes(), dimmed() {
        constexpr int kBytes = sizeof(Pixel), kLanes = 32 / kBytes;
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 32; ++i) {
                const int out = k * kLanes + i / kBytes; // the output pixel
                const int half = k == 1 ? i / 16 : k / 2;
                const int from = out / 3 - half * kLanes / 2; // in that source half
                bytes[k][i] = static_cast<unsigned char>(from * kBytes + i % kBytes);
                dimmed[k][i] = out % 3 < Columns ? 0xFF : 0;
            }
    }
};
template <class Pixel, int Columns = 1> constexpr TripleShuffles<Pixel, Columns> kTriple{};

__m256i Aligned(const unsigned char *bytes) {
    return _mm256_load_si256(reinterpret_cast<const __m256i *>(bytes));
}

// Each pixel three times, through `rule`: each 16-byte half of the source
// loaded into both halves of a register, and a byte shuffle (vpshufb) within
// each half; with a rule of any arithmetic the source is loaded once, taken
// through it, and its halves put in place.
template <class Pixel> struct Triple {
    template <class Rule>
    void operator()(const unsigned char *in, const Rule &rule, __m256i *out) const {
        __m256i first, second;
        if constexpr (Rule::kShape == RuleShape::Keep) {
            first = LoadTwice(in);
            second = LoadTwice(in + 16);
        } else {
            const __m256i p = rule(Load(in));
            first = _mm256_permute2x128_si256(p, p, 0x00);
            second = _mm256_permute2x128_si256(p, p, 0x11);
        }
        const __m256i halves[3] = {first, _mm256_blend_epi32(first, second, 0xF0), second};
        for (int k = 0; k < 3; ++k)
            out[k] = _mm256_shuffle_epi8(halves[k], Aligned(kTriple<Pixel>.bytes[k]));
    }
};

// The 3x blocks, then the first `Columns` pixels of each through the rule;
// a hybrid rule taken once on the source, and the blocks of its pixels put
// in.
template <class Pixel, int Columns> struct TripleSplit {
    template <class Rule>
    void operator()(const unsigned char *in, const Rule &rule, __m256i *out) const {
        Triple<Pixel>()(in, Unchanged(), out);
        __m256i d[3];
        if constexpr (Rule::kShape == RuleShape::Hybrid)
            Triple<Pixel>()(in, rule, d);
        else
            for (int k = 0; k < 3; ++k)
                d[k] = rule(out[k]);
        for (int k = 0; k < 3; ++k)
            out[k] = _mm256_blendv_epi8(out[k], d[k], Aligned(kTriple<Pixel, Columns>.dimmed[k]));
    }
};

// 4x.  Each 128-bit half of an output vector holds the blocks of source
// pixels from both halves of the source, so the source's 32-bit units go
// first to the half where their blocks are: units 0, 2, 4, 6 to the first,
// 1, 3, 5, 7 to the second.  Unpacks within each half then give the blocks
// in order.
__m256i HalvesApart(const unsigned char *in) {
    return _mm256_permutevar8x32_epi32(Load(in), _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
}

// Each RGB565 pixel four times (no columns dimmed), or its rule `Columns`
// times and then it: blocks of two pixel pairs, the first (d, d) or (d, p),
// the second (p, p) or (d, p).
template <int Columns> struct Quad16 {
    template <class Rule>
    void operator()(const unsigned char *in, const Rule &rule, __m256i *out) const {
        // Horizontal lines take every pixel through the rule.
        const __m256i loaded = HalvesApart(in), p = Columns > 0 ? loaded : rule(loaded),
                      d = Columns > 0 ? rule(p) : p, first = Columns == 1 ? p : d,
                      second = Columns == 3 ? d : p;
        const __m256i aLow = _mm256_unpacklo_epi16(d, first),
                      bLow = _mm256_unpacklo_epi16(second, p);
        const __m256i aHigh = _mm256_unpackhi_epi16(d, first),
                      bHigh = _mm256_unpackhi_epi16(second, p);
        out[0] = _mm256_unpacklo_epi32(aLow, bLow);
        out[1] = _mm256_unpackhi_epi32(aLow, bLow);
        out[2] = _mm256_unpacklo_epi32(aHigh, bHigh);
        out[3] = _mm256_unpackhi_epi32(aHigh, bHigh);
    }
};

// The 32-bit lanes of a block from (d, p) in lanes `From` and `From` + 1 of
// each half: `Columns` of d, then p.
template <int Columns, int From>
constexpr int kQuadLanes =
    _MM_SHUFFLE(From + 1, Columns > 2 ? From : From + 1, Columns > 1 ? From : From + 1, From);

// The same of XRGB8888 pixels: [d0 p0 d2 p2 | d1 p1 d3 p3] and so on, then
// each pair within its half as a block.
template <int Columns> struct Quad32 {
    template <class Rule>
    void operator()(const unsigned char *in, const Rule &rule, __m256i *out) const {
        const __m256i loaded = HalvesApart(in), p = Columns > 0 ? loaded : rule(loaded),
                      d = Columns > 0 ? rule(p) : p;
        const __m256i low = _mm256_unpacklo_epi32(d, p), high = _mm256_unpackhi_epi32(d, p);
        constexpr int c = Columns > 0 ? Columns : 4;
        out[0] = _mm256_shuffle_epi32(low, (kQuadLanes<c, 0>));
        out[1] = _mm256_shuffle_epi32(low, (kQuadLanes<c, 2>));
        out[2] = _mm256_shuffle_epi32(high, (kQuadLanes<c, 0>));
        out[3] = _mm256_shuffle_epi32(high, (kQuadLanes<c, 2>));
    }
};

// Each pixel twice, through `rule`: the source's 64-bit units to the halves
// where their pixels go, then unpacks within each half.
template <class Pixel> struct Twice {
    template <class Rule>
    void operator()(const unsigned char *in, const Rule &rule, __m256i *out) const {
        const __m256i p = _mm256_permute4x64_epi64(rule(Load(in)), _MM_SHUFFLE(3, 1, 2, 0));
        if constexpr (sizeof(Pixel) == 2) {
            out[0] = _mm256_unpacklo_epi16(p, p);
            out[1] = _mm256_unpackhi_epi16(p, p);
        } else {
            out[0] = _mm256_unpacklo_epi32(p, p);
            out[1] = _mm256_unpackhi_epi32(p, p);
        }
    }
};

// Each pixel's rule, then the pixel, from the units put in place as for Twice.
template <class Pixel> struct TwiceSplit {
    template <class Rule>
    void operator()(const unsigned char *in, const Rule &rule, __m256i *out) const {
        const __m256i p = _mm256_permute4x64_epi64(Load(in), _MM_SHUFFLE(3, 1, 2, 0)),
                      d = rule(p);
        if constexpr (sizeof(Pixel) == 2) {
            out[0] = _mm256_unpacklo_epi16(d, p);
            out[1] = _mm256_unpackhi_epi16(d, p);
        } else {
            out[0] = _mm256_unpacklo_epi32(d, p);
            out[1] = _mm256_unpackhi_epi32(d, p);
        }
    }
};

template <int N, int Columns, class Pixel, class Blocks>
void Draw(const unsigned char *src, Pixel *dst, int width, LineRows rows, DimRule<Pixel> rule) {
    DrawVectorLine<Isa, N, Columns>(src, dst, width, rows, rule, Blocks());
}

} // namespace

// The 2x rows are the compiler's but for hybrid lines: with vertical lines
// its loop a line at a time drew no faster (docs/speed.md).
const BlockRowSets kBlockRowsAvx2 = {
    {Draw<2, 0, uint16_t, Twice<uint16_t>>,
     Draw<2, 1, uint16_t, TwiceSplit<uint16_t>>,
     nullptr,
     Draw<3, 0, uint16_t, Triple<uint16_t>>,
     {Draw<3, 1, uint16_t, TripleSplit<uint16_t, 1>>, Draw<3, 2, uint16_t, TripleSplit<uint16_t, 2>>},
     Draw<4, 0, uint16_t, Quad16<0>>,
     {Draw<4, 1, uint16_t, Quad16<1>>, Draw<4, 2, uint16_t, Quad16<2>>,
      Draw<4, 3, uint16_t, Quad16<3>>}},
    {Draw<2, 0, uint32_t, Twice<uint32_t>>,
     Draw<2, 1, uint32_t, TwiceSplit<uint32_t>>,
     nullptr,
     Draw<3, 0, uint32_t, Triple<uint32_t>>,
     {Draw<3, 1, uint32_t, TripleSplit<uint32_t, 1>>, Draw<3, 2, uint32_t, TripleSplit<uint32_t, 2>>},
     Draw<4, 0, uint32_t, Quad32<0>>,
     {Draw<4, 1, uint32_t, Quad32<1>>, Draw<4, 2, uint32_t, Quad32<2>>,
      Draw<4, 3, uint32_t, Quad32<3>>}},
};
