// The block rows for 32-bit ARM without NEON, whose baseline has no vector
// unit for the compiler's loops: every look in one pass over the output, in
// 32-bit words.  A word holds two RGB565 pixels or one XRGB8888 pixel; the
// rule's masks, doubled, dim both pixels of a word at once (no field carries
// into the next), and each output word is two halves of the source and rule
// words (one pkhbt or pkhtb).  The hybrid step takes two channels a word at
// a time, in 16-bit halves.  Four source words are in flight at a time (two
// RGB565 ones at 4x), so that an in-order core has a second chain to issue
// while the first waits.  A line's rows are drawn together, the words put
// together once for all.
#include <arm_acle.h>
#include <string.h>

#include <iterator>
#include <type_traits>
#include <utility>

#include "block_row_set.h"

namespace {

uint32_t LoadWord(const unsigned char *src) {
    uint32_t w;
    memcpy(&w, src, sizeof w);
    return w;
}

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

// The products of the low halves and of the high halves of two words, each
// a 16-bit multiply (ARMv5's smulbb and smultt).
uint32_t LowProduct(uint32_t a, uint32_t b) { return uint32_t(__smulbb(int32_t(a), int32_t(b))); }

uint32_t HighProduct(uint32_t a, uint32_t b) { return uint32_t(__smultt(int32_t(a), int32_t(b))); }

template <class Pixel> constexpr int kPixelsPerWord = int(sizeof(uint32_t) / sizeof(Pixel));

// A pixel's mask, taken after a shift by `Bits`, in every pixel of a word:
// in the low pixel without the bits the shift brings down from the high one.
template <int Bits, class Pixel> constexpr uint32_t InEveryPixel(Pixel mask) {
    if constexpr (sizeof(Pixel) == 4) return mask;
    return (uint32_t(mask) & (0xFFFFu >> Bits)) | uint32_t(mask) << 16;
}

// The bits of each channel of a pixel that a shift right by `Bits` leaves in
// the channel: the most a strength's mask for that shift can keep without
// reaching into the channel below.
template <int Bits, class Pixel> constexpr Pixel InChannels() {
    using C = PixelChannels<Pixel>;
    uint32_t bits = 0;
    for (int i = 0; i < C::kCount; ++i)
        bits |= ((1u << (C::kBits[i] - Bits)) - 1) << C::kShift[i];
    return Pixel(bits);
}

// Whether a rule's strength is within each channel's value: no keep mask,
// and masks that keep no bit a shift moves into another channel.  Every
// rule of a look is; then the strength's sum carries into no other pixel of
// a word, and c - r borrows from no other channel.
template <class Pixel> bool WithinChannels(DimRule<Pixel> r) {
    return r.keep == 0 && (r.half & ~InChannels<1, Pixel>()) == 0 &&
           (r.quarter & ~InChannels<2, Pixel>()) == 0 && (r.eighth & ~InChannels<3, Pixel>()) == 0;
}

// A rule drawn a pixel at a time, by DimRule itself: one with masks no look
// gives, that a word's arithmetic could carry across pixels or channels.
struct PixelAtATime {};

// Calls draw(shape) with the shape a word's rule is drawn with: the rule's
// own (dim_rule.h), or PixelAtATime.
template <class Pixel, class Draw> void WithWordShape(DimRule<Pixel> rule, Draw draw) {
    WithShape(rule, [&](auto shape) {
        constexpr RuleShape kShape = decltype(shape)::value;
        if constexpr (kShape == RuleShape::Any || kShape == RuleShape::Hybrid)
            if (!WithinChannels(rule)) return draw(PixelAtATime());
        draw(shape);
    });
}

// The hybrid step on a word w whose strength is r (dim_rule.h), two
// channels at a time in the 16-bit halves of a word: the same channel of
// both RGB565 pixels, or XRGB8888's even bytes and its odd ones.  d = w - r
// borrows across no channel; each half's d * c, at most 255 * 255, is one
// 16-bit multiply (ARMv5's smulbb and smultt), and the products, put
// together, are moved so that their floor over 2^bits lands in the channel.
struct ChannelPair {
    int shift, bits;
};
// RGB565: each channel of both pixels; XRGB8888: the even bytes, the odd ones.
template <class Pixel, class C = PixelChannels<Pixel>>
constexpr ChannelPair kChannelPairs[] = {
    {C::kShift[0], C::kBits[0]}, {C::kShift[1], C::kBits[1]}, {C::kShift[2], C::kBits[2]}};
template <> constexpr ChannelPair kChannelPairs<uint32_t>[] = {{0, 8}, {8, 8}};

// Each pair's halves, both channels in the low bits of their half.
template <class Pixel, int I> uint32_t Halves(uint32_t w) {
    constexpr ChannelPair pair = kChannelPairs<Pixel>[I];
    return (w >> pair.shift) & ((1u << pair.bits) - 1) * 0x10001u;
}

// A pair's products, put together, as the floor over 2^bits in the pair's
// channels.
template <class Pixel, int I> uint32_t Scaled(uint32_t products) {
    constexpr ChannelPair pair = kChannelPairs<Pixel>[I];
    constexpr uint32_t field = ((1u << pair.bits) - 1) * 0x10001u << pair.shift;
    if constexpr (pair.shift >= pair.bits) return (products << (pair.shift - pair.bits)) & field;
    return (products >> (pair.bits - pair.shift)) & field;
}

template <class Pixel, int... I>
uint32_t HybridStep(uint32_t w, uint32_t r, std::integer_sequence<int, I...>) {
    const uint32_t d = w - r;
    const uint32_t dc[] = {Halves<Pixel, I>(d)...}, c[] = {Halves<Pixel, I>(w)...};
    return (r + ... +
            Scaled<Pixel, I>(LowHalves(LowProduct(dc[I], c[I]), HighProduct(dc[I], c[I]))));
}

// The rule of a shape on a word's pixels: the strength's masks on the whole
// word, then the hybrid step.
template <class Pixel, class Shape> struct WordRule {
    DimRule<Pixel> rule;
    uint32_t half, quarter, eighth;
    explicit WordRule(DimRule<Pixel> r)
        : rule(r), half(InEveryPixel<1>(r.half)), quarter(InEveryPixel<2>(r.quarter)),
          eighth(InEveryPixel<3>(r.eighth)) {}
    uint32_t Strength(uint32_t w) const {
        return ((w >> 1) & half) + ((w >> 2) & quarter) + ((w >> 3) & eighth);
    }
    uint32_t operator()(uint32_t w) const {
        if constexpr (std::is_same_v<Shape, PixelAtATime>) {
            if constexpr (sizeof(Pixel) == 4) return rule(w);
            return uint32_t(rule(Pixel(w))) | uint32_t(rule(Pixel(w >> 16))) << 16;
        } else if constexpr (Shape::value == RuleShape::Keep) {
            return w;
        } else if constexpr (Shape::value == RuleShape::Half) {
            return (w >> 1) & half;
        } else if constexpr (Shape::value == RuleShape::Any) {
            return Strength(w);
        } else {
            constexpr auto kPairs =
                std::make_integer_sequence<int, int(std::size(kChannelPairs<Pixel>))>();
            return HybridStep<Pixel>(w, Strength(w), kPairs);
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
    // XRGB8888 rows are whole pixels (Pixel *dst; a band whose rows are not
    // goes through the streaming buffer), so their words are stored as the
    // pixels they are, which the compiler pairs (strd, stm): up to 1.7 times
    // fewer cycles on the A53 model than a word's memcpy each.
    if constexpr (sizeof(Pixel) == 4) {
        auto *pixels = reinterpret_cast<uint32_t *>(out);
        ((pixels[J] = BlockWord<N, Columns, Pixel, J>(dim, full)), ...);
    } else {
        const uint32_t words[] = {BlockWord<N, Columns, Pixel, J>(dim, full)...};
        memcpy(out, words, sizeof words);
    }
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
    int x = 0;
    WithWordShape(rule, [&](auto shape) {
        WithRows<N, Columns>(rows, [&](auto run) {
            // At 4x, two RGB565 words a turn took up to 1.4 times fewer
            // cycles than four on the A53 model; two XRGB8888 ones up to
            // 1.2 times more.
            constexpr int kWords = N == 4 && sizeof(Pixel) == 2 ? 2 : 4;
            constexpr int kPixels = kWords * kPixelsPerWord<Pixel>;
            const WordRule<Pixel, decltype(shape)> dim(rule);
            const int turns = width / kPixels;
            x = turns * kPixels;
            const unsigned char *in = src, *const end = src + 4 * kWords * turns;
            auto *out = reinterpret_cast<unsigned char *>(dst);
            for (; in != end; in += 4 * kWords, out += 4 * N * kWords) {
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
