// The vertical block rows with AVX2, for a CPU that has it, where the
// compiler's loops drew the piece twice over: the 3x vertical row as the 3x
// row and then every third pixel through a mask, the 4x vertical row once at
// 2x and once doubled.  Here each vector of source pixels is loaded once and
// its rule taken once.  3x: each 16-byte half of an output vector comes from
// one 16-byte half of the source, so the source halves are loaded into both
// halves of a register and put in place with byte shuffles (vpshufb), the
// rule's pixels and the plain ones each into their own lanes.  The 3x rows
// are the compiler's, which took 0.7 to 0.8 of the time of these shuffles
// written for them (docs/speed.md).  Everything here but the set
// has internal linkage, so that none of its AVX2 code can stand in for a
// baseline function of the same name.
#include <immintrin.h>
#include <string.h>

#include "block_row_set.h"

namespace {

__m256i Load(const unsigned char *src) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src));
}
// 16 bytes into both halves.
__m256i LoadTwice(const unsigned char *src) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(src)));
}
template <class Pixel> void Store(Pixel *dst, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst), v);
}

// The 16-bit and 32-bit lanes' shifts and adds.
template <class Pixel> struct Lanes;
template <> struct Lanes<uint16_t> {
    static __m256i Fill(uint16_t v) { return _mm256_set1_epi16(short(v)); }
    static __m256i Half(__m256i p) { return _mm256_srli_epi16(p, 1); }
    static __m256i Quarter(__m256i p) { return _mm256_srli_epi16(p, 2); }
    static __m256i Add(__m256i a, __m256i b) { return _mm256_add_epi16(a, b); }
};
template <> struct Lanes<uint32_t> {
    static __m256i Fill(uint32_t v) { return _mm256_set1_epi32(int(v)); }
    static __m256i Half(__m256i p) { return _mm256_srli_epi32(p, 1); }
    static __m256i Quarter(__m256i p) { return _mm256_srli_epi32(p, 2); }
    static __m256i Add(__m256i a, __m256i b) { return _mm256_add_epi32(a, b); }
};

// A rule on a vector, with the arithmetic of its shape.
template <class Pixel, RuleShape Shape> struct VectorRule {
    using L = Lanes<Pixel>;
    __m256i keep, half, quarter;
    explicit VectorRule(MaskRule<Pixel> r)
        : keep(L::Fill(r.keep)), half(L::Fill(r.half)), quarter(L::Fill(r.quarter)) {}
    __m256i operator()(__m256i p) const {
        if constexpr (Shape == RuleShape::Keep) return p;
        const __m256i halved = _mm256_and_si256(L::Half(p), half);
        if constexpr (Shape == RuleShape::Half) return halved;
        return L::Add(L::Add(_mm256_and_si256(p, keep), halved),
                      _mm256_and_si256(L::Quarter(p), quarter));
    }
};

// The rest of a row, one pixel at a time: `put` stores one block from the
// pixel and its rule's.
template <int N, class Pixel, class Put>
void DrawTail(const unsigned char *src, Pixel *dst, int from, int width, MaskRule<Pixel> rule,
              Put put) {
    for (int x = from; x < width; ++x) {
        Pixel p;
        memcpy(&p, src + size_t(x) * sizeof(Pixel), sizeof p);
        put(dst + N * x, p, rule(p));
    }
}

// Byte shuffles for 3x vertical: output vector k of a step, byte i, takes
// the byte of the source half it is built from (the first half for k = 0,
// the second for k = 2, for k = 1 one each), or zero (0x80) where the other
// kind of pixel goes: the rule's pixel first in each block, then two plain.
template <class Pixel> struct TripleShuffles {
    alignas(32) unsigned char dimmed[3][32], plain[3][32];
    constexpr TripleShuffles() : dimmed(), plain() {
        constexpr int kBytes = sizeof(Pixel), kLanes = 32 / kBytes;
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 32; ++i) {
                const int out = k * kLanes + i / kBytes; // the output pixel
                const int half = k == 1 ? i / 16 : k / 2;
                const int from = out / 3 - half * kLanes / 2; // in that source half
                const unsigned char byte = static_cast<unsigned char>(from * kBytes + i % kBytes);
                dimmed[k][i] = out % 3 == 0 ? byte : 0x80;
                plain[k][i] = out % 3 == 0 ? 0x80 : byte;
            }
    }
};

template <class Pixel>
void TripleSplit(const unsigned char *src, Pixel *dst, int width, MaskRule<Pixel> rule) {
    static constexpr TripleShuffles<Pixel> kShuffles;
    constexpr int kLanes = 32 / sizeof(Pixel);
    const auto shuffle = [](__m256i v, const unsigned char *bytes) {
        return _mm256_shuffle_epi8(v, _mm256_load_si256(reinterpret_cast<const __m256i *>(bytes)));
    };
    WithShape(rule, [&](auto shape) {
        const VectorRule<Pixel, decltype(shape)::value> vectorRule(rule);
        const unsigned char *in = src;
        Pixel *out = dst;
        for (int n = width / kLanes; n > 0; --n, in += 32, out += 3 * kLanes) {
            const __m256i first = LoadTwice(in), second = LoadTwice(in + 16);
            const __m256i firstRule = vectorRule(first), secondRule = vectorRule(second);
            const __m256i plain[3] = {first, _mm256_blend_epi32(first, second, 0xF0), second};
            const __m256i dimmed[3] = {firstRule, _mm256_blend_epi32(firstRule, secondRule, 0xF0),
                                       secondRule};
            for (int k = 0; k < 3; ++k)
                Store(out + k * kLanes, _mm256_or_si256(shuffle(dimmed[k], kShuffles.dimmed[k]),
                                                        shuffle(plain[k], kShuffles.plain[k])));
        }
    });
    const int x = width - width % kLanes;
    DrawTail<3>(src, dst, x, width, rule, [](Pixel *out, Pixel p, Pixel d) {
        out[0] = d;
        out[1] = out[2] = p;
    });
}

// 4x vertical RGB565.  Each 128-bit half of an output vector holds the
// blocks of source pixels from both halves of the source, so the source's
// 32-bit units (pixel pairs) go first to the half where their blocks are:
// units 0, 2, 4, 6 to the first, 1, 3, 5, 7 to the second.  Unpacks within
// each half then give the blocks in order.  (The same for XRGB8888 tied
// with the compiler's rows.)
void QuadSplit16(const unsigned char *src, uint16_t *dst, int width, MaskRule<uint16_t> rule) {
    constexpr int kLanes = 16;
    const __m256i order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    WithShape(rule, [&](auto shape) {
        const VectorRule<uint16_t, decltype(shape)::value> vectorRule(rule);
        const unsigned char *in = src;
        uint16_t *out = dst;
        for (int n = width / kLanes; n > 0; --n, in += 32, out += 4 * kLanes) {
            const __m256i p = _mm256_permutevar8x32_epi32(Load(in), order);
            const __m256i d = vectorRule(p);
            const __m256i dLow = _mm256_unpacklo_epi16(d, d), pLow = _mm256_unpacklo_epi16(p, p);
            const __m256i dHigh = _mm256_unpackhi_epi16(d, d), pHigh = _mm256_unpackhi_epi16(p, p);
            Store(out, _mm256_unpacklo_epi32(dLow, pLow));
            Store(out + kLanes, _mm256_unpackhi_epi32(dLow, pLow));
            Store(out + 2 * kLanes, _mm256_unpacklo_epi32(dHigh, pHigh));
            Store(out + 3 * kLanes, _mm256_unpackhi_epi32(dHigh, pHigh));
        }
    });
    const int x = width - width % kLanes;
    DrawTail<4>(src, dst, x, width, rule, [](uint16_t *out, uint16_t p, uint16_t d) {
        out[0] = out[1] = d;
        out[2] = out[3] = p;
    });
}

} // namespace

const BlockRowSets kBlockRowsAvx2 = {
    {nullptr, TripleSplit<uint16_t>, QuadSplit16},
    {nullptr, TripleSplit<uint32_t>, nullptr},
};
