#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "blit.h"
#include "guarded_buffer.h"
#include "pixel_format.h"
#include "plain_blit.h"
#include "sparse_mapping.h"

namespace {

constexpr uint16_t kUntouched = 0xA5A5;

// A source frame and a destination that are exactly as large as the geometry
// says, each ending at a no-access page.
struct Frames {
    uint32_t width, height;
    int32_t srcPitch;
    uint32_t dstPitch;

    uint32_t w() const { return width & 0xFFFF; }
    uint32_t h() const { return height & 0xFFFF; }
    size_t srcPixels() const {
        if (h() == 0) return 0;
        return (h() - 1) * static_cast<size_t>(std::abs(srcPitch)) + w();
    }
    size_t dstBytes() const {
        return h() == 0 ? 0 : (2 * h() - 1) * size_t(dstPitch & ~1u) + 4 * w();
    }
    // Line 0 of a bottom-up source is the last line in memory.
    const uint16_t *firstLine(const GuardedBuffer &src) const {
        return src.pixels() + (srcPitch < 0 ? (h() - 1) * size_t(-srcPitch) : 0);
    }
};

void Fill(const GuardedBuffer &buffer, uint32_t seed) {
    std::mt19937 random(seed);
    for (size_t i = 0; i < buffer.size() / 2; ++i)
        buffer.pixels()[i] = uint16_t(random());
}

void FillUntouched(const GuardedBuffer &buffer) {
    for (size_t i = 0; i < buffer.size() / 2; ++i)
        buffer.pixels()[i] = kUntouched;
}

std::vector<uint16_t> Pixels(const GuardedBuffer &buffer) {
    return {buffer.pixels(), buffer.pixels() + buffer.size() / 2};
}

class BlitGeometry : public testing::TestWithParam<std::tuple<Frames, uint16_t>> {};

// Every pixel and every gap between rows against the pixel-by-pixel oracle.
TEST_P(BlitGeometry, MatchesPlainBlit) {
    const auto [f, mask] = GetParam();
    GuardedBuffer src(f.srcPixels() * 2);
    GuardedBuffer dst(f.dstBytes());
    GuardedBuffer expected(f.dstBytes());
    Fill(src, f.width ^ f.height);
    FillUntouched(dst);
    FillUntouched(expected);

    HalfMask = mask;
    Blit(f.width, f.height, f.firstLine(src), f.srcPitch, dst.pixels(), f.dstPitch);
    PlainBlit(f.width, f.height, f.firstLine(src), f.srcPitch, expected.pixels(), f.dstPitch, mask);
    EXPECT_EQ(Pixels(dst), Pixels(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Pitches, BlitGeometry,
    testing::Combine(testing::Values(Frames{5, 3, 5, 20},             // tight
                                     Frames{5, 3, 9, 20},             // wider source
                                     Frames{5, 3, 5, 28},             // wider destination
                                     Frames{5, 3, 5, 23},             // odd: moves 22 bytes
                                     Frames{5, 3, 5, 21},             // odd: moves 20, tight
                                     Frames{5, 3, -5, 20},            // bottom-up source
                                     Frames{5, 3, 0, 20},             // every line the same
                                     Frames{5, 3, 5, 12},             // rows overlap
                                     Frames{8, 2, 8, 2},              // rows overlap almost whole
                                     Frames{4, 3, 4, 1},              // every row at the same place
                                     Frames{0x10005, 0x20003, 5, 20}, // high bits ignored
                                     Frames{17, 5, 20, 70}, Frames{33, 4, 33, 133},
                                     Frames{320, 4, 320, 1280}, Frames{0xFFFF, 1, 0xFFFF, 0x3FFFC},
                                     // Frames large enough to stream their stores past the
                                     // caches: rows at every 2-byte phase, bottom-up, and
                                     // overlapping rows, which must not stream.
                                     Frames{2048, 1152, 2048, 8195}, Frames{2049, 1152, 2051, 8198},
                                     Frames{2048, 1152, -2048, 8192},
                                     Frames{2048, 1152, 2048, 8190}),
                     testing::Values(uint16_t(0), uint16_t(0x3DEF), uint16_t(0x7BEF))));

// The source may start at any byte: at an odd address each line is read as
// at an even one (a load through a pointer to pixels there would be
// undefined, and traps in the sanitizer build).  Top-down and bottom-up,
// cached and streamed.
TEST(BlitSource, MayStartAtAnOddAddress) {
    for (const Frames f : {Frames{5, 3, 5, 20}, Frames{37, 5, -40, 150},
                           Frames{2049, 1152, 2049, 8198}, Frames{2048, 1152, -2048, 8192}}) {
        SCOPED_TRACE(std::to_string(f.w()) + " x " + std::to_string(f.h()) + ", pitch " +
                     std::to_string(f.srcPitch));
        GuardedBuffer even(f.srcPixels() * 2);
        // A byte longer, so that, ending at the guard, it starts at an odd address.
        GuardedBuffer odd(f.srcPixels() * 2 + 1);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(odd.data()) % 2, 1u);
        Fill(even, f.w());
        std::memcpy(odd.data(), even.data(), even.size());
        const size_t lead = size_t(f.firstLine(even) - even.pixels());
        GuardedBuffer dst(f.dstBytes());
        GuardedBuffer expected(f.dstBytes());
        FillUntouched(dst);
        FillUntouched(expected);

        SetFormat(0, FILTER_FORMAT_565);
        Blit(f.width, f.height, reinterpret_cast<const uint16_t *>(odd.data() + 2 * lead),
             f.srcPitch, dst.pixels(), f.dstPitch);
        PlainBlit(f.width, f.height, f.firstLine(even), f.srcPitch, expected.pixels(), f.dstPitch,
                  Mask565);
        EXPECT_TRUE(Pixels(dst) == Pixels(expected));
    }
}

#if UINTPTR_MAX > 0xFFFFFFFFu
// Frames gigabytes across, which only 64-bit builds can address: pitches of
// 2 GiB and more, where a 32-bit offset anywhere would wrap, in sparse
// mappings that hold only the pages the lines and rows touch.
class BlitFarApart : public testing::TestWithParam<Frames> {};

uint16_t SourcePixel(size_t line, size_t x) {
    return static_cast<uint16_t>(line * 0x9E37 + x * 0x3B1 + 0x1234);
}

// Every row's pixels at their place, and every other byte of every page the
// rows touch as it was; a byte anywhere else would fault.
TEST_P(BlitFarApart, DrawsEveryRowInPlaceAndNothingElse) {
    const Frames f = GetParam();
    const size_t page = SparseMapping::PageSize();

    SparseMapping src(2 * f.srcPixels());
    const size_t linePitch = 2 * size_t(std::abs(f.srcPitch));
    for (size_t line = 0; line < f.h(); ++line) {
        // Line 0 of a bottom-up source is the last line in memory.
        const size_t at = (f.srcPitch < 0 ? f.h() - 1 - line : line) * linePitch;
        src.open(at, 2 * f.w());
        auto *pixels = reinterpret_cast<uint16_t *>(src.data() + at);
        for (size_t x = 0; x < f.w(); ++x)
            pixels[x] = SourcePixel(line, x);
    }
    const auto *firstLine = reinterpret_cast<const uint16_t *>(
        src.data() + (f.srcPitch < 0 ? (f.h() - 1) * linePitch : 0));

    // Row 0 starts 40 bytes before a page boundary, so a store before it
    // would land on an open page.
    const size_t start = page - 40;
    const size_t rowStep = f.dstPitch & ~1u;
    SparseMapping dst(start + f.dstBytes() + page);
    for (size_t r = 0; r < 2 * f.h(); ++r)
        dst.open(start + r * rowStep, 4 * f.w());
    for (const size_t p : dst.openPages())
        std::fill_n(reinterpret_cast<uint16_t *>(dst.data() + p), page / 2, kUntouched);

    SetFormat(0, FILTER_FORMAT_565);
    Blit(f.width, f.height, firstLine, f.srcPitch, reinterpret_cast<uint16_t *>(dst.data() + start),
         f.dstPitch);

    size_t wrong = 0;
    for (const size_t p : dst.openPages()) {
        const auto *pixels = reinterpret_cast<const uint16_t *>(dst.data() + p);
        for (size_t i = 0; i < page / 2; ++i) {
            const size_t at = p + 2 * i;
            uint16_t want = kUntouched;
            if (at >= start) {
                const size_t row = (at - start) / rowStep, x = (at - start) % rowStep / 2;
                if (row < 2 * f.h() && x < 2 * f.w()) {
                    const uint16_t v = SourcePixel(row / 2, x / 2);
                    want = row % 2 == 0 ? uint16_t((v >> 1) & 0x7BEF) : v;
                }
            }
            if (pixels[i] != want && wrong++ == 0)
                ADD_FAILURE() << "first wrong pixel " << (at - start) / 2 << " pixels from row 0";
        }
    }
    EXPECT_EQ(wrong, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Pitches, BlitFarApart,
    testing::Values(Frames{37, 3, 37, 0x80000000u},                // rows 2 GiB apart
                    Frames{37, 3, 37, 0xFFFFFFFFu},                // odd: rows 4 GiB - 2 apart
                    Frames{37, 3, 0x7FFFFFFF, 148},                // lines 4 GiB - 2 apart
                    Frames{37, 3, -0x40000000, 148},               // bottom-up, lines 2 GiB apart
                    Frames{37, 4097, 0x40000, 150},                // line 4096 at 2 GiB
                    Frames{0xFFFF, 37, 0x10000000, 0x80000000u})); // streaming stores
#endif

TEST(Blit, WorkedExample) {
    const uint16_t a1 = 0x1234, a2 = 0xFFFF, a3 = 0x0821, b1 = 0x8001, b2 = 0x7BEF, b3 = 0x0042;
    GuardedBuffer src(2 * 6);
    GuardedBuffer dst(2 * 24);
    const uint16_t source[] = {a1, a2, a3, b1, b2, b3};
    std::memcpy(src.data(), source, sizeof source);

    SetFormat(0, FILTER_FORMAT_565);
    Blit(3, 2, src.pixels(), 3, dst.pixels(), 12);
    const auto half = [](uint16_t p) { return uint16_t((p >> 1) & 0x7BEF); };
    const std::vector<uint16_t> rows = {
        half(a1), half(a1), half(a2), half(a2), half(a3), half(a3), a1, a1, a2, a2, a3, a3,
        half(b1), half(b1), half(b2), half(b2), half(b3), half(b3), b1, b1, b2, b2, b3, b3,
    };
    EXPECT_EQ(Pixels(dst), rows);
}

TEST(Blit, OnePixelGivesTwoByTwo) {
    GuardedBuffer src(2);
    GuardedBuffer dst(8);
    src.pixels()[0] = 0xFFFF;
    SetFormat(0, FILTER_FORMAT_555);
    Blit(1, 1, src.pixels(), 1, dst.pixels(), 4);
    EXPECT_EQ(Pixels(dst), (std::vector<uint16_t>{0x3DEF, 0x3DEF, 0xFFFF, 0xFFFF}));
}

TEST(Blit, LaterRowOverwritesTheBytesItShares) {
    GuardedBuffer src(4);
    GuardedBuffer dst(12);
    src.pixels()[0] = 0x1084;
    src.pixels()[1] = 0x0001;
    SetFormat(0, FILTER_FORMAT_565);
    Blit(2, 1, src.pixels(), 2, dst.pixels(), 4); // row 1 starts at pixel 2 of row 0
    EXPECT_EQ(Pixels(dst), (std::vector<uint16_t>{0x0842, 0x0842, 0x1084, 0x1084, 0x0001, 0x0001}));
}

TEST(Blit, BeforeAnyFormatHalfRowsAreBlack) {
    GuardedBuffer src(2 * 2);
    GuardedBuffer dst(2 * 8);
    src.pixels()[0] = 0xFFFF;
    src.pixels()[1] = 0x1234;
    HalfMask = 0;
    Blit(2, 1, src.pixels(), 2, dst.pixels(), 8);
    EXPECT_EQ(Pixels(dst), (std::vector<uint16_t>{0, 0, 0, 0, 0xFFFF, 0xFFFF, 0x1234, 0x1234}));
}

// Pointers into a no-access page: any read or write crashes.
TEST(Blit, NothingIsTouchedWithoutPixels) {
    const auto *src = reinterpret_cast<const uint16_t *>(GuardedBuffer::NoAccess());
    auto *dst = reinterpret_cast<uint16_t *>(GuardedBuffer::NoAccess());
    SetFormat(0, FILTER_FORMAT_565);
    for (const uint32_t width : {0u, 1u, 640u, 0x10000u, 0xFFFFFFFFu}) {
        Blit(width, 0, src, 640, dst, 1280);           // h = 0
        Blit(width, 0xFFFF0000u, src, 640, dst, 1280); // h = 0 in the low bits
    }
    for (const uint32_t height : {1u, 480u, 0xFFFFu}) {
        Blit(0, height, src, 640, dst, 1280);       // w = 0
        Blit(0x10000, height, src, 640, dst, 1280); // w = 0 in the low bits
    }
}

struct SizeCase {
    uint32_t in;
    uint32_t out;
};

class OutputSize : public testing::TestWithParam<SizeCase> {};

TEST_P(OutputSize, IsTwiceTheLow16Bits) {
    EXPECT_EQ(OutputWidth(GetParam().in), GetParam().out);
    EXPECT_EQ(OutputHeight(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Sizes, OutputSize,
                         testing::Values(SizeCase{0, 0}, SizeCase{1, 2}, SizeCase{320, 640},
                                         SizeCase{0xFFFF, 0x1FFFE}, SizeCase{0x10000, 0},
                                         SizeCase{0x12340001, 2}, SizeCase{0xFFFFFFFFu, 0x1FFFE}));

} // namespace
