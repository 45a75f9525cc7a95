// The block rows with NEON: one load of a vector of source pixels, the rule,
// and for each of the line's rows one interleaving store of two, three or
// four vectors (vst2q, vst3q, vst4q), where the compiler's loops left the
// 3x rows and the vertical 3x and 4x rows scalar, at about 11 instructions
// a source pixel, and drew every row of the others afresh.  Built into the
// baseline on aarch64, and with -mfpu=neon on 32-bit ARM, for a CPU that
// has it.
// Everything here but the set has internal linkage, so that no NEON code
// can stand in for a baseline function of the same name.
#include <arm_neon.h>

#include "block_row_set.h"

namespace {

struct Lanes16 {
    using Pixel = uint16_t;
    using Vector = uint16x8_t;
    static constexpr int kLanes = 8;
    static Vector Load(const unsigned char *src) { return vreinterpretq_u16_u8(vld1q_u8(src)); }
    static Vector Fill(Pixel p) { return vdupq_n_u16(p); }
    static Vector Half(Vector p, Vector half) { return vandq_u16(vshrq_n_u16(p, 1), half); }
    static Vector Any(Vector p, Vector keep, Vector half, Vector quarter) {
        return vaddq_u16(vaddq_u16(vandq_u16(p, keep), Half(p, half)),
                         vandq_u16(vshrq_n_u16(p, 2), quarter));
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
    static Vector Half(Vector p, Vector half) { return vandq_u32(vshrq_n_u32(p, 1), half); }
    static Vector Any(Vector p, Vector keep, Vector half, Vector quarter) {
        return vaddq_u32(vaddq_u32(vandq_u32(p, keep), Half(p, half)),
                         vandq_u32(vshrq_n_u32(p, 2), quarter));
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

// Draws a line's rows a vector of source pixels at a time: put(row, d, p)
// stores a vector's blocks to one row, with `d` in the block's dimmed
// columns and `p` in the others, from the pixels p and their rule d; for
// horizontal lines (not Split) a dimmed row is put(row, d, d) and the others
// put(row, p, p).  The rule takes the arithmetic of its shape.  Then the
// last pixels one at a time.
template <class L, int N, bool Split, RuleShape Shape, class Put>
void DrawLine(const unsigned char *src, typename L::Pixel *dst, int width, LineRows rows,
              MaskRule<typename L::Pixel> rule, Put put) {
    using Pixel = typename L::Pixel;
    const auto keep = L::Fill(rule.keep), half = L::Fill(rule.half),
               quarter = L::Fill(rule.quarter);
    WithRows<N, Split>(rows, [&](auto run) {
        const unsigned char *in = src;
        Pixel *out = dst;
        for (int n = width / L::kLanes; n > 0; --n, in += 16, out += N * L::kLanes) {
            const auto p = L::Load(in);
            auto d = p;
            if constexpr (Shape == RuleShape::Half)
                d = L::Half(p, half);
            else if constexpr (Shape == RuleShape::Any)
                d = L::Any(p, keep, half, quarter);
            auto *row = reinterpret_cast<unsigned char *>(out);
            int r = 0;
            if constexpr (!Split)
                for (; r < run.dimmed; ++r, row += run.step)
                    put(reinterpret_cast<Pixel *>(row), d, d);
            for (; r < run.count; ++r, row += run.step)
                put(reinterpret_cast<Pixel *>(row), Split ? d : p, p);
        }
    });
    DrawLineTail<N, Split>(src, dst, width - width % L::kLanes, width, rows, rule);
}

template <class L, int N, bool Split, class Put>
void DrawLine(const unsigned char *src, typename L::Pixel *dst, int width, LineRows rows,
              MaskRule<typename L::Pixel> rule, Put put) {
    switch (ShapeOf(rule)) {
    case RuleShape::Keep:
        return DrawLine<L, N, Split, RuleShape::Keep>(src, dst, width, rows, rule, put);
    case RuleShape::Half:
        return DrawLine<L, N, Split, RuleShape::Half>(src, dst, width, rows, rule, put);
    case RuleShape::Any:
        return DrawLine<L, N, Split, RuleShape::Any>(src, dst, width, rows, rule, put);
    }
}

template <class L>
void TwiceSplit(const unsigned char *src, typename L::Pixel *dst, int width, LineRows rows,
                MaskRule<typename L::Pixel> rule) {
    DrawLine<L, 2, true>(src, dst, width, rows, rule,
                         [](auto *row, auto d, auto p) { L::Store2(row, d, p); });
}

template <class L>
void Triple(const unsigned char *src, typename L::Pixel *dst, int width, LineRows rows,
            MaskRule<typename L::Pixel> rule) {
    DrawLine<L, 3, false>(src, dst, width, rows, rule,
                          [](auto *row, auto d, auto) { L::Store3(row, d, d, d); });
}

template <class L>
void TripleSplit(const unsigned char *src, typename L::Pixel *dst, int width, LineRows rows,
                 MaskRule<typename L::Pixel> rule) {
    DrawLine<L, 3, true>(src, dst, width, rows, rule,
                         [](auto *row, auto d, auto p) { L::Store3(row, d, p, p); });
}

template <class L>
void Quad(const unsigned char *src, typename L::Pixel *dst, int width, LineRows rows,
          MaskRule<typename L::Pixel> rule) {
    DrawLine<L, 4, false>(src, dst, width, rows, rule,
                          [](auto *row, auto d, auto) { L::Store4(row, d, d, d, d); });
}

template <class L>
void QuadSplit(const unsigned char *src, typename L::Pixel *dst, int width, LineRows rows,
               MaskRule<typename L::Pixel> rule) {
    DrawLine<L, 4, true>(src, dst, width, rows, rule,
                         [](auto *row, auto d, auto p) { L::Store4(row, d, d, p, p); });
}

} // namespace

const BlockRowSets kBlockRowsNeon = {
    {TwiceSplit<Lanes16>, Triple<Lanes16>, TripleSplit<Lanes16>, Quad<Lanes16>, QuadSplit<Lanes16>},
    {TwiceSplit<Lanes32>, Triple<Lanes32>, TripleSplit<Lanes32>, Quad<Lanes32>, QuadSplit<Lanes32>},
};
