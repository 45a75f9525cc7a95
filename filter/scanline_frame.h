// The frame loop shared by every host and every set of rows: it owns both
// pitches and the order of the rows, so any rows give the same frame.
#pragma once

#include <stddef.h>

// Draws `height` source lines of `width` pixels as 2 * height rows: for each
// line, `dimmed` draws the first row of the pair and `full` the second.  Line
// k starts k * srcPitch pixels after `src` (negative for a bottom-up frame);
// row r starts r * rowStep bytes after `dst`.  Rows are drawn top to bottom,
// so where rows overlap the later one wins.  Each row function is called as
// row(src, dst, width) once per row, so a rule it reads is read afresh for
// every row.
template <class Pixel, class DimmedRow, class FullRow>
inline void DrawScanlines(const Pixel *src, ptrdiff_t srcPitch, Pixel *dst, size_t rowStep,
                          int width, int height, DimmedRow dimmed, FullRow full) {
    unsigned char *row = reinterpret_cast<unsigned char *>(dst);
    for (int line = 0; line < height; ++line) {
        dimmed(src, reinterpret_cast<Pixel *>(row), width);
        row += rowStep;
        full(src, reinterpret_cast<Pixel *>(row), width);
        row += rowStep;
        src += srcPitch;
    }
}
