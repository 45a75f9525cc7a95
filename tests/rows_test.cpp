// The fast rows against the scalar rows that define them, byte for byte, on
// buffers that end at a no-access page so that the vector loads and stores
// cannot reach past a row unnoticed.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "guarded_buffer.h"
#include "pixel_format.h"
#include "scanline_rows.h"

#ifdef HAS_SSE2_ROWS

namespace {

struct Rows {
    const char *name;
    HalfRowFn fastHalf;
    FullRowFn fastFull;
};

std::vector<int> Widths() {
    std::vector<int> widths;
    for (int w = 0; w <= 40; ++w)
        widths.push_back(w);
    for (int w : {63, 64, 65, 255, 256, 257, 1021, 0xFFFF})
        widths.push_back(w);
    return widths;
}

class FastRows : public testing::TestWithParam<Rows> {};

TEST_P(FastRows, MatchScalarRowsAtEveryWidthAndAlignment) {
    const Rows rows = GetParam();
    std::mt19937 random(1);
    for (const int w : Widths()) {
        // Slack of 0 to 7 pixels after a row moves its start through every
        // 2-byte alignment in a 16-byte line; with none it ends at the guard.
        for (int slack = 0; slack < 8; ++slack) {
            const size_t n = static_cast<size_t>(w);
            GuardedBuffer src(2 * (n + size_t(slack)));
            GuardedBuffer fast(2 * (2 * n + size_t(slack)));
            GuardedBuffer scalar(2 * (2 * n + size_t(slack)));
            for (size_t i = 0; i < src.size() / 2; ++i)
                src.pixels()[i] = uint16_t(random());
            const uint16_t *in = src.pixels();
            uint16_t *fastOut = fast.pixels();
            uint16_t *scalarOut = scalar.pixels();

            for (const uint16_t mask : {uint16_t(0), Mask555, Mask565}) {
                rows.fastHalf(in, fastOut, w, mask);
                HalfRow_C(in, scalarOut, w, mask);
                ASSERT_EQ(std::vector<uint16_t>(fastOut, fastOut + 2 * n),
                          std::vector<uint16_t>(scalarOut, scalarOut + 2 * n))
                    << "half row, width " << w << ", slack " << slack << ", mask " << mask;
            }
            rows.fastFull(in, fastOut, w);
            FullRow_C(in, scalarOut, w);
            ASSERT_EQ(std::vector<uint16_t>(fastOut, fastOut + 2 * n),
                      std::vector<uint16_t>(scalarOut, scalarOut + 2 * n))
                << "full row, width " << w << ", slack " << slack;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sse2, FastRows,
    testing::Values(Rows{"SSE2", HalfRow_SSE2, FullRow_SSE2},
                    Rows{"SSE2_Stream", HalfRow_SSE2_Stream, FullRow_SSE2_Stream}),
    [](const testing::TestParamInfo<Rows> &param) { return param.param.name; });

} // namespace

#endif
