// The block rows for 32-bit ARM without NEON, whose baseline has no vector
// unit for the compiler's loops: every look in one pass over the output, in
// 32-bit words.  A word holds two RGB565 pixels or one XRGB8888 pixel; the
// rule's masks, doubled, dim both pixels of a word at once (no field carries
// into the next), and each output word is two halves of the source and rule
// words (one pkhbt or pkhtb).  Four source words are in flight at a time, so
// that an in-order core has a second chain to issue while the first waits.
// A line's rows are drawn together, the words put together once for all.
#include <string.h>

#include <type_traits>
#include <utility>

#include "block_row_set.h"

namespace {

uint32_t LoadWord(const unsigned char *src) {
    uint32_t w;
    memcpy(&w, src, sizeof w);
    return w;
}

void StoreWord(unsigned char *dst, uint32_t w) { memcpy(dst, &w, sizeof w); }

// Two pixels' halves as one word.  The compiler builds a word of two low
// halves as a zero-extend, a shift and an add, three instructions where
// ARMv6's pkhbt and pkhtb take one.
uint32_t LowHalves(uint32_t low, uint32_t high) {
    uint32_t w;
    asm("pkhbt %0, %1, %2, lsl #16" : "=r"(w) : "r"(low), "r"(high));
    return w;
}

uint32_t HighHalves(uint32_t low, uint32_t high) {
    uint32_t w;
    asm("pkhtb %0, %2, %1, asr #16" : "=r"(w) : "r"(low), "r"(high));
    return w;
}

template <class Pixel> constexpr int kPixelsPerWord = int(sizeof(uint32_t) / sizeof(Pixel));

// A pixel's mask, taken after a shift by `Bits`, in every pixel of a word:
// in the low pixel without the bits the shift brings down from the high one.
template <int Bits, class Pixel> constexpr uint32_t InEveryPixel(Pixel mask) {
    if constexpr (sizeof(Pixel) == 4) return mask;
    return (uint32_t(mask) & (0xFFFFu >> Bits)) | uint32_t(mask) << 16;
}

// Whether the strength's sum can carry out of a 16-bit pixel, into the next
// pixel of a word: each term is at most its mask's bits, so only if their
// sum exceeds the pixel.  No rule of a look does; a word with such a rule
// is drawn a pixel at a time.
template <class Pixel> bool Carries(DimRule<Pixel> r) {
    return sizeof(Pixel) == 2 &&
           uint32_t(r.keep) + (r.half & 0x7FFFu) + (r.quarter & 0x3FFFu) + (r.eighth & 0x1FFFu) >
               0xFFFFu;
}

// The shape a word's rule is drawn with: a rule that carries as the hybrid
// one, a pixel at a time.
template <class Pixel, class Draw> void WithWordShape(DimRule<Pixel> rule, Draw draw) {
    WithShape(rule, [&](auto shape) {
        constexpr RuleShape kShape = decltype(shape)::value;
        if constexpr (sizeof(Pixel) == 2 && kShape == RuleShape::Any)
            if (Carries(rule)) return draw(std::integral_constant<RuleShape, RuleShape::Hybrid>());
        draw(shape);
    });
}

// The rule of a shape on a word's pixels: the masks on the whole word, the
// hybrid step (per field, in dim_rule.h) a pixel at a time.
template <class Pixel, RuleShape Shape> struct WordRule {
    DimRule<Pixel> rule;
    uint32_t keep, half, quarter, eighth;
    explicit WordRule(DimRule<Pixel> r)
        : rule(r), keep(InEveryPixel<0>(r.keep)), half(InEveryPixel<1>(r.half)),
          quarter(InEveryPixel<2>(r.quarter)), eighth(InEveryPixel<3>(r.eighth)) {}
    uint32_t operator()(uint32_t w) const {
        if constexpr (Shape == RuleShape::Keep) return w;
        if constexpr (Shape == RuleShape::Half) return (w >> 1) & half;
        if constexpr (Shape == RuleShape::Any)
            return (w & keep) + ((w >> 1) & half) + ((w >> 2) & quarter) + ((w >> 3) & eighth);
        if constexpr (Shape == RuleShape::Hybrid) {
            if constexpr (sizeof(Pixel) == 4) return rule(w);
            return uint32_t(rule(Pixel(w))) | uint32_t(rule(Pixel(w >> 16))) << 16;
        }
    }
};

// Output word J of the N words a source word's pixels make, `dim` its
// rule's word and `full` the word itself: in each block of N, the first
// `Columns` pixels are dim's, the rest full's.
template <int N, int Columns, class Pixel, int J> uint32_t BlockWord(uint32_t dim, uint32_t full) {
    if constexpr (sizeof(Pixel) == 4) {
        return J < Columns ? dim : full;
    } else {
        // Output pixel q shows source pixel q / N (the low half first), so
        // a word's two pixels are two low halves, two high ones, or a low
        // half and a high one.
        const uint32_t low = (2 * J) % N < Columns ? dim : full,
                       high = (2 * J + 1) % N < Columns ? dim : full;
        if constexpr ((2 * J) / N == 0 && (2 * J + 1) / N == 0) return LowHalves(low, high);
        if constexpr ((2 * J) / N == 1 && (2 * J + 1) / N == 1) return HighHalves(low, high);
        return (low & 0xFFFFu) | (high & 0xFFFF0000u);
    }
}

template <int N, int Columns, class Pixel, int... J>
void StoreWords(unsigned char *out, uint32_t dim, uint32_t full, std::integer_sequence<int, J...>) {
    (StoreWord(out + 4 * J, BlockWord<N, Columns, Pixel, J>(dim, full)), ...);
}

// Stores the N words of `dim` and `full` at `out`.
template <int N, int Columns, class Pixel>
void StoreBlocks(unsigned char *out, uint32_t dim, uint32_t full) {
    StoreWords<N, Columns, Pixel>(out, dim, full, std::make_integer_sequence<int, N>());
}

// Draws a line's rows a few source words at a time, then the last pixels
// one at a time; the rule only where a row shows it.
template <int N, int Columns, class Pixel>
void DrawWordLine(const unsigned char *src, Pixel *dst, int width, LineRows rows,
                  DimRule<Pixel> rule) {
    constexpr int kWords = 4, kPixels = kWords * kPixelsPerWord<Pixel>;
    int x = 0;
    WithWordShape(rule, [&](auto shape) {
        WithRows<N, Columns>(rows, [&](auto run) {
            const WordRule<Pixel, decltype(shape)::value> dim(rule);
            const unsigned char *in = src;
            auto *out = reinterpret_cast<unsigned char *>(dst);
            for (; x + kPixels <= width; x += kPixels, in += 4 * kWords, out += 4 * N * kWords) {
                uint32_t full[kWords], dimmed[kWords];
                for (int i = 0; i < kWords; ++i) {
                    full[i] = LoadWord(in + 4 * i);
                    dimmed[i] = Columns > 0 || run.dimmed > 0 ? dim(full[i]) : full[i];
                }
                unsigned char *row = out;
                for (int r = 0; r < run.count; ++r, row += run.step)
                    for (int i = 0; i < kWords; ++i) {
                        if constexpr (Columns > 0)
                            StoreBlocks<N, Columns, Pixel>(row + 4 * N * i, dimmed[i], full[i]);
                        else if (r < run.dimmed)
                            StoreBlocks<N, 0, Pixel>(row + 4 * N * i, dimmed[i], dimmed[i]);
                        else
                            StoreBlocks<N, 0, Pixel>(row + 4 * N * i, full[i], full[i]);
                    }
            }
        });
    });
    DrawLineTail<N, Columns>(src, dst, x, width, rows, rule);
}

template <class Pixel>
constexpr BlockRowSet<Pixel> kWordSet = {
    DrawWordLine<2, 0, Pixel>,
    DrawWordLine<2, 1, Pixel>,
    DrawWordLine<2, 1, Pixel>,
    DrawWordLine<3, 0, Pixel>,
    {DrawWordLine<3, 1, Pixel>, DrawWordLine<3, 2, Pixel>},
    DrawWordLine<4, 0, Pixel>,
    {DrawWordLine<4, 1, Pixel>, DrawWordLine<4, 2, Pixel>, DrawWordLine<4, 3, Pixel>},
    DrawWordLine<2, 0, Pixel>,
    DrawWordLine<2, 0, Pixel>,
};

} // namespace

const BlockRowSets kBlockRowsWords = {kWordSet<uint16_t>, kWordSet<uint32_t>};
