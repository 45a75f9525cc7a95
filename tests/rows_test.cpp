// The fast rows against the scalar rows that define them, byte for byte, on
// buffers that end at a no-access page so that the vector loads and stores
// cannot reach past a row unnoticed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#if defined(__arm__) && defined(__linux__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

#include "block_row_set.h"
#include "block_rows.h"
#include "guarded_buffer.h"
#include "rows.h"
#include "scanline_frame.h"
#include "streaming.h"

namespace {

// A row of either pixel size, with its rule's masks bound: draws `width`
// pixels from `src` to `dst`.
using AnyRow = std::function<void(const void *src, void *dst, int width)>;

struct RowPair {
    std::string name;
    size_t pixelBytes;
    AnyRow fast;
    AnyRow reference;
    int scale = 2; // output pixels a source pixel
    // The output rows drawn, each scale * width + gap pixels after the one
    // before; the gaps must keep what was there.
    int rows = 1, gap = 0;
};

template <class Pixel, class... Masks>
AnyRow Bind(void (*row)(const Pixel *, Pixel *, int, Masks...), Masks... masks) {
    return [=](const void *src, void *dst, int width) {
        row(static_cast<const Pixel *>(src), static_cast<Pixel *>(dst), width, masks...);
    };
}

// The block rows of scale N for one pixel size, each against BlockRow with
// the same rule, cached and (where built) streamed.
template <int N, class Pixel, class Dim> void AddBlockRows(std::vector<RowPair> &rows, Dim dim) {
    const auto as = [](auto row) -> AnyRow {
        return [row](const void *src, void *dst, int width) {
            row(static_cast<const Pixel *>(src), static_cast<Pixel *>(dst), width);
        };
    };
    const auto wide = [dim](const Pixel *s, Pixel *d, int w) {
        scalar_rows::WideRow<N>(s, d, w, dim);
    };
    const AnyRow allDimmed =
        as([dim](const Pixel *s, Pixel *d, int w) { scalar_rows::BlockRow<N>(s, d, w, N, dim); });
    const size_t px = sizeof(Pixel);
    rows.push_back({"WideRow", px, as(wide), allDimmed, N});
#ifdef HAS_SSE2_ROWS
    rows.push_back({"WideRow_Stream", px, as([wide](const Pixel *s, Pixel *d, int w) {
                        StreamThrough<N>(s, d, w, wide);
                    }),
                    allDimmed, N});
#endif
    for (int columns = 1; columns < N; ++columns) {
        const auto split = [dim, columns](const Pixel *s, Pixel *d, int w) {
            scalar_rows::SplitRow<N>(s, d, w, columns, dim);
        };
        const AnyRow dimmed = as([dim, columns](const Pixel *s, Pixel *d, int w) {
            scalar_rows::BlockRow<N>(s, d, w, columns, dim);
        });
        const std::string name = "SplitRow" + std::to_string(columns);
        rows.push_back({name, px, as(split), dimmed, N});
#ifdef HAS_SSE2_ROWS
        rows.push_back({name + "_Stream", px, as([split](const Pixel *s, Pixel *d, int w) {
                            StreamThrough<N>(s, d, w, split);
                        }),
                        dimmed, N});
#endif
    }
}

// Every scale with rules of both pixel sizes: one that moves bits within a
// field, and one of the dimming masks.
template <int N> void AddBlockRowsOfScale(std::vector<RowPair> &rows) {
    AddBlockRows<N, uint16_t>(rows, [](uint16_t p) { return uint16_t((p >> 1) & 0x7BEF); });
    AddBlockRows<N, uint16_t>(rows, [](uint16_t p) { return uint16_t(p ^ 0xA5C3); });
    AddBlockRows<N, uint32_t>(rows, [](uint32_t p) { return ((p >> 2) & 0x3F3F3F3F); });
    AddBlockRows<N, uint32_t>(rows, [](uint32_t p) { return p * 2654435761u; });
}

// Whether this CPU runs a set's code: the baseline's always, the others by
// the CPU's features, as the RetroArch filter is offered them.
bool Runs([[maybe_unused]] const BlockRowSets *set) {
#if defined(__x86_64__) || defined(__i386__)
#ifndef SCANLINE50_SCALAR_ONLY
    if (set == &kBlockRowsAvx2) return __builtin_cpu_supports("avx2");
    if (set == &kBlockRowsSsse3) return __builtin_cpu_supports("ssse3");
#endif
#elif defined(__arm__) && defined(__linux__)
    if (set == &kBlockRowsNeon) return (getauxval(AT_HWCAP) & HWCAP_NEON) != 0;
#endif
    return true;
}

// Every hand-written set this build has, by name.
std::vector<std::pair<const char *, const BlockRowSets *>> HandWrittenSets() {
    std::vector<std::pair<const char *, const BlockRowSets *>> sets;
#ifdef HAS_SSE2_BLOCK_ROWS
    sets.emplace_back("Sse2", &kBlockRowsSse2);
#endif
#if (defined(__x86_64__) || defined(__i386__)) && !defined(SCANLINE50_SCALAR_ONLY)
    sets.emplace_back("Ssse3", &kBlockRowsSsse3);
    sets.emplace_back("Avx2", &kBlockRowsAvx2);
#endif
#if defined(__aarch64__) || defined(__arm__)
    sets.emplace_back("Neon", &kBlockRowsNeon);
#endif
#if defined(__arm__)
    sets.emplace_back("Words", &kBlockRowsWords);
#endif
    return sets;
}

// Calls f with the scale n as a constant.
template <class F> void WithScale(int n, F f) {
    if (n == 2) return f(std::integral_constant<int, 2>());
    if (n == 3) return f(std::integral_constant<int, 3>());
    f(std::integral_constant<int, 4>());
}

// A hand-written row of one set against BlockRow with its rule, for rules of
// every shape a look gives and three that keep bits no layout would, so that
// a row which shifted, masked or added in the wrong lanes shows.  The row reads
// its source from `src` + 0 to 3 bytes, a line that starts at any byte, as
// libretro's pitches in bytes give; one dimmed row, and a line's rows at
// once, full, dimmed, or dimmed then full, with and without gaps between
// them, more than the streaming buffer holds among them; cached and (where
// built) streamed.  The offsets, streaming and runs of rows are tried with
// the last three rules, which keep the most bits apart.
template <class Pixel>
void AddHandWrittenRows(std::vector<RowPair> &rows, const std::string &set,
                        const BlockRowSet<Pixel> &rowSet) {
    struct Entry {
        const char *name;
        typename BlockRowSet<Pixel>::Row row;
        int scale;
        int columns; // vertical lines: every row alike, its first columns dimmed; else 0
    };
    const Entry entries[] = {{"HybridTwice", rowSet.hybridTwice, 2, 0},
                             {"HybridTwiceSplit", rowSet.hybridTwiceSplit, 2, 1},
                             {"TwiceSplit", rowSet.twiceSplit, 2, 1},
                             {"Triple", rowSet.triple, 3, 0},
                             {"TripleSplit1", rowSet.tripleSplit[0], 3, 1},
                             {"TripleSplit2", rowSet.tripleSplit[1], 3, 2},
                             {"Quad", rowSet.quad, 4, 0},
                             {"QuadSplit1", rowSet.quadSplit[0], 4, 1},
                             {"QuadSplit2", rowSet.quadSplit[1], 4, 2},
                             {"QuadSplit3", rowSet.quadSplit[2], 4, 3},
                             {"Twice", rowSet.twice, 2, 0},
                             {"TwiceApart", rowSet.twiceApart, 2, 0},
                             {"TwiceBlack", rowSet.twiceBlack, 2, 0}};
    const Pixel half = sizeof(Pixel) == 2 ? Pixel(0x7BEF) : Pixel(0x7F7F7F7F);
    const Pixel quarter = sizeof(Pixel) == 2 ? Pixel(0x39E7) : Pixel(0x3F3F3F3F);
    const Pixel eighth = sizeof(Pixel) == 2 ? Pixel(0x18E3) : Pixel(0x1F1F1F1F);
    const Pixel all = Pixel(~Pixel(0));
    // Every brightness's shape, the odd eighths, hybrid lines over three
    // strengths, and three rules of masks no layout would.
    const DimRule<Pixel> rules[] = {{all, 0, 0, 0, false},
                                    {0, half, 0, 0, false},
                                    {0, 0, 0, 0, false},
                                    {0, 0, quarter, 0, false},
                                    {0, half, quarter, 0, false},
                                    {0, 0, 0, eighth, false},
                                    {0, half, 0, eighth, false},
                                    {0, half, quarter, eighth, false},
                                    {0, 0, 0, 0, true},
                                    {0, half, 0, 0, true},
                                    {0, half, quarter, eighth, true},
                                    {Pixel(0xA5C3), Pixel(0x5A3C), 0, 0, false},
                                    {Pixel(0x0FF0), 0, all, 0, false},
                                    {0, Pixel(0x1234), Pixel(0x4321), all, false}};
    struct Run {
        int dimmed, count, gap;
    };
    const Run oneDimmedRow{1, 1, 0};
    const Run runs[] = {{0, 1, 0}, {1, 3, 0}, {2, 4, 3}, {0, 2, 1},
                        {4, 4, 0}, {5, 6, 2}, {3, 4, 1}, {1, 2, 0}};
    for (const Entry &e : entries) {
        // A row two entries share (a set's 2x vertical row for every rule) is tried once.
        if (e.row == nullptr ||
            std::any_of(entries, &e, [&e](const Entry &other) { return other.row == e.row; }))
            continue;
        for (size_t r = 0; r < std::size(rules); ++r)
            for (const size_t offset : {size_t(0), size_t(1), sizeof(Pixel) - 1})
                for (size_t k = 0; k <= std::size(runs); ++k) {
                    const DimRule<Pixel> rule = rules[r];
                    const bool everyWay = r + 3 >= std::size(rules);
                    if (offset != 0 && (!everyWay || (offset == 1 && sizeof(Pixel) == 2))) continue;
                    if (k > 0 && (!everyWay || offset != 0)) continue;
                    const Run run = k == 0 ? oneDimmedRow : runs[k - 1];

                    const auto row = e.row;
                    const int n = e.scale, dimmed = e.columns > 0 ? e.columns : n;
                    // Row r starts `step` pixels after row 0.  Each test's
                    // buffer is as long as the row reads, so the offset
                    // shortens the pixels it may read by one.
                    const auto step = [n, run](int w) { return size_t(n * w + run.gap); };
                    const auto fast = [row, rule, offset, run, step](const void *src, void *dst,
                                                                     int w) {
                        row(static_cast<const unsigned char *>(src) + offset,
                            static_cast<Pixel *>(dst), w - (offset != 0),
                            LineRows{sizeof(Pixel) * step(w), run.dimmed, run.count}, rule);
                    };
                    const bool split = e.columns > 0;
                    const auto reference = [n, dimmed, split, rule, offset, run,
                                            step](const void *src, void *dst, int w) {
                        const PixelLine<Pixel> line{static_cast<const unsigned char *>(src) +
                                                    offset};
                        const int width = w - (offset != 0);
                        for (int i = 0; i < run.count; ++i) {
                            Pixel *out = static_cast<Pixel *>(dst) + size_t(i) * step(w);
                            const int columns = split || i < run.dimmed ? dimmed : 0;
                            WithScale(n, [&](auto scale) {
                                scalar_rows::BlockRow<scale()>(line, out, width, columns, rule);
                            });
                        }
                    };
                    std::string name = set + e.name + std::to_string(8 * sizeof(Pixel)) + "_at" +
                                       std::to_string(offset);
                    if (k > 0)
                        name += "_rows" + std::to_string(run.dimmed) + "of" +
                                std::to_string(run.count) + "_gap" + std::to_string(run.gap);
                    rows.push_back({name, sizeof(Pixel), fast, reference, n, run.count, run.gap});
#ifdef HAS_SSE2_ROWS
                    if (!everyWay) continue;
                    const auto streamed = [row, rule, offset, n, run, step](const void *src,
                                                                            void *dst, int w) {
                        const auto draw = [row, rule](PixelLine<Pixel> s, Pixel *d, int width,
                                                      LineRows r) {
                            row(s.bytes, d, width, r, rule);
                        };
                        const PixelLine<Pixel> s{static_cast<const unsigned char *>(src) + offset};
                        const int width = w - (offset != 0);
                        const LineRows lineRows{sizeof(Pixel) * step(w), run.dimmed, run.count};
                        WithScale(n, [&](auto scale) {
                            StreamLineThrough<scale()>(s, static_cast<Pixel *>(dst), width,
                                                       lineRows, draw);
                        });
                    };
                    rows.push_back({name + "_Stream", sizeof(Pixel), streamed, reference, n,
                                    run.count, run.gap});
#endif
                }
    }
}

std::vector<RowPair> AllRows() {
    std::vector<RowPair> rows;
    for (const auto &[name, set] : HandWrittenSets()) {
        if (!Runs(set)) continue;
        AddHandWrittenRows<uint16_t>(rows, name, set->rgb565);
        AddHandWrittenRows<uint32_t>(rows, name, set->xrgb8888);
    }
    AddBlockRowsOfScale<2>(rows);
    AddBlockRowsOfScale<3>(rows);
    AddBlockRowsOfScale<4>(rows);
#ifdef HAS_SSE2_ROWS
    // The masks the hosts use, none at all, and one that keeps bits no layout
    // would, so that a row which shifted or masked in the wrong lanes shows.
    const uint16_t masks16[] = {0, 0x3DEF, 0x7BEF, 0x39E7, 0xFFFF, 0xA5C3};
    for (const uint16_t m : masks16) {
        rows.push_back(
            {"CopyRow16_SSE2_Stream", 2, Bind(CopyRow16_SSE2_Stream), Bind(CopyRow16_C)});
        rows.push_back(
            {"HalfRow16_SSE2_Stream", 2, Bind(HalfRow16_SSE2_Stream, m), Bind(HalfRow16_C, m)});
        const uint16_t q = uint16_t(~m);
        rows.push_back(
            {"DimRow16_SSE2_Stream", 2, Bind(DimRow16_SSE2_Stream, m, q), Bind(DimRow16_C, m, q)});
    }
    const uint32_t masks32[] = {0, 0x7F7F7F7F, 0x3F3F3F3F, 0xFFFFFFFF, 0xA5C3F00F};
    for (const uint32_t m : masks32) {
        rows.push_back(
            {"CopyRow32_SSE2_Stream", 4, Bind(CopyRow32_SSE2_Stream), Bind(CopyRow32_C)});
        rows.push_back(
            {"HalfRow32_SSE2_Stream", 4, Bind(HalfRow32_SSE2_Stream, m), Bind(HalfRow32_C, m)});
        const uint32_t q = ~m;
        rows.push_back(
            {"DimRow32_SSE2_Stream", 4, Bind(DimRow32_SSE2_Stream, m, q), Bind(DimRow32_C, m, q)});
    }
#endif
    return rows;
}

std::vector<int> Widths() {
    std::vector<int> widths;
    for (int w = 0; w <= 40; ++w)
        widths.push_back(w);
    for (int w : {63, 64, 65, 255, 256, 257, 1021, 0xFFFF})
        widths.push_back(w);
    return widths;
}

void PrintTo(const RowPair &rows, std::ostream *out) { *out << rows.name; }

class FastRows : public testing::TestWithParam<RowPair> {};

TEST_P(FastRows, MatchScalarRowsAtEveryWidthAndAlignment) {
    const RowPair &rows = GetParam();
    const size_t px = rows.pixelBytes;
    // Eight pseudo-random bytes a step: the buffers of the widest rows are
    // megabytes, and a generator call per byte took most of the test's time.
    std::mt19937_64 random(1);
    const auto fill = [&random](unsigned char *bytes, size_t size) {
        for (size_t i = 0; i < size; i += 8) {
            const uint64_t word = random();
            std::memcpy(bytes + i, &word, size - i < 8 ? size - i : 8);
        }
    };
    for (const int w : Widths()) {
        // The widest line, for the sizes' arithmetic, one row at a time.
        if (rows.rows > 1 && w > 1021) continue;
        // Slack of 0 to 7 pixels after a row moves its start through every
        // 2-byte alignment in a 16-byte line; with none it ends at the guard.
        // Each slack's buffers are the ends of one set of buffers that end at
        // the guard, mapped once for the width.
        constexpr size_t kMostSlack = 7;
        const size_t n = static_cast<size_t>(w), row = size_t(rows.scale) * n;
        const size_t out = size_t(rows.rows - 1) * (row + size_t(rows.gap)) + row;
        GuardedBuffer srcs(px * (n + kMostSlack));
        GuardedBuffer fasts(px * (out + kMostSlack));
        GuardedBuffer scalars(px * (out + kMostSlack));
        for (size_t slack = 0; slack <= kMostSlack; ++slack) {
            unsigned char *src = srcs.data() + px * (kMostSlack - slack);
            unsigned char *fast = fasts.data() + px * (kMostSlack - slack);
            unsigned char *scalar = scalars.data() + px * (kMostSlack - slack);
            fill(src, px * (n + slack));
            fill(fast, px * (out + slack));
            std::memcpy(scalar, fast, px * (out + slack));
            rows.fast(src, fast, w);
            rows.reference(src, scalar, w);
            ASSERT_EQ(0, std::memcmp(fast, scalar, px * out))
                << rows.name << ", width " << w << ", slack " << slack;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, FastRows, testing::ValuesIn(AllRows()),
                         [](const testing::TestParamInfo<RowPair> &param) {
                             return std::string(param.param.name) + "_" +
                                    std::to_string(param.index);
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FastRows);

// Every set has every 3x, 4x and hybrid row: the drawers draw those looks
// by their set alone, with no scalar rows to fall back on.
TEST(FastRowSet, HasEveryRowItsDrawerDrawsByItAlone) {
    const auto check = [](const char *name, const auto &rows) {
        EXPECT_TRUE(rows.hybridTwice && rows.hybridTwiceSplit && rows.triple &&
                    rows.tripleSplit[0] && rows.tripleSplit[1] && rows.quad && rows.quadSplit[0] &&
                    rows.quadSplit[1] && rows.quadSplit[2])
            << name;
    };
    for (const auto &[name, set] : HandWrittenSets()) {
        check(name, set->rgb565);
        check(name, set->xrgb8888);
    }
}

TEST(FastRowSet, IsBuilt) {
#ifndef HAS_SSE2_ROWS
    GTEST_SKIP() << "a scalar-only build has no fast rows to compare";
#endif
    EXPECT_FALSE(AllRows().empty());
}

// A line's rows drawn together give the frame DrawRows draws a row at a
// time, from any first row (a band's) and with rows that overlap (drawn one
// at a time, in order, so the later still wins); and where rows are apart,
// each run is all of a line's rows, split only where full rows are followed
// by dimmed ones.  Each row is filled with a code of its line and kind.
TEST(LineRuns, DrawTheFrameTheRowsDraw) {
    // Every look's with every count of dimmed rows, paired frames', vertical
    // lines', and a line's rows dimmed and full in turn.
    const RowPattern patterns[] = {{2, 2, 1}, {3, 3, 1}, {4, 4, 2}, {1, 2, 1}, {2, 4, 2},
                                   {3, 3, 0}, {4, 4, 0}, {4, 2, 1}, {3, 3, 2}, {4, 4, 1},
                                   {4, 4, 3}, {2, 4, 1}, {2, 4, 3}};
    const unsigned char lines[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    constexpr int kWidth = 6;
    for (const RowPattern pattern : patterns)
        for (int first = 0; first < 2 * pattern.period; ++first)
            for (int rows = 0; rows <= 3 * pattern.period; ++rows)
                for (const size_t step : {size_t(kWidth), size_t(kWidth + 3), size_t(kWidth - 2)}) {
                    std::vector<unsigned char> byRow(size_t(rows) * step + kWidth, 0);
                    std::vector<unsigned char> byLine = byRow;
                    const auto code = [](const unsigned char *line, bool dimmed) {
                        return static_cast<unsigned char>(2 * *line + dimmed);
                    };
                    DrawRows(
                        lines, 1, byRow.data(), step, kWidth, first, rows, pattern,
                        [&](const unsigned char *l, unsigned char *d, int w) {
                            memset(d, code(l, true), size_t(w));
                        },
                        [&](const unsigned char *l, unsigned char *d, int w) {
                            memset(d, code(l, false), size_t(w));
                        });
                    int runs = 0;
                    DrawLineRuns(
                        lines, 1, byLine.data(), step, kWidth, kWidth, first, rows, pattern,
                        [&](const unsigned char *l, unsigned char *d, int w, LineRows run) {
                            ++runs;
                            for (int r = 0; r < run.count; ++r)
                                memset(d + size_t(r) * run.step, code(l, r < run.dimmed),
                                       size_t(w));
                        });
                    ASSERT_EQ(byRow, byLine)
                        << "pattern " << pattern.rowsPerLine << "/" << pattern.period << "/"
                        << pattern.dimmedRows << ", from row " << first << ", " << rows << " rows "
                        << step << " bytes apart";
                    // Where rows are apart: a run starts where the line
                    // changes, or where full rows give way to dimmed ones.
                    int starts = 0;
                    for (int r = first; r < first + rows; ++r) {
                        const bool dimmed = r % pattern.period < pattern.dimmedRows;
                        const bool wasDimmed = (r - 1) % pattern.period < pattern.dimmedRows;
                        starts +=
                            r == first || r % pattern.rowsPerLine == 0 || (dimmed && !wasDimmed);
                    }
                    EXPECT_EQ(runs, step >= size_t(kWidth) ? starts : rows);
                }
}

// A streamed row may start at any byte, as a host's output pitch is in
// bytes: at each byte off a pixel's alignment (and every 16-byte phase),
// each streamed row draws the bytes its scalar row draws at an aligned
// address.
TEST(StreamedRows, StartAtAnyByte) {
    std::mt19937 random(2);
    for (const RowPair &rows : AllRows()) {
        if (rows.name.find("_Stream") == std::string::npos) continue;
        const size_t px = rows.pixelBytes;
        for (const int w : {1, 9, 17, 257}) {
            const size_t n = static_cast<size_t>(w), row = size_t(rows.scale) * n;
            const size_t out = size_t(rows.rows - 1) * (row + size_t(rows.gap)) + row;
            GuardedBuffer src(px * n);
            for (size_t i = 0; i < src.size(); ++i)
                src.data()[i] = static_cast<unsigned char>(random());
            GuardedBuffer scalar(px * out);
            rows.reference(src.data(), scalar.data(), w);
            for (size_t byte = 1; byte < px; ++byte)
                for (size_t slack = 0; slack < 16 / px; ++slack) {
                    // `byte` bytes more than whole pixels, so as far off their
                    // alignment at the start.
                    GuardedBuffer fast(px * (out + slack) + byte);
                    rows.fast(src.data(), fast.data(), w);
                    ASSERT_EQ(0, std::memcmp(fast.data(), scalar.data(), px * out))
                        << rows.name << ", width " << w << ", " << byte << " bytes off, slack "
                        << slack;
                }
        }
    }
}

// A source line as a frame loop steps it, by its number: any step to a line
// outside the frame fails, as a pointer stepped there would point before
// the buffer (bottom-up) or past its end.
struct CountedLine {
    int line, lines;
    CountedLine &operator+=(ptrdiff_t pitch) {
        line += int(pitch);
        EXPECT_TRUE(line >= 0 && line < lines) << "stepped to line " << line << " of " << lines;
        return *this;
    }
};

// Both frame loops step the source line only to lines of the frame, top-down
// and bottom-up, whatever the first row and the count, and hand each row its
// own line.
TEST(FrameLoops, StepNoLinePastTheFrame) {
    const RowPattern patterns[] = {{2, 2, 1}, {3, 3, 1}, {4, 4, 2}, {1, 2, 1}, {2, 4, 2}};
    for (const RowPattern pattern : patterns)
        for (int first = 0; first < 2 * pattern.rowsPerLine; ++first)
            for (int rows = 1; rows <= 3 * pattern.rowsPerLine; ++rows)
                for (const int pitch : {1, -1}) {
                    SCOPED_TRACE(std::to_string(pattern.rowsPerLine) + " rows a line, from row " +
                                 std::to_string(first) + ", " + std::to_string(rows) +
                                 " rows, pitch " + std::to_string(pitch));
                    const int lines =
                        (first % pattern.rowsPerLine + rows - 1) / pattern.rowsPerLine + 1;
                    const CountedLine start{pitch > 0 ? 0 : lines - 1, lines};
                    int drawn = 0;
                    const auto row = [&](CountedLine l, unsigned char *, int) {
                        const int line =
                            (first % pattern.rowsPerLine + drawn++) / pattern.rowsPerLine;
                        EXPECT_EQ(l.line, pitch > 0 ? line : lines - 1 - line);
                    };
                    unsigned char frame[64];
                    DrawRows(start, pitch, frame, 1, 1, first, rows, pattern, row, row);
                    EXPECT_EQ(drawn, rows);
                    drawn = 0;
                    DrawLineRuns(start, pitch, frame, 1, 1, 1, first, rows, pattern,
                                 [&](CountedLine l, unsigned char *d, int w, LineRows run) {
                                     for (int r = 0; r < run.count; ++r)
                                         row(l, d, w);
                                 });
                    EXPECT_EQ(drawn, rows);
                }
}

// BlockRow, written out: each pixel N times, its first columns dimmed.
TEST(ReferenceRows, BlockRowDimsTheFirstColumnsOfEachBlock) {
    const uint16_t src[] = {0x1234, 0xFFFF};
    const auto dim = [](uint16_t p) { return uint16_t(p >> 4); };
    uint16_t out[8];
    scalar_rows::BlockRow<3>(src, out, 2, 1, dim);
    EXPECT_EQ(std::vector<uint16_t>(out, out + 6),
              (std::vector<uint16_t>{0x0123, 0x1234, 0x1234, 0x0FFF, 0xFFFF, 0xFFFF}));
    scalar_rows::BlockRow<4>(src, out, 2, 2, dim);
    EXPECT_EQ(
        std::vector<uint16_t>(out, out + 8),
        (std::vector<uint16_t>{0x0123, 0x0123, 0x1234, 0x1234, 0x0FFF, 0x0FFF, 0xFFFF, 0xFFFF}));
}

// The reference rows themselves, against the rules written out per pixel.
TEST(ReferenceRows, FollowTheirRules) {
    const uint16_t src16[] = {0xFFFF, 0x8421, 0x7BEF, 0x0001};
    uint16_t out16[8];
    DimRow16_C(src16, out16, 4, 0x7BEF, 0x39E7);
    for (int x = 0; x < 4; ++x) {
        const uint16_t want = uint16_t(((src16[x] >> 1) & 0x7BEF) + ((src16[x] >> 2) & 0x39E7));
        EXPECT_EQ(out16[2 * x], want);
        EXPECT_EQ(out16[2 * x + 1], want);
    }
    const uint32_t src32[] = {0xFFFFFFFF, 0x80402010, 0x00FF7F01};
    uint32_t out32[6];
    HalfRow32_C(src32, out32, 3, 0x7F7F7F7F);
    EXPECT_EQ(std::vector<uint32_t>(out32, out32 + 6),
              (std::vector<uint32_t>{0x7F7F7F7F, 0x7F7F7F7F, 0x40201008, 0x40201008, 0x007F3F00,
                                     0x007F3F00}));
    DimRow32_C(src32, out32, 3, 0x7F7F7F7F, 0x3F3F3F3F);
    EXPECT_EQ(std::vector<uint32_t>(out32, out32 + 6),
              (std::vector<uint32_t>{0xBEBEBEBE, 0xBEBEBEBE, 0x6030180C, 0x6030180C, 0x00BE5E00,
                                     0x00BE5E00}));
    CopyRow32_C(src32, out32, 3);
    EXPECT_EQ(out32[4], 0x00FF7F01u);
    EXPECT_EQ(out32[5], 0x00FF7F01u);
}

} // namespace
