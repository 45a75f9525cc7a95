// The block rows with NEON: one load of a vector of source pixels, the rule,
// and one interleaving store of three or four vectors (vst3q, vst4q), where
// the compiler's loops left the 3x rows and the vertical 3x and 4x rows
// scalar, at about 11 instructions a source pixel.  Built into the baseline
// on aarch64, and with -mfpu=neon on 32-bit ARM, for a CPU that has it.
// Everything here but the set has internal linkage, so that no NEON code
// can stand in for a baseline function of the same name.
#include <arm_neon.h>
#include <string.h>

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
    static void Store3(Pixel *dst, Vector a, Vector b, Vector c) {
        const uint32x4x3_t blocks = {{a, b, c}};
        vst3q_u32(dst, blocks);
    }
    static void Store4(Pixel *dst, Vector a, Vector b, Vector c, Vector d) {
        const uint32x4x4_t blocks = {{a, b, c, d}};
        vst4q_u32(dst, blocks);
    }
};

// Each source pixel p as N output pixels, `put` storing a vector's worth
// from p and rule(p), with the arithmetic of the rule's shape, and `pixels`
// one pixel's worth, for the last pixels.
template <class L, int N, RuleShape Shape, class Put, class Pixels>
void DrawRow(const unsigned char *src, typename L::Pixel *dst, int width,
             MaskRule<typename L::Pixel> rule, Put put, Pixels pixels) {
    using Pixel = typename L::Pixel;
    const auto keep = L::Fill(rule.keep), half = L::Fill(rule.half),
               quarter = L::Fill(rule.quarter);
    const unsigned char *in = src;
    Pixel *out = dst;
    for (int n = width / L::kLanes; n > 0; --n, in += 16, out += N * L::kLanes) {
        const auto p = L::Load(in);
        if constexpr (Shape == RuleShape::Keep)
            put(out, p, p);
        else if constexpr (Shape == RuleShape::Half)
            put(out, p, L::Half(p, half));
        else
            put(out, p, L::Any(p, keep, half, quarter));
    }
    for (int x = width - width % L::kLanes; x < width; ++x) {
        Pixel p;
        memcpy(&p, src + size_t(x) * sizeof(Pixel), sizeof p);
        pixels(dst + N * x, p, rule(p));
    }
}

template <class L, int N, class Put, class Pixels>
void DrawRow(const unsigned char *src, typename L::Pixel *dst, int width,
             MaskRule<typename L::Pixel> rule, Put put, Pixels pixels) {
    switch (ShapeOf(rule)) {
    case RuleShape::Keep:
        return DrawRow<L, N, RuleShape::Keep>(src, dst, width, rule, put, pixels);
    case RuleShape::Half:
        return DrawRow<L, N, RuleShape::Half>(src, dst, width, rule, put, pixels);
    case RuleShape::Any:
        return DrawRow<L, N, RuleShape::Any>(src, dst, width, rule, put, pixels);
    }
}

template <class L>
void Triple(const unsigned char *src, typename L::Pixel *dst, int width,
            MaskRule<typename L::Pixel> rule) {
    using Pixel = typename L::Pixel;
    DrawRow<L, 3>(
        src, dst, width, rule, [](Pixel *out, auto, auto d) { L::Store3(out, d, d, d); },
        [](Pixel *out, Pixel, Pixel d) { out[0] = out[1] = out[2] = d; });
}

template <class L>
void TripleSplit(const unsigned char *src, typename L::Pixel *dst, int width,
                 MaskRule<typename L::Pixel> rule) {
    using Pixel = typename L::Pixel;
    DrawRow<L, 3>(
        src, dst, width, rule, [](Pixel *out, auto p, auto d) { L::Store3(out, d, p, p); },
        [](Pixel *out, Pixel p, Pixel d) {
            out[0] = d;
            out[1] = out[2] = p;
        });
}

template <class L>
void QuadSplit(const unsigned char *src, typename L::Pixel *dst, int width,
               MaskRule<typename L::Pixel> rule) {
    using Pixel = typename L::Pixel;
    DrawRow<L, 4>(
        src, dst, width, rule, [](Pixel *out, auto p, auto d) { L::Store4(out, d, d, p, p); },
        [](Pixel *out, Pixel p, Pixel d) {
            out[0] = out[1] = d;
            out[2] = out[3] = p;
        });
}

} // namespace

const BlockRowSets kBlockRowsNeon = {
    {Triple<Lanes16>, TripleSplit<Lanes16>, QuadSplit<Lanes16>},
    {Triple<Lanes32>, TripleSplit<Lanes32>, QuadSplit<Lanes32>},
};
