// A frame of the RetroArch filter's block looks drawn in the shared frame
// loop, at its default brightness: by the scalar rows a row at a time, or by
// a hand-written set's row for the look, a line's rows at a time (the
// scalar rows where it has none).  In an unnamed
// namespace, so that block_frames_avx2.cpp, built with -mavx2, instantiates
// copies of its own.
#pragma once

#include <benchmark/benchmark.h>
#include <stddef.h>
#include <stdint.h>

#include "block_row_set.h"
#include "block_rows.h"
#include "scanline_frame.h"

struct BlockFrame {
    const unsigned char *src;
    unsigned char *dst;
    int width, rows; // source pixels, output rows
    size_t rowBytes;
};

// The scalar rows, compiled with -mavx2: the AVX2 drawer's rows before the
// hand-written ones.  Call it only where the CPU has AVX2.
void DrawScalarBlocksAvx2(const BlockFrame &f, int scale, bool vertical, bool is565);

namespace {

template <int N, class Pixel> void DrawBlocks(const BlockFrame &f, bool vertical, Pixel half) {
    const auto dim = [half](Pixel p) { return Pixel((p >> 1) & half); };
    const auto copy = [](Pixel p) { return p; };
    const auto *src = reinterpret_cast<const Pixel *>(f.src);
    auto *dst = reinterpret_cast<Pixel *>(f.dst);
    if (vertical) {
        const auto row = [dim](const Pixel *s, Pixel *d, int n) {
            scalar_rows::SplitRow<N>(s, d, n, N / 2, dim);
        };
        DrawRows(src, ptrdiff_t(f.width), dst, f.rowBytes, f.width, 0, f.rows, RowPattern{N, N, 0},
                 row, row);
    } else {
        DrawRows(
            src, ptrdiff_t(f.width), dst, f.rowBytes, f.width, 0, f.rows, RowPattern{N, N, N / 2},
            [dim](const Pixel *s, Pixel *d, int n) { scalar_rows::WideRow<N>(s, d, n, dim); },
            [copy](const Pixel *s, Pixel *d, int n) { scalar_rows::WideRow<N>(s, d, n, copy); });
    }
    benchmark::ClobberMemory();
}

template <int N, class Pixel>
void DrawBlocks(const BlockFrame &f, bool vertical, Pixel half, const BlockRowSet<Pixel> &set) {
    using Row = typename BlockRowSet<Pixel>::Row;
    const Row fast = N == 2   ? (vertical ? set.twiceSplit : nullptr)
                     : N == 3 ? (vertical ? set.tripleSplit[0] : set.triple)
                              : (vertical ? set.quadSplit[1] : set.quad);
    if (fast == nullptr) return DrawBlocks<N>(f, vertical, half);
    const DimRule<Pixel> dim{0, half, 0, 0, false};
    const RowPattern pattern{N, N, vertical ? 0 : N / 2};
    DrawLineRuns(f.src, ptrdiff_t(f.width * ptrdiff_t(sizeof(Pixel))),
                 reinterpret_cast<Pixel *>(f.dst), f.rowBytes, f.rowBytes, f.width, 0, f.rows,
                 pattern, [fast, dim](const unsigned char *s, Pixel *d, int n, LineRows rows) {
                     fast(s, d, n, rows, dim);
                 });
    benchmark::ClobberMemory();
}

// The look at scale 2, 3 or 4, by the scalar rows or by `set...`.
template <class Pixel, class... Set>
void DrawBlockLook(const BlockFrame &f, int scale, bool vertical, Pixel half, Set... set) {
    switch (scale) {
    case 3:
        return DrawBlocks<3>(f, vertical, half, set...);
    case 4:
        return DrawBlocks<4>(f, vertical, half, set...);
    default:
        return DrawBlocks<2>(f, vertical, half, set...);
    }
}

} // namespace
