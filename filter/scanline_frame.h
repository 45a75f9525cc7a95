// The frame loop shared by every host and every set of rows: it owns both
// pitches and the order of the rows, so any rows give the same frame.
#pragma once

#include <stddef.h>

// Which source line each output row shows and which rows are dimmed: output
// row y, counted from the frame's top, shows source line y / rowsPerLine and
// is dimmed when y % period < dimmedRows.
struct RowPattern {
    int rowsPerLine, period, dimmedRows;
};

// Draws `rows` output rows from `firstRow` on by `pattern`: `dimmed` draws
// the dimmed ones and `full` the others.  `src` is the line row `firstRow`
// shows, `dst` that row; line k after it is src + k * srcPitch (negative for
// a bottom-up frame): pixels on for a pointer to pixels, bytes on for a
// pointer to bytes.  Row r after `dst` starts r * rowStep bytes after it.
// Rows are drawn top to bottom, so where rows overlap the later one wins.
// Each row function is called as row(line, dst, width) once per row, so a
// rule it reads is read afresh for every row.  Neither pointer is stepped
// past the last row and its line: a pitch beyond them may lie outside the
// buffers (before the first byte, for a bottom-up frame).
template <class Line, class Pixel, class DimmedRow, class FullRow>
inline void DrawRows(Line src, ptrdiff_t srcPitch, Pixel *dst, size_t rowStep, int width,
                     int firstRow, int rows, RowPattern pattern, DimmedRow dimmed, FullRow full) {
    unsigned char *row = reinterpret_cast<unsigned char *>(dst);
    int phase = firstRow % pattern.period, repeat = firstRow % pattern.rowsPerLine;
    for (int r = 0; r < rows; ++r) {
        if (phase < pattern.dimmedRows)
            dimmed(src, reinterpret_cast<Pixel *>(row), width);
        else
            full(src, reinterpret_cast<Pixel *>(row), width);
        if (r + 1 == rows) break;
        row += rowStep;
        if (++phase == pattern.period) phase = 0;
        if (++repeat == pattern.rowsPerLine) {
            repeat = 0;
            src += srcPitch;
        }
    }
}

// The output rows of one source line that a line drawer draws in one pass:
// `count` rows, each `step` bytes after the one before, the first `dimmed`
// of them dimmed.  Drawing a line's rows together takes the work of putting
// the blocks together once for all of them, where a row at a time repeats it.
struct LineRows {
    size_t step;
    int dimmed, count;
};

// DrawRows with the rows that show one source line drawn together:
// draw(line, dst, width, lineRows) for each run of rows from `firstRow` on
// that show the same line, its dimmed rows first (where a line's rows are
// full then dimmed, the dimmed ones are a run of their own).  Rows less than
// `rowBytes` apart overlap, and are drawn one at a time, top to bottom, so
// that the later one still wins.  As there, nothing is stepped past the end.
template <class Line, class Pixel, class DrawLine>
inline void DrawLineRuns(Line src, ptrdiff_t srcPitch, Pixel *dst, size_t rowStep, size_t rowBytes,
                         int width, int firstRow, int rows, RowPattern pattern, DrawLine draw) {
    unsigned char *row = reinterpret_cast<unsigned char *>(dst);
    int phase = firstRow % pattern.period, repeat = firstRow % pattern.rowsPerLine;
    const bool apart = rowStep >= rowBytes;
    for (int r = 0; r < rows;) {
        const int left =
            pattern.rowsPerLine - repeat < rows - r ? pattern.rowsPerLine - repeat : rows - r;
        LineRows run{rowStep, 0, 0};
        do {
            if (phase < pattern.dimmedRows) {
                if (run.dimmed < run.count) break;
                ++run.dimmed;
            }
            ++run.count;
            if (++phase == pattern.period) phase = 0;
        } while (apart && run.count < left);
        draw(src, reinterpret_cast<Pixel *>(row), width, run);
        r += run.count;
        if (r == rows) break;
        row += size_t(run.count) * rowStep;
        repeat += run.count;
        if (repeat == pattern.rowsPerLine) {
            repeat = 0;
            src += srcPitch;
        }
    }
}

// The 2x look: `height` source lines as 2 * height rows, `dimmed` drawing
// the first row of each pair and `full` the second.
template <class Line, class Pixel, class DimmedRow, class FullRow>
inline void DrawScanlines(Line src, ptrdiff_t srcPitch, Pixel *dst, size_t rowStep, int width,
                          int height, DimmedRow dimmed, FullRow full) {
    DrawRows(src, srcPitch, dst, rowStep, width, 0, 2 * height, RowPattern{2, 2, 1}, dimmed, full);
}
