// RetroArch's two pixel formats as the filter core draws them: the pixel
// word, the masks that halve, quarter and eighth every field (each mask
// clears the bits that a shift moves into the field below) and, where the build has
// them, the rows with streamed stores, which take the first byte of a source
// line that may start at any byte.  The cached rows are in band_drawing.h.
#pragma once

#include <stdint.h>

#include "band.h"
#include "block_row_set.h"
#include "pixel_line.h"
#include "rows.h"

struct Rgb565 {
    using Pixel = uint16_t;
    static constexpr Pixel kHalf = 0x7BEF;
    static constexpr Pixel kQuarter = 0x39E7;
    static constexpr Pixel kEighth = 0x18E3;
    static const BlockRowSet<Pixel> &RowsOf(const BlockRowSets &sets) { return sets.rgb565; }

#ifdef HAS_SSE2_ROWS
    struct Streamed {
        static void Copy(const unsigned char *src, Pixel *dst, int width) {
            CopyRow16_SSE2_StreamLine(PixelLine<Pixel>{src}, dst, width);
        }
        static void Half(const unsigned char *src, Pixel *dst, int width, Pixel mask) {
            HalfRow16_SSE2_StreamLine(PixelLine<Pixel>{src}, dst, width, mask);
        }
        static void Dim(const unsigned char *src, Pixel *dst, int width, Pixel half,
                        Pixel quarter) {
            DimRow16_SSE2_StreamLine(PixelLine<Pixel>{src}, dst, width, half, quarter);
        }
    };
#endif
};

// The unused top byte is halved like the others.
struct Xrgb8888 {
    using Pixel = uint32_t;
    static constexpr Pixel kHalf = 0x7F7F7F7F;
    static constexpr Pixel kQuarter = 0x3F3F3F3F;
    static constexpr Pixel kEighth = 0x1F1F1F1F;
    static const BlockRowSet<Pixel> &RowsOf(const BlockRowSets &sets) { return sets.xrgb8888; }

#ifdef HAS_SSE2_ROWS
    struct Streamed {
        static void Copy(const unsigned char *src, Pixel *dst, int width) {
            CopyRow32_SSE2_StreamLine(PixelLine<Pixel>{src}, dst, width);
        }
        static void Half(const unsigned char *src, Pixel *dst, int width, Pixel mask) {
            HalfRow32_SSE2_StreamLine(PixelLine<Pixel>{src}, dst, width, mask);
        }
        static void Dim(const unsigned char *src, Pixel *dst, int width, Pixel half,
                        Pixel quarter) {
            DimRow32_SSE2_StreamLine(PixelLine<Pixel>{src}, dst, width, half, quarter);
        }
    };
#endif
};

// The rule of a look's dimmed pixels in `Format` (filter/dim_rule.h): the
// brightness's binary digits in eighths pick the masks.
template <class Format> DimRule<typename Format::Pixel> RuleOf(const Look &look) {
    using Pixel = typename Format::Pixel;
    if (look.eighths == 8) return {Pixel(~Pixel(0)), 0, 0, 0, false};
    return {0, look.eighths & 4 ? Format::kHalf : Pixel(0),
            look.eighths & 2 ? Format::kQuarter : Pixel(0),
            look.eighths & 1 ? Format::kEighth : Pixel(0), look.hybrid};
}
