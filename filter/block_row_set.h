// Rows written by hand for the block looks the compiler leaves short of the
// store limit: 3x and 4x blocks, and vertical 2x ones (the 2x rows with
// horizontal lines are the compiler's: row_common.h).
// Each draws all the output rows of one source line that show it alike in
// one pass (LineRows, scanline_frame.h), putting each vector's blocks
// together once and storing them to every row.
// Each CPU feature's rows sit in a file of their own built with its flags
// (block_rows_sse2.cpp, block_rows_ssse3.cpp, block_rows_avx2.cpp,
// block_rows_neon.cpp), whose one external symbol is its set; the band
// drawing picks a set with its drawer.
// Each row matches scalar_rows::BlockRow (block_rows.h) byte for byte in
// every row it draws, and reads its source line from any byte.
#pragma once

#include <stdint.h>
#include <string.h>

#include <type_traits>

#include "dim_rule.h"
#include "scanline_frame.h"

// The rows of one pixel size; a look a set leaves null is drawn by the
// scalar rows built for the set's drawer, where they are as fast.  Each
// draws `width` source pixels from the line starting at byte `src` into the
// line's rows `rows`, the first at `dst`.  With horizontal lines a dimmed
// row is rule(p) in every column and the others p; with vertical lines every
// row is alike, rule(p) in the first d columns of each block and p in the
// others, a row of its own for each d.  The compiler's 2x rows draw the
// rules of masks as fast as any, but the hybrid rule a pixel at a time: the
// hybrid rows are for it.  Every set has every 3x, 4x and hybrid row, which
// its drawer then draws without scalar rows beside them.
template <class Pixel> struct BlockRowSet {
    using Row = void (*)(const unsigned char *src, Pixel *dst, int width, LineRows rows,
                         DimRule<Pixel> rule);
    Row hybridTwice;      // 2x, hybrid lines: rows of rule(p) twice, and of p twice
    Row hybridTwiceSplit; // 2x vertical, hybrid lines: rule(p), p
    Row twiceSplit;       // 2x vertical: rule(p), p
    Row triple;           // 3x: rows of rule(p) three times, and of p three times
    Row tripleSplit[2];   // 3x vertical, d = 1, 2: rule(p), p, p and rule(p), rule(p), p
    Row quad;             // 4x: rows of rule(p) four times, and of p four times
    Row quadSplit[3];     // 4x vertical, d = 1, 2, 3
    // 2x: rows of rule(p) twice, and of p twice, where the compiler's rows
    // are slower; null where they are not.  For lines of two rows, and for
    // paired frames' lines of one row, which gain less from a row of a line's
    // rows together.
    Row twice = nullptr, twiceApart = nullptr;
    // 2x at brightness 0, rows of black twice and of p twice, where the
    // compiler's fill and rows are slower; null where they are not.
    Row twiceBlack = nullptr;
};

struct BlockRowSets {
    BlockRowSet<uint16_t> rgb565;
    BlockRowSet<uint32_t> xrgb8888;
};

#if defined(__SSE2__) && !defined(SCANLINE50_SCALAR_ONLY)
#define HAS_SSE2_BLOCK_ROWS 1
extern const BlockRowSets kBlockRowsSse2; // block_rows_sse2.cpp
#endif
#if (defined(__x86_64__) || defined(__i386__)) && !defined(SCANLINE50_SCALAR_ONLY)
// Only for a CPU with the feature: never the baseline's.
extern const BlockRowSets kBlockRowsAvx2;  // block_rows_avx2.cpp
extern const BlockRowSets kBlockRowsSsse3; // block_rows_ssse3.cpp
#endif
#if defined(__aarch64__) || defined(__arm__)
// The baseline's on aarch64; on 32-bit ARM only for a CPU with NEON.
extern const BlockRowSets kBlockRowsNeon; // block_rows_neon.cpp
#endif
#if defined(__arm__)
// The baseline's on 32-bit ARM, which promises no NEON.
extern const BlockRowSets kBlockRowsWords; // block_rows_words.cpp
#endif

// The set the baseline of this build draws with, or none.
#if defined(HAS_SSE2_BLOCK_ROWS)
inline constexpr const BlockRowSets *kBaselineBlockRows = &kBlockRowsSse2;
#elif defined(__aarch64__)
inline constexpr const BlockRowSets *kBaselineBlockRows = &kBlockRowsNeon;
#elif defined(__arm__)
inline constexpr const BlockRowSets *kBaselineBlockRows = &kBlockRowsWords;
#else
inline constexpr const BlockRowSets *kBaselineBlockRows = nullptr;
#endif

namespace {

// A line's rows that make a whole block of a look, its counts as constants,
// so that the loops over the rows unroll: a row's vector loop that stores
// to a number of rows known only when it runs took 1.3 times as long.
template <int Dimmed, int Count> struct WholeBlock {
    size_t step;
    static constexpr int dimmed = Dimmed, count = Count;
};

// Calls draw(value) with `value`, one of From to To, as a constant.
template <int From, int To, class Draw> void WithConstant(int value, Draw draw) {
    if constexpr (From < To)
        if (value != From) return WithConstant<From + 1, To>(value, draw);
    draw(std::integral_constant<int, From>());
}

// Calls draw(rows) with a line's rows of blocks of N: as a WholeBlock where
// they are all of a line's rows in a look (N rows, with horizontal lines the
// first 1 to N - 1 of them dimmed; in paired tall frames N / 2 rows, the
// first 0 to N / 2 dimmed), else as they are.  Vertical lines are `Columns`
// dimmed columns; horizontal ones have none.
template <int N, int Columns, class Draw> void WithRows(LineRows rows, Draw draw) {
    if constexpr (Columns > 0) {
        if (rows.count == N) return draw(WholeBlock<0, N>{rows.step});
    } else {
        if (rows.count == N && rows.dimmed > 0 && rows.dimmed < N)
            return WithConstant<1, N - 1>(rows.dimmed,
                                          [&](auto d) { draw(WholeBlock<d(), N>{rows.step}); });
        if constexpr (N % 2 == 0) {
            if (rows.count == N / 2)
                return WithConstant<0, N / 2>(
                    rows.dimmed, [&](auto d) { draw(WholeBlock<d(), N / 2>{rows.step}); });
        }
    }
    draw(rows);
}

// The last pixels of a line's rows, one at a time, as BlockRow draws them:
// with vertical lines rule(p) in the first `Columns` columns of each block,
// else in every column of the dimmed rows.  In an unnamed namespace, as the
// rows that call it: each file built with its own flags keeps its own copy.
template <int N, int Columns, class Pixel>
void DrawLineTail(const unsigned char *src, Pixel *dst, int from, int width, LineRows rows,
                  DimRule<Pixel> rule) {
    for (int x = from; x < width; ++x) {
        Pixel p;
        memcpy(&p, src + size_t(x) * sizeof(Pixel), sizeof p);
        const Pixel d = rule(p);
        auto *row = reinterpret_cast<unsigned char *>(dst + N * x);
        for (int r = 0; r < rows.count; ++r, row += rows.step) {
            Pixel block[size_t(N)];
            for (int k = 0; k < N; ++k)
                block[k] = (Columns > 0 ? k < Columns : r < rows.dimmed) ? d : p;
            memcpy(row, block, sizeof block);
        }
    }
}

// Draws a line's rows a vector of source bytes at a time, for the sets whose
// blocks come out as whole vectors in the order they are stored (SSE2,
// SSSE3, AVX2): `Isa` gives the vector (Isa::Vector), its unaligned store
// (Isa::Store), a rule's arithmetic on it (Isa::Rule<Pixel, Shape>) and the
// rule that keeps it (Isa::Unchanged).
// blocks(in, rule, out) puts the N output vectors of the source bytes at
// `in` into out[], with the rule's pixels in the first `Columns` columns of
// each block for vertical lines; for horizontal lines all of them through
// the rule given, which is the pixel unchanged for the full rows.  Their
// dimmed rows take the rule of each output vector, or with hybrid lines,
// whose rule costs more than the blocks, the blocks of the rule's pixels.
// Then the last pixels one at a time.
template <class Isa, int N, int Columns, class Pixel, class Blocks>
void DrawVectorLine(const unsigned char *src, Pixel *dst, int width, LineRows rows,
                    DimRule<Pixel> rule, Blocks blocks) {
    using Vector = typename Isa::Vector;
    constexpr int kBytes = sizeof(Vector), kLanes = kBytes / int(sizeof(Pixel));
    WithShape(rule, [&](auto shape) {
        WithRows<N, Columns>(rows, [&](auto run) {
            constexpr RuleShape kShape = decltype(shape)::value;
            const typename Isa::template Rule<Pixel, kShape> vectorRule(rule);

            const unsigned char *in = src;
            auto *out = reinterpret_cast<unsigned char *>(dst);
            for (int n = width / kLanes; n > 0; --n, in += kBytes, out += kBytes * N) {
                Vector v[size_t(N)];
                if constexpr (Columns == 0)
                    blocks(in, typename Isa::Unchanged(), v);
                else
                    blocks(in, vectorRule, v);
                unsigned char *row = out;
                int r = 0;
                if constexpr (Columns == 0) {
                    if (run.dimmed > 0) {
                        Vector d[size_t(N)];
                        if constexpr (kShape == RuleShape::Hybrid)
                            blocks(in, vectorRule, d);
                        else
                            for (int k = 0; k < N; ++k)
                                d[k] = vectorRule(v[k]);
                        for (; r < run.dimmed; ++r, row += run.step)
                            for (int k = 0; k < N; ++k)
                                Isa::Store(row + kBytes * k, d[k]);
                    }
                }
                for (; r < run.count; ++r, row += run.step)
                    for (int k = 0; k < N; ++k)
                        Isa::Store(row + kBytes * k, v[k]);
            }
        });
    });
    DrawLineTail<N, Columns>(src, dst, width - width % kLanes, width, rows, rule);
}

} // namespace
