// RetroArch's two pixel formats as the filter core draws them: the pixel
// word, the rows for it, and the masks that halve and quarter every field
// (each mask clears the bits that a shift moves into the field below).
#pragma once

#include <stdint.h>

#include "rows.h"

struct Rgb565 {
    using Pixel = uint16_t;
    static constexpr Pixel kHalf = 0x7BEF;
    static constexpr Pixel kQuarter = 0x39E7;
    static void Copy(const Pixel *src, Pixel *dst, int width) { CopyRow16(src, dst, width); }
    static void Half(const Pixel *src, Pixel *dst, int width, Pixel mask) {
        HalfRow16(src, dst, width, mask);
    }
    static void Dim(const Pixel *src, Pixel *dst, int width, Pixel half, Pixel quarter) {
        DimRow16(src, dst, width, half, quarter);
    }
};

// The unused top byte is halved like the others.
struct Xrgb8888 {
    using Pixel = uint32_t;
    static constexpr Pixel kHalf = 0x7F7F7F7F;
    static constexpr Pixel kQuarter = 0x3F3F3F3F;
    static void Copy(const Pixel *src, Pixel *dst, int width) { CopyRow32(src, dst, width); }
    static void Half(const Pixel *src, Pixel *dst, int width, Pixel mask) {
        HalfRow32(src, dst, width, mask);
    }
    static void Dim(const Pixel *src, Pixel *dst, int width, Pixel half, Pixel quarter) {
        DimRow32(src, dst, width, half, quarter);
    }
};
