// The rows with SSSE3, for a CPU that has it: the SSE2 rows, but for the
// RGB565 3x rows, where SSE2 alone moves 16-bit lanes only within each half
// of a register and needs three shuffles for each 16 output bytes of the 3x
// row, and more for the 3x vertical row.  Here each 16 output bytes are one
// byte shuffle (pshufb) of the source vector, or of it and its rule's, each
// into their own lanes.
// Everything here but the set has internal linkage, so that none of its
// SSSE3 code can stand in for a baseline function of the same name.
#include <tmmintrin.h>

#include "block_rows_sse.h"

namespace {

// Byte shuffles for 3x: output vector k of a step, byte i, takes the byte of
// the source vector of the pixel it shows, or zero (0x80) where the other
// kind of pixel goes: the first `columns` pixels of each block by the rule,
// all of them with 3.
template <class Pixel> struct TripleShuffles {
    alignas(16) unsigned char dimmed[3][16], plain[3][16];
    constexpr explicit TripleShuffles(int columns) : dimmed(), plain() {
        constexpr int kBytes = sizeof(Pixel), kLanes = 16 / kBytes;
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 16; ++i) {
                const int out = k * kLanes + i / kBytes; // the output pixel
                const auto byte = static_cast<unsigned char>(out / 3 * kBytes + i % kBytes);
                const bool isDimmed = out % 3 < columns;
                dimmed[k][i] = isDimmed ? byte : 0x80;
                plain[k][i] = isDimmed ? 0x80 : byte;
            }
    }
};

__m128i Shuffle(__m128i v, const unsigned char *bytes) {
    return _mm_shuffle_epi8(v, _mm_load_si128(reinterpret_cast<const __m128i *>(bytes)));
}

// Each pixel three times, through `rule`.
template <class Pixel> struct Triple {
    template <class Rule>
    void operator()(const unsigned char *in, const Rule &rule, __m128i *out) const {
        static constexpr TripleShuffles<Pixel> kShuffles(3);
        const __m128i p = rule(Load(in));
        for (int k = 0; k < 3; ++k)
            out[k] = Shuffle(p, kShuffles.dimmed[k]);
    }
};

// The rule's pixel `Columns` times, then the pixel.
template <class Pixel, int Columns> struct TripleSplit {
    template <class Rule>
    void operator()(const unsigned char *in, const Rule &rule, __m128i *out) const {
        static constexpr TripleShuffles<Pixel> kShuffles(Columns);
        const __m128i p = Load(in), d = rule(p);
        for (int k = 0; k < 3; ++k)
            out[k] = _mm_or_si128(Shuffle(d, kShuffles.dimmed[k]), Shuffle(p, kShuffles.plain[k]));
    }
};

template <int Columns> using TripleSplitRgb565 = TripleSplit<uint16_t, Columns>;

} // namespace

// The SSE2 rows for the others, built here with -mssse3: for XRGB8888 their
// 32-bit shuffles are already one for each 16 output bytes, as a byte
// shuffle would be.
const BlockRowSets kBlockRowsSsse3 = kSse2Set<Triple<uint16_t>, TripleSplitRgb565>;
