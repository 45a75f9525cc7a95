// The rule of a dimmed pixel, on every channel c of it in the channel's own
// width w (RGB565's 5, 6 and 5 bits, or each byte of XRGB8888, the unused
// one too):
//   strength  the sum of floor(c / 2), floor(c / 4) and floor(c / 8) for the
//             binary digits of the brightness in eighths that are 1: 62.5 %
//             is 0.101, so floor(c / 2) + floor(c / 8); 100 % is c itself
//   hybrid    r + floor((c - r) * c / 2^w), r the strength's value: bright
//             channels keep most of their light, dark ones dim fully
// On a packed pixel the strength is masks, (p & keep) + ((p >> 1) & half) +
// ((p >> 2) & quarter) + ((p >> 3) & eighth), each mask clearing the bits a
// shift moves into the channel below.
#pragma once

#include <stdint.h>

#include <type_traits>

// The channels of a pixel word: RGB565's three, or XRGB8888's four bytes.
template <class Pixel> struct PixelChannels;
template <> struct PixelChannels<uint16_t> {
    static constexpr int kCount = 3, kShift[3] = {11, 5, 0}, kBits[3] = {5, 6, 5};
};
template <> struct PixelChannels<uint32_t> {
    static constexpr int kCount = 4, kShift[4] = {24, 16, 8, 0}, kBits[4] = {8, 8, 8, 8};
};

template <class Pixel> struct DimRule {
    Pixel keep, half, quarter, eighth;
    bool hybrid;

    Pixel Strength(Pixel p) const {
        return Pixel((p & keep) + ((p >> 1) & half) + ((p >> 2) & quarter) + ((p >> 3) & eighth));
    }
    Pixel operator()(Pixel p) const {
        const Pixel r = Strength(p);
        if (!hybrid) return r;
        using C = PixelChannels<Pixel>;
        uint32_t out = 0;
        for (int i = 0; i < C::kCount; ++i) {
            const uint32_t max = (1u << C::kBits[i]) - 1;
            const uint32_t c = uint32_t(p) >> C::kShift[i] & max,
                           rc = uint32_t(r) >> C::kShift[i] & max;
            out |= (rc + ((c - rc) * c >> C::kBits[i])) << C::kShift[i];
        }
        return Pixel(out);
    }
};

// The least arithmetic a rule needs: the pixel unchanged (100 %, hybrid or
// not), one shift and one mask (0 % and 50 %), the strength's masks, or
// them and the hybrid step.  A hand-written row draws with a loop for its
// rule's shape.
enum class RuleShape { Keep, Half, Any, Hybrid };

template <class Pixel> RuleShape ShapeOf(DimRule<Pixel> rule) {
    if (rule.keep == Pixel(~Pixel(0)) && rule.half == 0 && rule.quarter == 0 && rule.eighth == 0)
        return RuleShape::Keep;
    if (rule.hybrid) return RuleShape::Hybrid;
    if (rule.keep == 0 && rule.quarter == 0 && rule.eighth == 0) return RuleShape::Half;
    return RuleShape::Any;
}

// Calls draw(shape) with the shape of `rule` as a type, for a loop of its
// own.
template <class Pixel, class Draw> void WithShape(DimRule<Pixel> rule, Draw draw) {
    switch (ShapeOf(rule)) {
    case RuleShape::Keep:
        return draw(std::integral_constant<RuleShape, RuleShape::Keep>());
    case RuleShape::Half:
        return draw(std::integral_constant<RuleShape, RuleShape::Half>());
    case RuleShape::Any:
        return draw(std::integral_constant<RuleShape, RuleShape::Any>());
    case RuleShape::Hybrid:
        return draw(std::integral_constant<RuleShape, RuleShape::Hybrid>());
    }
}
