// The block rows with NEON: one load of a vector of source pixels, the rule,
// and for each of the line's rows one interleaving store of two, three or
// four vectors (vst2q, vst3q, vst4q), where the compiler's loops left the
// 3x rows and the vertical 3x and 4x rows scalar, at about 11 instructions
// a source pixel, and drew every row of the others afresh; on 32-bit ARM
// the 4x blocks by table lookups instead (DrawWholeBlocks).  Built into the
// baseline on aarch64, and with -mfpu=neon on 32-bit ARM, for a CPU that
// has it.
// Everything here but the set has internal linkage, so that no NEON code
// can stand in for a baseline function of the same name.
#include <arm_neon.h>

#include <utility>

#include "block_row_set.h"

namespace {

#ifdef __aarch64__
constexpr bool kArm64 = true;
#else
constexpr bool kArm64 = false;
#endif

// The lanes of one pixel size: loads, stores, the strength's masked shifts
// and the hybrid step of a pixel p whose strength is r (dim_rule.h).  A mask
// taken before the shift, (p & (m << k)) >> k, is the same as after it, and
// lets the shift add in one instruction (vsra).
struct Lanes16 {
    using Pixel = uint16_t;
    using Vector = uint16x8_t;
    static constexpr int kLanes = 8;
    static Vector Load(const unsigned char *src) { return vreinterpretq_u16_u8(vld1q_u8(src)); }
    static Vector Fill(Pixel p) { return vdupq_n_u16(p); }
    static Vector And(Vector a, Vector b) { return vandq_u16(a, b); }
    template <int Bits> static Vector Shift(Vector p) { return vshrq_n_u16(p, Bits); }
    template <int Bits> static Vector ShiftAdd(Vector sum, Vector p) {
        return vsraq_n_u16(sum, p, Bits);
    }
    // Each 5/6/5 field's (c - r) * c, at most 63 * 63, by a 16-bit multiply
    // of one factor moved up so that the floor over 2^w comes out at the
    // top of the lane: red at bits 11 to 15 of d * (c << 6), green at bits
    // 10 to 15 of d * (c << 4), blue at bits 11 to 15 of d * (c << 6).
    // Shifts that insert (vsri) put each below the one before, and r is
    // added to all three.
    static Vector Hybrid(Vector p, Vector r) {
        const Vector diff = vsubq_u16(p, r), fields = vshrq_n_u16(diff, 5);
        const Vector red = vmulq_u16(vandq_u16(fields, vdupq_n_u16(0x07C0)), vshrq_n_u16(p, 11));
        const Vector green = vmulq_u16(vandq_u16(fields, vdupq_n_u16(0x003F)),
                                       vandq_u16(vshrq_n_u16(p, 1), vdupq_n_u16(0x03F0)));
        const Vector blue = vmulq_u16(vandq_u16(diff, vdupq_n_u16(0x001F)),
                                      vandq_u16(vshlq_n_u16(p, 6), vdupq_n_u16(0x07C0)));
        return vaddq_u16(r, vsriq_n_u16(vsriq_n_u16(red, green, 5), blue, 11));
    }
    static void Store2(Pixel *dst, Vector a, Vector b) {
        const uint16x8x2_t blocks = {{a, b}};
        vst2q_u16(dst, blocks);
    }
    static void Store3(Pixel *dst, Vector a, Vector b, Vector c) {
        const uint16x8x3_t blocks = {{a, b, c}};
        vst3q_u16(dst, blocks);
    }
    static void Store4(Pixel *dst, Vector a, Vector b, Vector c, Vector d) {
        const uint16x8x4_t blocks = {{a, b, c, d}};
        vst4q_u16(dst, blocks);
    }
};

struct Lanes32 {
    using Pixel = uint32_t;
    using Vector = uint32x4_t;
    static constexpr int kLanes = 4;
    static Vector Load(const unsigned char *src) { return vreinterpretq_u32_u8(vld1q_u8(src)); }
    static Vector Fill(Pixel p) { return vdupq_n_u32(p); }
    static Vector And(Vector a, Vector b) { return vandq_u32(a, b); }
    template <int Bits> static Vector Shift(Vector p) { return vshrq_n_u32(p, Bits); }
    template <int Bits> static Vector ShiftAdd(Vector sum, Vector p) {
        return vsraq_n_u32(sum, p, Bits);
    }
    // Each byte's (c - r) * c by widening multiplies of the two halves, whose
    // high bytes, the odd ones of the products, are the floor over 256.
    static Vector Hybrid(Vector p, Vector r) {
        const uint8x16_t c = vreinterpretq_u8_u32(p), rc = vreinterpretq_u8_u32(r),
                         diff = vsubq_u8(c, rc);
        const uint16x8_t low = vmull_u8(vget_low_u8(diff), vget_low_u8(c)),
                         high = vmull_u8(vget_high_u8(diff), vget_high_u8(c));
        const uint8x16_t scaled =
            vuzpq_u8(vreinterpretq_u8_u16(low), vreinterpretq_u8_u16(high)).val[1];
        return vreinterpretq_u32_u8(vaddq_u8(rc, scaled));
    }
    static void Store2(Pixel *dst, Vector a, Vector b) {
        const uint32x4x2_t blocks = {{a, b}};
        vst2q_u32(dst, blocks);
    }
    static void Store3(Pixel *dst, Vector a, Vector b, Vector c) {
        const uint32x4x3_t blocks = {{a, b, c}};
        vst3q_u32(dst, blocks);
    }
    static void Store4(Pixel *dst, Vector a, Vector b, Vector c, Vector d) {
        const uint32x4x4_t blocks = {{a, b, c, d}};
        vst4q_u32(dst, blocks);
    }
};

// The terms of a rule's strength (dim_rule.h), as bits.
enum Term { kKeep = 1, kHalf = 2, kQuarter = 4, kEighth = 8, kEveryTerm = 15 };

template <class Pixel> int TermsOf(DimRule<Pixel> r) {
    return (r.keep != 0 ? kKeep : 0) | (r.half != 0 ? kHalf : 0) | (r.quarter != 0 ? kQuarter : 0) |
           (r.eighth != 0 ? kEighth : 0);
}

// A rule on a vector that takes only the terms of its strength in `Terms`,
// each (p & (mask << k)) >> k, the mask moved up by its shift: the first
// shifted alone, each after it shifted and added in one instruction (vsra);
// then, with `Hybrid`, the hybrid step.
template <class L, int Terms, bool Hybrid> struct VectorRule {
    using Pixel = typename L::Pixel;
    using Vector = typename L::Vector;
    static constexpr bool kHybrid = Hybrid;
    Vector masks[4];
    explicit VectorRule(DimRule<Pixel> r)
        : masks{L::Fill(r.keep), L::Fill(Pixel(r.half << 1)), L::Fill(Pixel(r.quarter << 2)),
                L::Fill(Pixel(r.eighth << 3))} {}
    template <int K = 0> Vector Sum(Vector sum, Vector p) const {
        if constexpr (K == 4)
            return sum;
        else if constexpr ((Terms >> K & 1) == 0)
            return Sum<K + 1>(sum, p);
        else if constexpr (K == 0)
            return Sum<1>(L::And(p, masks[0]), p);
        else if constexpr ((Terms & ((1 << K) - 1)) == 0)
            return Sum<K + 1>(L::template Shift<K>(L::And(p, masks[K])), p);
        else
            return Sum<K + 1>(L::template ShiftAdd<K>(sum, L::And(p, masks[K])), p);
    }
    Vector operator()(Vector p) const {
        const Vector r = Sum(L::Fill(0), p);
        if constexpr (Hybrid)
            return L::Hybrid(p, r);
        else
            return r;
    }
};

// The pixel unchanged, at 100 %.
template <class L> struct Unchanged {
    static constexpr bool kHybrid = false;
    typename L::Vector operator()(typename L::Vector p) const { return p; }
};

// Black, at 0 %.
template <class L> struct Black {
    static constexpr bool kHybrid = false;
    typename L::Vector operator()(typename L::Vector) const { return L::Fill(0); }
};

// Calls draw(vectorRule) with the rule taking the terms it has where they
// are one of `Sets`, else every term.
template <class L, bool Hybrid, int... Sets, class Draw>
void WithTerms(DimRule<typename L::Pixel> rule, Draw draw) {
    const int terms = TermsOf(rule);
    if (!((terms == Sets && (draw(VectorRule<L, Sets, Hybrid>(rule)), true)) || ...))
        draw(VectorRule<L, kEveryTerm, Hybrid>(rule));
}

// Calls draw(vectorRule) with `rule` on vectors, of the least arithmetic
// for each strength in eighths and for hybrid lines at 50 %: with all four
// terms, 62.5 % took 1.2 to 1.5 times the instructions of 50 %
// counted under qemu-user (bench/counted/).
template <class L, class Draw> void WithVectorRule(DimRule<typename L::Pixel> rule, Draw draw) {
    switch (ShapeOf(rule)) {
    case RuleShape::Keep:
        return draw(Unchanged<L>());
    case RuleShape::Half:
        if (rule.half == 0) return draw(Black<L>());
        return draw(VectorRule<L, kHalf, false>(rule));
    case RuleShape::Any:
        return WithTerms<L, false, kQuarter, kEighth, kHalf | kQuarter, kHalf | kEighth,
                         kQuarter | kEighth, kHalf | kQuarter | kEighth>(rule, draw);
    case RuleShape::Hybrid:
        return WithTerms<L, true, kHalf>(rule, draw);
    }
}

// The vectors a turn of a line's rows takes, each with its own load and
// rule, so that an in-order core (A53, A55) has other chains to issue while
// one waits.  On aarch64 four (up to 1.5 times fewer cycles than two on the
// A53 model), but two at 4x with horizontal lines, where four took up to
// 1.12 times the cycles on the A72 and N1 models.  With hybrid lines, whose
// step takes many registers, two for RGB565, whose 16-bit multiplies took
// up to 1.3 times the cycles with four on the A72 model; four for XRGB8888
// (1.4 to 1.7 times fewer cycles than two on the A53 model) but at 2x with
// horizontal lines, where four took 1.09 times the cycles of two on N1.
// On 32-bit ARM, whose 16 registers they outgrow, two only at 2x (1.19
// times fewer cycles than one on the A53 model with horizontal lines, 1.08
// with vertical ones), with hybrid lines only for XRGB8888's horizontal
// ones (1.49 times fewer; RGB565's took more on every model, vertical ones
// 1.02 times more on the A72); at 3x and 4x two took up to 1.35 times the
// cycles on the A72 model.
template <class L, int N, int Columns, bool Hybrid> constexpr int GroupOf() {
    constexpr bool kRgb565 = std::is_same_v<L, Lanes16>;
    if constexpr (!kArm64) return N == 2 && (!Hybrid || (Columns == 0 && !kRgb565)) ? 2 : 1;
    if constexpr (!Hybrid) return N == 4 && Columns == 0 ? 2 : 4;
    return kRgb565 || (N == 2 && Columns == 0) ? 2 : 4;
}

// Calls f(g) for each group g below G, written out: the compiler leaves a
// loop over groups whose rule is long (the hybrid step) a loop, the vectors
// kept on the stack.
template <int G, class F, int... Groups>
void EachGroup(F f, std::integer_sequence<int, Groups...>) {
    (f(Groups), ...);
}
template <int G, class F> void EachGroup(F f) {
    EachGroup<G>(f, std::make_integer_sequence<int, G>());
}

// Stores a vector's blocks to one row: `d` in the first `Columns` columns of
// each block, `p` in the others.
template <class L, int N, int Columns>
void StoreBlocks(typename L::Pixel *row, typename L::Vector d, typename L::Vector p) {
    const auto column = [d, p](int k) { return k < Columns ? d : p; };
    if constexpr (N == 2)
        L::Store2(row, column(0), column(1));
    else if constexpr (N == 3)
        L::Store3(row, column(0), column(1), column(2));
    else
        L::Store4(row, column(0), column(1), column(2), column(3));
}

#ifndef __aarch64__
// The 4x rows on 32-bit ARM, whose interleaving stores (vst4) take D
// registers: half a vector each, and each with its own copies of the pixel
// to interleave, its base register written back for the next.  Here a row's
// blocks are put together by table lookups (vtbl) once for the rows that
// show them and stored whole, two vectors a store (vst1): on the A53 model
// 4x vertical took 2.9 instead of 4.2 times the store loop (docs/speed.md,
// "4x blocks on 32-bit ARM").  At 3x the same took the A53 and A55 models
// 1.2 to 1.3 times fewer cycles, but the N1 model up to 1.11 times more.

// Where byte j of a vector's blocks comes from, in a table of the vector's
// bytes (horizontal lines: the pixels or the rule's, 16 bytes), or of the
// pixels' 16 bytes then the rule's (vertical lines, `Columns` > 0).
template <class L, int N, int Columns> struct BlockBytes {
    uint8_t at[16 * N];
    constexpr BlockBytes() : at() {
        constexpr int kSize = int(sizeof(typename L::Pixel));
        for (int j = 0; j < 16 * N; ++j) {
            const int pixel = j / kSize, column = pixel % N;
            at[j] = uint8_t((column < Columns ? 16 : 0) + pixel / N * kSize + j % kSize);
        }
    }
};

// A vector's blocks for one row: N vectors of bytes, each two lookups.
template <int N> struct RowBlocks { uint8x16_t v[N]; };

template <class L, int N, int Columns> class BlockLookup {
  public:
    BlockLookup() {
        static constexpr BlockBytes<L, N, Columns> kBytes{};
        for (int k = 0; k < 2 * N; ++k)
            index_[k] = vld1_u8(kBytes.at + 8 * k);
    }
    // The blocks of `p` alone (horizontal lines).
    RowBlocks<N> operator()(typename L::Vector p) const {
        RowBlocks<N> b;
        if constexpr (N == 4 && std::is_same_v<L, Lanes32>) {
            // A vector a pixel: one lane copied (which the compiler's
            // lookups of the same bytes twice became, by D registers).
            const uint32x2_t low = vget_low_u32(p), high = vget_high_u32(p);
            b.v[0] = vreinterpretq_u8_u32(vdupq_lane_u32(low, 0));
            b.v[1] = vreinterpretq_u8_u32(vdupq_lane_u32(low, 1));
            b.v[2] = vreinterpretq_u8_u32(vdupq_lane_u32(high, 0));
            b.v[3] = vreinterpretq_u8_u32(vdupq_lane_u32(high, 1));
            return b;
        }
        const uint8x16_t bytes = vreinterpretq_u8(p);
        const uint8x8x2_t table = {{vget_low_u8(bytes), vget_high_u8(bytes)}};
        for (int k = 0; k < N; ++k)
            b.v[k] =
                vcombine_u8(vtbl2_u8(table, index_[2 * k]), vtbl2_u8(table, index_[2 * k + 1]));
        return b;
    }
    // The blocks of `d` in the first columns and `p` in the others (vertical lines).
    RowBlocks<N> operator()(typename L::Vector d, typename L::Vector p) const {
        const uint8x16_t pixels = vreinterpretq_u8(p), dimmed = vreinterpretq_u8(d);
        const uint8x8x4_t table = {
            {vget_low_u8(pixels), vget_high_u8(pixels), vget_low_u8(dimmed), vget_high_u8(dimmed)}};
        RowBlocks<N> b;
        for (int k = 0; k < N; ++k)
            b.v[k] =
                vcombine_u8(vtbl4_u8(table, index_[2 * k]), vtbl4_u8(table, index_[2 * k + 1]));
        return b;
    }

  private:
    static uint8x16_t vreinterpretq_u8(uint16x8_t v) { return vreinterpretq_u8_u16(v); }
    static uint8x16_t vreinterpretq_u8(uint32x4_t v) { return vreinterpretq_u8_u32(v); }
    uint8x8_t index_[2 * N];
};

// Addresses the compiler takes as unknown from here on, all at once: those
// of a 4x line's four rows, or of a paired frame's two.
template <int Rows> void Hide(unsigned char *(&at)[Rows][2]) {
    if constexpr (Rows == 2)
        asm("" : "+r"(at[0][0]), "+r"(at[0][1]), "+r"(at[1][0]), "+r"(at[1][1]));
    else
        asm(""
            : "+r"(at[0][0]), "+r"(at[0][1]), "+r"(at[1][0]), "+r"(at[1][1]), "+r"(at[2][0]),
              "+r"(at[2][1]), "+r"(at[3][0]), "+r"(at[3][1]));
}

// Stores two vectors, 32 bytes, by one vst1 of four D registers, the pair
// `Slot` of q8 to q15.  Not by vst1q_u8_x2, for which clang 14 takes the
// address as 32-byte aligned (vst1.8 {...}, [r:256]): a fault on the rows
// at any other address.
template <int Slot> void Store32(unsigned char *at, uint8x16_t a, uint8x16_t b) {
    if constexpr (Slot == 0) {
        register uint8x16_t x asm("q8") = a, y asm("q9") = b;
        asm volatile("vst1.8 {d16-d19}, [%0]" : : "r"(at), "w"(x), "w"(y) : "memory");
    } else if constexpr (Slot == 1) {
        register uint8x16_t x asm("q10") = a, y asm("q11") = b;
        asm volatile("vst1.8 {d20-d23}, [%0]" : : "r"(at), "w"(x), "w"(y) : "memory");
    } else if constexpr (Slot == 2) {
        register uint8x16_t x asm("q12") = a, y asm("q13") = b;
        asm volatile("vst1.8 {d24-d27}, [%0]" : : "r"(at), "w"(x), "w"(y) : "memory");
    } else {
        register uint8x16_t x asm("q14") = a, y asm("q15") = b;
        asm volatile("vst1.8 {d28-d31}, [%0]" : : "r"(at), "w"(x), "w"(y) : "memory");
    }
}

// Whether `Run` is a WholeBlock: rows whose counts are constants.
template <class Run> constexpr bool kWholeBlock = !std::is_same_v<Run, LineRows>;

// Draws the vectors of a line's whole block of rows at 4x, one vector a
// turn: the dimmed rows of horizontal lines the blocks of the rule's pixels,
// the others those of the pixels; every row of vertical lines the blocks of
// both.
template <class L, int N, int Columns, class Rule, class Run>
void DrawWholeBlocks(const unsigned char *in, typename L::Pixel *dst, int vectors, Run run,
                     const Rule &vectorRule) {
    const BlockLookup<L, N, Columns> lookup;
    constexpr int kRows = Run::count, kDimmed = Columns > 0 ? 0 : Run::dimmed;
    auto *out = reinterpret_cast<unsigned char *>(dst);
    // Each row's two stores: the first two vectors of its blocks, then the
    // others, at the turn's addresses put together first and hidden from
    // the compiler all at once, which otherwise chains each row's stores on
    // the base register the one before wrote back: 3.2 instead of 3.7 times
    // the store loop on the A53 model.
    unsigned char *at[kRows][2];
    // The blocks of the pixels in slots 0 and 1, the rule's in 2 and 3.
    const auto store = [&](auto kind, int r, const RowBlocks<N> &b) {
        constexpr int kSlot = 2 * decltype(kind)::value;
        Store32<kSlot>(at[r][0], b.v[0], b.v[1]);
        Store32<kSlot + 1>(at[r][1], b.v[2], b.v[3]);
    };
    constexpr auto kPixels = std::integral_constant<int, 0>();
    constexpr auto kRule = std::integral_constant<int, 1>();
    for (int n = vectors; n > 0; --n, in += 16, out += 16 * N) {
        for (int r = 0; r < kRows; ++r) {
            at[r][0] = r == 0 ? out : at[r - 1][0] + run.step;
            at[r][1] = at[r][0] + 32;
        }
        Hide(at);
        const typename L::Vector p = L::Load(in);
        if constexpr (Columns > 0) {
            const RowBlocks<N> b = lookup(vectorRule(p), p);
            for (int r = 0; r < kRows; ++r)
                store(kPixels, r, b);
        } else {
            if constexpr (kDimmed < kRows) {
                const RowBlocks<N> b = lookup(p);
                for (int r = kDimmed; r < kRows; ++r)
                    store(kPixels, r, b);
            }
            if constexpr (kDimmed > 0) {
                RowBlocks<N> b;
                if constexpr (std::is_same_v<Rule, Black<L>>) {
                    for (int k = 0; k < N; ++k)
                        b.v[k] = vdupq_n_u8(0);
                } else {
                    b = lookup(vectorRule(p));
                }
                for (int r = 0; r < kDimmed; ++r)
                    store(kRule, r, b);
            }
        }
    }
}
#endif

// Draws a line's rows a group of vectors of source pixels at a time
// (GroupOf), then the others one by one, each row one store of each
// vector's blocks: for vertical lines every row with the rule's pixels in
// the first `Columns` columns of each block, for horizontal lines (no
// columns) the dimmed rows all the rule's and the others all the pixels;
// on 32-bit ARM a 4x line's whole block by DrawWholeBlocks.  The last
// pixels first, one at a time: with nothing after the vectors' loop that needs the line's rows,
// the compiler no longer sets their counts again in every turn of it.
template <class L, int N, int Columns>
void DrawLine(const unsigned char *src, typename L::Pixel *dst, int width, LineRows rows,
              DimRule<typename L::Pixel> rule) {
    using Pixel = typename L::Pixel;
    DrawLineTail<N, Columns>(src, dst, width - width % L::kLanes, width, rows, rule);
    WithVectorRule<L>(rule, [&](const auto &vectorRule) {
        using Rule = std::decay_t<decltype(vectorRule)>;
        WithRows<N, Columns>(rows, [&](auto run) {
            // Draws G vectors from `in` on into the rows from `out` on; the
            // rule only where a row shows it.
            const auto draw = [&](auto group, const unsigned char *in, Pixel *out) {
                constexpr int G = decltype(group)::value;
                typename L::Vector p[G], d[G];
                EachGroup<G>([&](int g) { p[g] = L::Load(in + 16 * g); });
                EachGroup<G>(
                    [&](int g) { d[g] = Columns > 0 || run.dimmed > 0 ? vectorRule(p[g]) : p[g]; });
                auto *row = reinterpret_cast<unsigned char *>(out);
                int r = 0;
                if constexpr (Columns == 0)
                    for (; r < run.dimmed; ++r, row += run.step)
                        for (int g = 0; g < G; ++g) {
                            if constexpr (std::is_same_v<Rule, Black<L>>) {
                                // Black needs no interleaving: plain stores.
                                for (int k = 0; k < N; ++k)
                                    vst1q_u8(row + 16 * (N * g + k), vdupq_n_u8(0));
                            } else {
                                StoreBlocks<L, N, N>(
                                    reinterpret_cast<Pixel *>(row) + N * L::kLanes * g, d[g], p[g]);
                            }
                        }
                for (; r < run.count; ++r, row += run.step)
                    for (int g = 0; g < G; ++g)
                        StoreBlocks<L, N, Columns>(
                            reinterpret_cast<Pixel *>(row) + N * L::kLanes * g, d[g], p[g]);
            };
            constexpr int kGroup = GroupOf<L, N, Columns, Rule::kHybrid>();
            const int vectors = width / L::kLanes;
#ifndef __aarch64__
            if constexpr (N == 4 && kWholeBlock<decltype(run)>) {
                DrawWholeBlocks<L, N, Columns>(src, dst, vectors, run, vectorRule);
            } else
#endif
            {
                const unsigned char *in = src;
                const unsigned char *const end = src + 16 * size_t(vectors - vectors % kGroup);
                Pixel *out = dst;
                for (; in != end; in += 16 * kGroup, out += kGroup * N * L::kLanes)
                    draw(std::integral_constant<int, kGroup>(), in, out);
                for (int v = 0; v < vectors % kGroup; ++v, in += 16, out += N * L::kLanes)
                    draw(std::integral_constant<int, 1>(), in, out);
            }
        });
    });
}

// The rows of a pixel size, a line for each scale: horizontal lines, then
// vertical ones for each count of dimmed columns.  One 2x horizontal row
// draws every rule, hybrid lines too, as one 2x vertical row does.  On
// 32-bit ARM it draws brightness 0 too, in 1.4 to 1.9 times fewer cycles
// than the compiler's fill and rows on the A53, A72 and N1 models.
template <class L>
constexpr BlockRowSet<typename L::Pixel> kSet = {
    DrawLine<L, 2, 0>,
    DrawLine<L, 2, 1>,
    DrawLine<L, 2, 1>,
    DrawLine<L, 3, 0>,
    {DrawLine<L, 3, 1>, DrawLine<L, 3, 2>},
    DrawLine<L, 4, 0>,
    {DrawLine<L, 4, 1>, DrawLine<L, 4, 2>, DrawLine<L, 4, 3>},
    DrawLine<L, 2, 0>,
    nullptr,
    kArm64 ? nullptr : DrawLine<L, 2, 0>,
};

} // namespace

const BlockRowSets kBlockRowsNeon = {kSet<Lanes16>, kSet<Lanes32>};
