// Drawing a band: the frame loop with the rows for its look, for one pixel
// format, cached or streamed.  A translation unit built with other
// instruction flags (-mavx2, -mfpu=neon) includes this header and
// instantiates DrawBand<Format, Tag> with a tag type of its own, declared in
// an unnamed namespace, to draw the same scalar rows vectorised for its CPU
// feature.  The tag also names the block rows written by hand that its unit
// draws with (block_row_set.h): Tag::kRows is the set, or nullptr where the
// scalar rows draw every look.
//
// Why the tag: a template instantiated on a type of internal linkage has
// internal linkage itself, and so does everything instantiated on the
// lambdas inside it, down to the rows.  Each translation unit's code then
// stays its own.  Without the tag the instantiations would be inline
// functions of external linkage, compiled differently in each unit, and the
// linker would keep any one copy for every caller: an ODR violation, and
// AVX2 code run on a CPU without it.  So every row and every pixel rule here
// is a lambda of the instantiation, not a function taken from elsewhere.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "band.h"
#include "block_row_set.h"
#include "block_rows.h"
#include "pixel_formats.h"
#include "pixel_line.h"
#include "scanline_frame.h"
#include "streaming.h"

namespace band_drawing {

// Source line k of a band starts k * srcStride bytes after its first, at
// any byte: the rows take each line as its first byte, and the block rows
// read it as a PixelLine of this unit's own.
template <class Tag, class Format, class DimmedRow, class FullRow>
void DrawLines(const Band &b, DimmedRow dimmedRow, FullRow fullRow) {
    using Pixel = typename Format::Pixel;
    DrawRows(b.src, static_cast<ptrdiff_t>(b.srcStride), reinterpret_cast<Pixel *>(b.dst),
             b.dstStride, static_cast<int>(b.width), b.firstRow, b.rows, b.pattern, dimmedRow,
             fullRow);
}

// The hand-written row for blocks of N of the tag's set for the band's look
// and rule, or nullptr where the scalar rows draw it.  At 2x with
// horizontal lines, a row for frames whose lines each show two rows, or one
// for paired frames, whose lines show one.
// On the tag, as everything here (see above).
template <class Tag, class Format, int N>
typename BlockRowSet<typename Format::Pixel>::Row SetRow(const BlockRowSets *sets, const Look &look,
                                                         const RowPattern &pattern) {
    if (sets == nullptr) return nullptr;
    const auto &rows = Format::RowsOf(*sets);
    if constexpr (N == 2) {
        if (look.hybrid) return look.vertical ? rows.hybridTwiceSplit : rows.hybridTwice;
        if (look.vertical) return rows.twiceSplit;
        // Black rows are the compiler's fill, which only some sets' rows beat.
        if (look.eighths == 0) return pattern.rowsPerLine == N ? rows.twiceBlack : nullptr;
        return pattern.rowsPerLine == N ? rows.twice : rows.twiceApart;
    }
    if constexpr (N == 3) return look.vertical ? rows.tripleSplit[look.dimmed - 1] : rows.triple;
    return look.vertical ? rows.quadSplit[look.dimmed - 1] : rows.quad;
}

// Draws the band by `fast`, a hand-written row of the tag's set, each
// line's rows together, cached or through the streaming buffer.
template <class Tag, class Format, int N, bool Streams>
void DrawSetRows(const Band &b, typename BlockRowSet<typename Format::Pixel>::Row fast,
                 DimRule<typename Format::Pixel> rule) {
    using Pixel = typename Format::Pixel;
    const auto line = [fast, rule](const unsigned char *s, Pixel *d, int w, LineRows rows) {
        using Line = PixelLine<Pixel, Tag>;
        if constexpr (Streams)
            return StreamLineThrough<N>(Line{s}, d, w, rows,
                                        [fast, rule](Line p, Pixel *out, int n, LineRows r) {
                                            fast(p.bytes, out, n, r, rule);
                                        });
        fast(s, d, w, rows, rule);
    };
    DrawLineRuns(b.src, static_cast<ptrdiff_t>(b.srcStride), reinterpret_cast<Pixel *>(b.dst),
                 b.dstStride, size_t(N) * b.width * sizeof(Pixel), static_cast<int>(b.width),
                 b.firstRow, b.rows, b.pattern, line);
}

// Draws the band with `dim`, the dimmed pixel's rule, which is `rule` as
// data, in blocks of N, cached or streamed: by the tag's hand-written row
// where it has one for the look, else by the scalar rows.
template <class Tag, class Format, int N, bool Streams, class Dim>
void DrawBlocks(const Band &b, Dim dim, DimRule<typename Format::Pixel> rule) {
    using Pixel = typename Format::Pixel;
    using Line = PixelLine<Pixel, Tag>;
    // A row of either kind, cached or through the streaming buffer.
    const auto rowOf = [](auto cachedRow) {
        return [cachedRow](const unsigned char *s, Pixel *d, int w) {
            if constexpr (Streams) return StreamThrough<N>(Line{s}, d, w, cachedRow);
            cachedRow(Line{s}, d, w);
        };
    };
    const auto copy = [](Pixel p) { return p; };
    if (const auto fast = SetRow<Tag, Format, N>(Tag::kRows, b.look, b.pattern))
        return DrawSetRows<Tag, Format, N, Streams>(b, fast, rule);
    if (b.look.vertical) {
        const int columns = b.look.dimmed;
        const auto row = rowOf([dim, columns](Line s, Pixel *d, int w) {
            scalar_rows::SplitRow<N>(s, d, w, columns, dim);
        });
        return DrawLines<Tag, Format>(b, row, row);
    }
    DrawLines<Tag, Format>(
        b, rowOf([dim](Line s, Pixel *d, int w) { scalar_rows::WideRow<N>(s, d, w, dim); }),
        rowOf([copy](Line s, Pixel *d, int w) { scalar_rows::WideRow<N>(s, d, w, copy); }));
}

// The scalar rows, with the band's rule as a lambda for them and as data for
// the hand-written rows a set may have for the look.  Each brightness is a
// lambda of its own, of its terms alone as constants: with the masks as data
// the compiler's 2x rows drew 62.5 at 1.75 times the instructions of 50 on
// arm64.  Hybrid lines come here only without a set.
template <class Tag, class Format, int N, bool Streams>
void DrawScalar(const Band &b, DimRule<typename Format::Pixel> rule) {
    using Pixel = typename Format::Pixel;
    constexpr Pixel kHalf = Format::kHalf, kQuarter = Format::kQuarter, kEighth = Format::kEighth;
    if constexpr (Tag::kRows == nullptr) {
        if (b.look.hybrid)
            return DrawBlocks<Tag, Format, N, Streams>(
                b, [rule](Pixel p) { return rule(p); }, rule);
    }
    WithConstant<0, 8>(b.look.eighths, [&](auto eighths) {
        constexpr int e = eighths();
        DrawBlocks<Tag, Format, N, Streams>(
            b,
            [](Pixel p) {
                if constexpr (e == 8) return p;
                return Pixel((e & 4 ? (p >> 1) & kHalf : 0) + (e & 2 ? (p >> 2) & kQuarter : 0) +
                             (e & 1 ? (p >> 3) & kEighth : 0));
            },
            rule);
    });
}

// Draws the band by its look's rule.  Every set has every 3x and 4x row and
// the hybrid ones (block_row_set.h), so those looks are drawn by the set
// alone: no scalar rows are built for them beside it.
template <class Tag, class Format, int N, bool Streams> void DrawDimmed(const Band &b) {
    const DimRule<typename Format::Pixel> rule = RuleOf<Format>(b.look);
    if constexpr (Tag::kRows == nullptr) {
        DrawScalar<Tag, Format, N, Streams>(b, rule);
    } else if constexpr (N > 2) {
        DrawSetRows<Tag, Format, N, Streams>(
            b, SetRow<Tag, Format, N>(Tag::kRows, b.look, b.pattern), rule);
    } else if (b.look.hybrid) {
        DrawSetRows<Tag, Format, N, Streams>(
            b, SetRow<Tag, Format, N>(Tag::kRows, b.look, b.pattern), rule);
    } else {
        DrawScalar<Tag, Format, N, Streams>(b, rule);
    }
}

template <class Tag, class Format, bool Streams> void DrawScaled(const Band &b) {
    switch (b.look.scale) {
    case 3:
        return DrawDimmed<Tag, Format, 3, Streams>(b);
    case 4:
        return DrawDimmed<Tag, Format, 4, Streams>(b);
    default:
        return DrawDimmed<Tag, Format, 2, Streams>(b);
    }
}

#ifdef HAS_SSE2_ROWS
// 2x horizontal lines past the caches: the SSE2 rows that stream directly,
// for whole quarters; the other rules through the streaming buffer.
template <class Tag, class Format> void DrawStreamed2x(const Band &b) {
    using Pixel = typename Format::Pixel;
    using Rows = typename Format::Streamed;
    const auto draw = [&](auto dimmedRow) {
        DrawLines<Tag, Format>(
            b, dimmedRow, [](const unsigned char *s, Pixel *d, int w) { Rows::Copy(s, d, w); });
    };
    if (b.look.hybrid) return DrawScaled<Tag, Format, true>(b);
    switch (b.look.eighths) {
    case 8:
        return draw([](const unsigned char *s, Pixel *d, int w) { Rows::Copy(s, d, w); });
    case 4:
        return draw(
            [](const unsigned char *s, Pixel *d, int w) { Rows::Half(s, d, w, Format::kHalf); });
    case 0:
        return draw([](const unsigned char *s, Pixel *d, int w) { Rows::Half(s, d, w, 0); });
    case 2:
        return draw([](const unsigned char *s, Pixel *d, int w) {
            Rows::Dim(s, d, w, 0, Format::kQuarter);
        });
    case 6:
        return draw([](const unsigned char *s, Pixel *d, int w) {
            Rows::Dim(s, d, w, Format::kHalf, Format::kQuarter);
        });
    default:
        return DrawScaled<Tag, Format, true>(b);
    }
}
#endif

} // namespace band_drawing

// Whether a band's output rows start off their pixels' alignment: an output
// pitch or buffer not of whole pixels, which RetroArch's own buffer never
// has.  The rows' own stores may fault there (ARM's paired stores of 32-bit
// pixels), so such bands go to the baseline's drawer, which draws them
// through the streaming pieces, which take any byte.
inline bool RowsOffPixels(const Band &band, size_t pixelBytes) {
    return (reinterpret_cast<uintptr_t>(band.dst) | band.dstStride) % pixelBytes != 0;
}

// Draws one band in `Format` (Rgb565 or Xrgb8888) with cached stores: what a
// translation unit built for a CPU feature instantiates.
template <class Format, class Tag> void DrawCachedBand(const Band &band) {
    band_drawing::DrawScaled<Tag, Format, false>(band);
}

// The baseline's drawer: draws one band, cached, or streamed where
// band.streams says so and the build has the SSE2 rows, which any x86 CPU
// has, or through the streaming pieces where its rows are off their pixels'
// alignment; each thread orders its own streamed stores.
template <class Format, class Tag> void DrawBand(const Band &band) {
    if (RowsOffPixels(band, sizeof(typename Format::Pixel))) {
        band_drawing::DrawScaled<Tag, Format, true>(band);
        return FinishStreaming();
    }
#ifdef HAS_SSE2_ROWS
    if (band.streams) {
        if (band.look.scale == 2 && !band.look.vertical)
            band_drawing::DrawStreamed2x<Tag, Format>(band);
        else
            band_drawing::DrawScaled<Tag, Format, true>(band);
        FinishStreaming();
        return;
    }
#endif
    DrawCachedBand<Format, Tag>(band);
}
