// Drawing a band: the frame loop with the rows for its dimming, for one pixel
// format, cached or streamed.  A translation unit built with other
// instruction flags (-mavx2, -mfpu=neon) includes this header and
// instantiates DrawBand<Format, Tag> with a tag type of its own, declared in
// an unnamed namespace, to draw the same scalar rows vectorised for its CPU
// feature.
//
// Why the tag: a template instantiated on a type of internal linkage has
// internal linkage itself, and so does everything instantiated on the
// lambdas inside it, down to the rows.  Each translation unit's code then
// stays its own.  Without the tag the instantiations would be inline
// functions of external linkage, compiled differently in each unit, and the
// linker would keep any one copy for every caller: an ODR violation, and
// AVX2 code run on a CPU without it.  So everything the rows draw with is
// written here as a lambda, not taken from an inline function elsewhere.
#pragma once

#include <stddef.h>

#include "band.h"
#include "pixel_formats.h"
#include "row_common.h"
#include "scanline_frame.h"
#include "streaming.h"

namespace band_drawing {

// The cached rows: the scalar rows, each pixel's rule a lambda of this
// instantiation, which the compiler vectorises for the unit's flags.
template <class Format, class Tag> struct CachedRows {
    using Pixel = typename Format::Pixel;
    static void Copy(const Pixel *s, Pixel *d, int w) {
        scalar_rows::DrawRow(s, d, w, [](Pixel p) { return p; });
    }
    static void Half(const Pixel *s, Pixel *d, int w, Pixel mask) {
        scalar_rows::DrawRow(s, d, w, [mask](Pixel p) { return Pixel((p >> 1) & mask); });
    }
    static void Dim(const Pixel *s, Pixel *d, int w, Pixel half, Pixel quarter) {
        scalar_rows::DrawRow(
            s, d, w, [=](Pixel p) { return Pixel(((p >> 1) & half) + ((p >> 2) & quarter)); });
    }
};

// Every row is wrapped in a lambda here, even where a function would do, so
// that no instantiation of the frame loop is made of external types alone.
template <class Tag, class Format, class Rows> void DrawWith(const Band &b) {
    using Pixel = typename Format::Pixel;
    const auto *src = reinterpret_cast<const Pixel *>(b.src);
    auto *dst = reinterpret_cast<Pixel *>(b.dst);
    const auto srcPitch = static_cast<ptrdiff_t>(b.srcStride / sizeof(Pixel));
    const int width = static_cast<int>(b.width);
    const int lines = static_cast<int>(b.lines);
    const auto copy = [](const Pixel *s, Pixel *d, int w) { Rows::Copy(s, d, w); };
    const auto draw = [&](auto dimmedRow) {
        DrawScanlines(src, srcPitch, dst, b.dstStride, width, lines, dimmedRow, copy);
    };
    switch (b.dimming) {
    case Dimming::None:
        return draw(copy);
    case Dimming::Half:
        return draw([](const Pixel *s, Pixel *d, int w) { Rows::Half(s, d, w, Format::kHalf); });
    case Dimming::Black:
        return draw([](const Pixel *s, Pixel *d, int w) { Rows::Half(s, d, w, 0); });
    case Dimming::Quarter:
        return draw(
            [](const Pixel *s, Pixel *d, int w) { Rows::Dim(s, d, w, 0, Format::kQuarter); });
    case Dimming::ThreeQuarters:
        return draw([](const Pixel *s, Pixel *d, int w) {
            Rows::Dim(s, d, w, Format::kHalf, Format::kQuarter);
        });
    }
}

} // namespace band_drawing

// Draws one band in `Format` (Rgb565 or Xrgb8888).  Frames past the caches
// stream with the SSE2 rows, which any x86 CPU has; each thread orders its
// own streamed stores.
template <class Format, class Tag> void DrawBand(const Band &band) {
#ifdef HAS_SSE2_ROWS
    if (band.streams) {
        band_drawing::DrawWith<Tag, Format, typename Format::Streamed>(band);
        FinishStreaming();
        return;
    }
#endif
    band_drawing::DrawWith<Tag, Format, band_drawing::CachedRows<Format, Tag>>(band);
}
