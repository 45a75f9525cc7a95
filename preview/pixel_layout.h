// The 16-bit pixel layouts a host can hand the filter, one entry each: the
// name --format takes, the flag SetFormat takes, and where each field lies.
// Red takes the high field, blue the low one.
#pragma once

#include "filter_interface.h"

#include <cstdint>
#include <cstring>

struct PixelField {
    unsigned bits; // 4 to 8
    unsigned shift;

    constexpr unsigned Max() const { return (1u << bits) - 1; }
    constexpr unsigned Of(uint16_t pixel) const { return pixel >> shift & Max(); }
};

struct PixelLayout {
    const char *name;
    uint32_t formatFlag;
    PixelField fields[3]; // red, green, blue

    // The pixel of these field levels.
    constexpr uint16_t Pixel(unsigned red, unsigned green, unsigned blue) const {
        return static_cast<uint16_t>(red << fields[0].shift | green << fields[1].shift |
                                     blue << fields[2].shift);
    }
};

// The first is the default.
inline constexpr PixelLayout kPixelLayouts[] = {
    {"565", FILTER_FORMAT_565, {{5, 11}, {6, 5}, {5, 0}}},
    {"555", FILTER_FORMAT_555, {{5, 10}, {5, 5}, {5, 0}}},
};

// The entry of that name, or null.
inline const PixelLayout *FindPixelLayout(const char *name) {
    for (const PixelLayout &layout : kPixelLayouts)
        if (std::strcmp(layout.name, name) == 0) return &layout;
    return nullptr;
}
