// Rows for blocks of N x N output pixels, one block a source pixel, where
// some of a block's columns may be dimmed: 2x, 3x and 4x, with horizontal or
// vertical lines.  BlockRow defines the result; WideRow and SplitRow draw the
// same bytes in loops the compiler vectorises (see README.md, "Speed").
// Inline templates on the pixel's rule, as the rows in row_common.h.  Each
// reads its source line as `src[x]` and `src + x`: through a pointer to the
// pixels or a PixelLine (pixel_line.h), whose lines start at any byte.
#pragma once

#include <stddef.h>

namespace scalar_rows {

// Each source pixel p as N pixels: the first `dimmedColumns` dim(p), the
// others p.
template <int N, class Line, class Pixel, class Dim>
inline void BlockRow(Line src, Pixel *dst, int width, int dimmedColumns, Dim dim) {
    for (int x = 0; x < width; ++x)
        for (int k = 0; k < N; ++k)
            dst[N * x + k] = k < dimmedColumns ? dim(src[x]) : src[x];
}

// Each source pixel as N copies of draw(p): a row of horizontal lines.  With
// N = 3 the compiler vectorises the loop only when it sees four pixels' 12
// stores at once.
template <int N, class Line, class Pixel, class Draw>
inline void WideRow(Line src, Pixel *dst, int width, Draw draw) {
    int x = 0;
    if constexpr (N == 3) {
        for (; x + 4 <= width; x += 4) {
            Pixel p[4];
            for (int i = 0; i < 4; ++i)
                p[i] = draw(src[x + i]);
            for (int i = 0; i < 4 * N; ++i)
                dst[N * x + i] = p[i / N];
        }
    }
    for (; x < width; ++x) {
        const Pixel p = draw(src[x]);
        for (int k = 0; k < N; ++k)
            dst[N * x + k] = p;
    }
}

// All ones on the first `Columns` of every three pixels, none on the others.
template <class Pixel, size_t Count, int Columns> struct FirstOfThree {
    Pixel mask[Count];
    constexpr FirstOfThree() : mask() {
        for (size_t i = 0; i < Count; ++i)
            mask[i] = int(i % 3) < Columns ? Pixel(~Pixel(0)) : Pixel(0);
    }
};

// Each source pixel p as `columns` copies of dim(p), then p for the rest of
// the block: a row of vertical lines.  The compiler vectorises the plain
// loop for N = 2 only, so the others are drawn a piece at a time in loops it
// does vectorise: N = 3 as the 3x row of full pixels, then the first pixels
// of each block dimmed through a mask, while the piece is in the L1 cache;
// N = 4 with two dimmed columns as the 2x row into a buffer, then each of
// its pixels twice.
template <int N, class Line, class Pixel, class Dim>
inline void SplitRow(Line src, Pixel *dst, int width, int columns, Dim dim) {
    if constexpr (N == 3) {
        constexpr int kPiece = 256;
        static constexpr FirstOfThree<Pixel, 3 * kPiece, 1> kOne{};
        static constexpr FirstOfThree<Pixel, 3 * kPiece, 2> kTwo{};
        const Pixel *first = columns == 1 ? kOne.mask : kTwo.mask;
        for (int x = 0; x < width; x += kPiece) {
            const int n = width - x < kPiece ? width - x : kPiece;
            Pixel *out = dst + 3 * x;
            WideRow<3>(src + x, out, n, [](Pixel p) { return p; });
            for (int i = 0; i < 3 * n; ++i) {
                const Pixel p = out[i];
                out[i] = Pixel((dim(p) & first[i]) | (p & ~first[i]));
            }
        }
        return;
    } else if constexpr (N == 4) {
        if (columns == 2) {
            constexpr int kPiece = 256;
            Pixel piece[2 * kPiece];
            for (int x = 0; x < width; x += kPiece) {
                const int n = width - x < kPiece ? width - x : kPiece;
                SplitRow<2>(src + x, piece, n, 1, dim);
                WideRow<2>(piece, dst + 4 * x, 2 * n, [](Pixel p) { return p; });
            }
            return;
        }
    }
    // At 2x the one dimmed column as a constant, so that the loop vectorises.
    const int dimmed = N == 2 ? 1 : columns;
    for (int x = 0; x < width; ++x) {
        const Pixel p = src[x], d = dim(p);
        for (int k = 0; k < N; ++k)
            dst[N * x + k] = k < dimmed ? d : p;
    }
}

} // namespace scalar_rows
