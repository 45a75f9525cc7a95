// The fast rows against the scalar rows that define them, byte for byte, on
// buffers that end at a no-access page so that the vector loads and stores
// cannot reach past a row unnoticed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "guarded_buffer.h"
#include "rows.h"

namespace {

// A row of either pixel size, with its rule's masks bound: draws `width`
// pixels from `src` to `dst`.
using AnyRow = std::function<void(const void *src, void *dst, int width)>;

struct RowPair {
    const char *name;
    size_t pixelBytes;
    AnyRow fast;
    AnyRow reference;
};

template <class Pixel, class... Masks>
AnyRow Bind(void (*row)(const Pixel *, Pixel *, int, Masks...), Masks... masks) {
    return [=](const void *src, void *dst, int width) {
        row(static_cast<const Pixel *>(src), static_cast<Pixel *>(dst), width, masks...);
    };
}

std::vector<RowPair> AllRows() {
    std::vector<RowPair> rows;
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

class FastRows : public testing::TestWithParam<RowPair> {};

TEST_P(FastRows, MatchScalarRowsAtEveryWidthAndAlignment) {
    const RowPair &rows = GetParam();
    const size_t px = rows.pixelBytes;
    std::mt19937 random(1);
    for (const int w : Widths()) {
        // Slack of 0 to 7 pixels after a row moves its start through every
        // 2-byte alignment in a 16-byte line; with none it ends at the guard.
        for (size_t slack = 0; slack < 8; ++slack) {
            const size_t n = static_cast<size_t>(w);
            GuardedBuffer src(px * (n + slack));
            GuardedBuffer fast(px * (2 * n + slack));
            GuardedBuffer scalar(px * (2 * n + slack));
            for (size_t i = 0; i < src.size(); ++i)
                src.data()[i] = static_cast<unsigned char>(random());
            rows.fast(src.data(), fast.data(), w);
            rows.reference(src.data(), scalar.data(), w);
            ASSERT_EQ(0, std::memcmp(fast.data(), scalar.data(), px * 2 * n))
                << rows.name << ", width " << w << ", slack " << slack;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sse2, FastRows, testing::ValuesIn(AllRows()),
                         [](const testing::TestParamInfo<RowPair> &param) {
                             return std::string(param.param.name) + "_" +
                                    std::to_string(param.index);
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FastRows);

TEST(FastRowSet, IsBuilt) {
#ifndef HAS_SSE2_ROWS
    GTEST_SKIP() << "a scalar-only build has no fast rows to compare";
#endif
    EXPECT_FALSE(AllRows().empty());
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
