/*
 * Checks that pixels are halved field by field in both 16-bit layouts, and that SetFormat picks
 * the mask for each. The halving tests send a table of pixels through Blit as a single row and
 * read the results back from the doubled output, while the mask tests look at HalfMask directly.
 * SetFormat leaves its choice in global state, so each test calls it before looking at a result.
 */
#include <gtest/gtest.h>

#include <vector>

#include "blit.h"
#include "guarded_buffer.h"
#include "pixel_format.h"

namespace {

struct HalfCase {
    uint16_t pixel;
    uint16_t half;
};

// Halves each pixel through Blit: row 0 of a one-line frame holds the results.
std::vector<uint16_t> HalveThroughBlit(const std::vector<HalfCase> &cases) {
    const size_t w = cases.size();
    // At two bytes a pixel the source row takes w * 2; the output is 2w pixels wide and two rows
    // high, which comes to w * 8.
    GuardedBuffer src(w * 2);
    GuardedBuffer dst(w * 8);
    for (size_t j = 0; j < w; ++j)
        src.pixels()[j] = cases[j].pixel;
    Blit(static_cast<uint32_t>(w), 1, src.pixels(), static_cast<int32_t>(w), dst.pixels(),
         static_cast<uint32_t>(w * 4));
    std::vector<uint16_t> halves;
    for (size_t j = 0; j < w; ++j) {
        // Source pixel j fills columns 2j and 2j + 1. Row 1 starts at index 2w and must hold the
        // pixel unhalved.
        EXPECT_EQ(dst.pixels()[2 * j], dst.pixels()[2 * j + 1]) << "pixel " << j;
        EXPECT_EQ(dst.pixels()[2 * w + 2 * j], cases[j].pixel) << "full row, pixel " << j;
        halves.push_back(dst.pixels()[2 * j]);
    }
    return halves;
}

void ExpectHalves(uint32_t flag, const std::vector<HalfCase> &cases) {
    SetFormat(0, flag);
    const std::vector<uint16_t> halves = HalveThroughBlit(cases);
    for (size_t j = 0; j < cases.size(); ++j) {
        EXPECT_EQ(halves[j], cases[j].half) << std::hex << "pixel 0x" << cases[j].pixel;
    }
}

// Fields halve separately, rounding down. 0x0840 has 1 in the top field and 2 in the middle one:
// shifted right it is 0x0420, and masking with 0x7BEF drops bit 10, leaving 0x0020.
TEST(HalvingRule, Layout565) {
    ExpectHalves(FILTER_FORMAT_565, {
                                        {0xFFFF, 0x7BEF}, // every field at its maximum
                                        {0xF800, 0x7800},
                                        {0x07E0, 0x03E0},
                                        {0x001F, 0x000F},
                                        {0x0800, 0x0000},
                                        {0x0020, 0x0000},
                                        {0x0001, 0x0000}, // a field of 1
                                        {0x0821, 0x0000}, // every field 1
                                        {0x0840, 0x0020},
                                        {0x1001, 0x0800},
                                        {0x0041, 0x0020}, // no carry down
                                        {0x8000, 0x4000},
                                        {0x0000, 0x0000},
                                    });
}

TEST(HalvingRule, Layout555) {
    ExpectHalves(FILTER_FORMAT_555, {
                                        {0x7FFF, 0x3DEF},
                                        {0xFFFF, 0x3DEF}, // bit 15 is in no field
                                        {0x8000, 0x0000},
                                        {0x7C00, 0x3C00},
                                        {0x03E0, 0x01E0},
                                        {0x001F, 0x000F},
                                        {0x0400, 0x0000},
                                        {0x0020, 0x0000},
                                        {0x0001, 0x0000},
                                        {0x0421, 0x0000},
                                        {0x0440, 0x0020},
                                        {0x0801, 0x0400},
                                        {0x0041, 0x0020},
                                    });
}

// The masks as the two layouts define them, not as the code spells them.
constexpr uint16_t k555 = 0x3DEF;
// Bits 15, 10 and 4 are clear: the top bit of each field, where a right shift brings in a bit from
// above. k555 clears 14, 9 and 4 likewise, and the unused bit 15.
constexpr uint16_t k565 = 0x7BEF;

struct FormatCase {
    // Passed as SetFormat's first argument; the cases vary it to show that it has no effect on the
    // mask.
    uint32_t unused;
    uint32_t flag;
    uint16_t mask;
};

class SetFormatFlag : public testing::TestWithParam<FormatCase> {};

TEST_P(SetFormatFlag, OnlyTheLowEightBitsOfTheFlagCount) {
    const FormatCase c = GetParam();
    // Start from the other layout, and from 0, so that every call must overwrite.
    for (uint16_t before : {uint16_t(0), uint16_t(c.mask == k555 ? k565 : k555)}) {
        HalfMask = before;
        SetFormat(c.unused, c.flag);
        EXPECT_EQ(HalfMask, c.mask) << "from " << std::hex << before;
    }
}

// 256 and 0xFFFFFF00 have a zero low byte and so select 565, whereas 0x80 and 0x101 do not and
// select 555.
INSTANTIATE_TEST_SUITE_P(
    Flags, SetFormatFlag,
    testing::Values(FormatCase{0, 1, k555}, FormatCase{0, 0, k565}, FormatCase{0, 256, k565},
                    FormatCase{0, 0x80, k555}, FormatCase{0, 0x101, k555},
                    FormatCase{0, 0xFFFFFF00u, k565}, FormatCase{0xFFFFFFFFu, 0, k565},
                    FormatCase{0xFFFFFFFFu, 1, k555}, FormatCase{0x3DEF, 0, k565}));

// Tried in both orders, so that neither layout can stick once chosen.
TEST(SetFormat, SecondCallWins) {
    SetFormat(0, 1);
    SetFormat(0, 0);
    EXPECT_EQ(HalfMask, k565);
    SetFormat(0, 0);
    SetFormat(0, 1);
    EXPECT_EQ(HalfMask, k555);
}

} // namespace
