// The RGB565 3x rows with SSSE3, for a CPU that has it, where SSE2 alone
// moves 16-bit lanes only within each half of a register: the compiler's
// SSE2 loops took about 3 times the store limit for the 3x row, and the SSE2
// 3x vertical row written by hand still 3.6 to 4.6 times it, for want of a
// byte shuffle.  Here each 16 output bytes are one byte shuffle
// (pshufb) of the source vector, or of it and its rule's, each into their
// own lanes.  Everything here but the set has internal linkage, so that none
// of its SSSE3 code can stand in for a baseline function of the same name.
#include <string.h>
#include <tmmintrin.h>

#include "block_rows_sse.h"

namespace {

// Byte shuffles for 3x: output vector k of a step, byte i, takes the byte of
// the source vector of the pixel it shows, or zero (0x80) where the other
// kind of pixel goes.  `dimmedEvery` 1: every pixel by the rule; 3: the
// first of each block.
template <class Pixel> struct TripleShuffles {
    alignas(16) unsigned char dimmed[3][16], plain[3][16];
    constexpr explicit TripleShuffles(int dimmedEvery) : dimmed(), plain() {
        constexpr int kBytes = sizeof(Pixel), kLanes = 16 / kBytes;
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 16; ++i) {
                const int out = k * kLanes + i / kBytes; // the output pixel
                const auto byte = static_cast<unsigned char>(out / 3 * kBytes + i % kBytes);
                const bool isDimmed = out % 3 % dimmedEvery == 0;
                dimmed[k][i] = isDimmed ? byte : 0x80;
                plain[k][i] = isDimmed ? 0x80 : byte;
            }
    }
};

template <class Pixel, bool Split>
void DrawTriple(const unsigned char *src, Pixel *dst, int width, MaskRule<Pixel> rule) {
    static constexpr TripleShuffles<Pixel> kShuffles(Split ? 3 : 1);
    constexpr int kLanes = 16 / sizeof(Pixel);
    const auto shuffle = [](__m128i v, const unsigned char *bytes) {
        return _mm_shuffle_epi8(v, _mm_load_si128(reinterpret_cast<const __m128i *>(bytes)));
    };
    WithShape(rule, [&](auto shape) {
        const VectorRule<Pixel, decltype(shape)::value> vectorRule(rule);
        const unsigned char *in = src;
        Pixel *out = dst;
        for (int n = width / kLanes; n > 0; --n, in += 16, out += 3 * kLanes) {
            const __m128i p = Load(in), d = vectorRule(p);
            for (int k = 0; k < 3; ++k) {
                __m128i v = shuffle(d, kShuffles.dimmed[k]);
                if constexpr (Split) v = _mm_or_si128(v, shuffle(p, kShuffles.plain[k]));
                Store(out + k * kLanes, v);
            }
        }
    });
    for (int x = width - width % kLanes; x < width; ++x) {
        Pixel p;
        memcpy(&p, src + size_t(x) * sizeof(Pixel), sizeof p);
        Pixel *out = dst + 3 * x;
        out[0] = rule(p);
        out[1] = out[2] = Split ? p : rule(p);
    }
}

} // namespace

// The same shuffles for XRGB8888 took 0.9 to 1.0 of the compiler's time at
// 3x and 1.3 of the SSE2 rows' at 3x vertical, so those are drawn by them.
const BlockRowSets kBlockRowsSsse3 = {
    {DrawTriple<uint16_t, false>, DrawTriple<uint16_t, true>, nullptr},
    {nullptr, nullptr, nullptr},
};
