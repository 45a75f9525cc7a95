// Rows for blocks of N x N output pixels, one block a source pixel, where
// some of a block's columns may be dimmed: 2x, 3x and 4x, with horizontal or
// vertical lines.  BlockRow defines the result; WideRow and SplitRow draw the
// same bytes in loops the compiler vectorises (see README.md, "Speed").
// Inline templates on the pixel's rule, as the rows in row_common.h.
#pragma once

namespace scalar_rows {

// Each source pixel p as N pixels: the first `dimmedColumns` dim(p), the
// others p.
template <int N, class Pixel, class Dim>
inline void BlockRow(const Pixel *src, Pixel *dst, int width, int dimmedColumns, Dim dim) {
    for (int x = 0; x < width; ++x)
        for (int k = 0; k < N; ++k)
            dst[N * x + k] = k < dimmedColumns ? dim(src[x]) : src[x];
}

// Each source pixel as N copies of draw(p): a row of horizontal lines.  With
// N = 3 the compiler vectorises the loop only when it sees four pixels' 12
// stores at once.
template <int N, class Pixel, class Draw>
inline void WideRow(const Pixel *src, Pixel *dst, int width, Draw draw) {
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

// Each source pixel p as N / 2 copies of dim(p), then p for the rest of the
// block: a row of vertical lines.
template <int N, class Pixel, class Dim>
inline void SplitRow(const Pixel *src, Pixel *dst, int width, Dim dim) {
    for (int x = 0; x < width; ++x) {
        const Pixel p = src[x], d = dim(p);
        for (int k = 0; k < N / 2; ++k)
            dst[N * x + k] = d;
        for (int k = N / 2; k < N; ++k)
            dst[N * x + k] = p;
    }
}

} // namespace scalar_rows
