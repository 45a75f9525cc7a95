// The RetroArch video filter driven as RetroArch drives it: loaded by path,
// its implementation taken from softfilter_get_implementation, an instance
// made by create with a config table of the test's own, each frame's packets
// filled by get_work_packets and run, one on the calling thread or each on a
// persistent worker thread of its own, and the instance destroyed.  Every output byte is
// checked against the rules worked out field by field, on exact-size
// buffers that end at a no-access page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "guarded_buffer.h"
#include "softfilter_host.h"

namespace {

std::string gModulePath;

constexpr unsigned kRgb565 = SOFTFILTER_FMT_RGB565;
constexpr unsigned kXrgb8888 = SOFTFILTER_FMT_XRGB8888;

size_t PixelBytes(unsigned format) { return format == kRgb565 ? 2 : 4; }

// The dimmed value of one field of `bits` bits, by the brightness in percent.
uint32_t DimField(uint32_t f, int percent) {
    switch (percent) {
    case 0:
        return 0;
    case 25:
        return f / 4;
    case 50:
        return f / 2;
    case 75:
        return f / 2 + f / 4;
    default:
        return f;
    }
}

// The dimmed pixel, field by field: RGB565's three fields, or every byte of
// XRGB8888 (the unused one too).
uint32_t DimPixel(uint32_t p, unsigned format, int percent) {
    struct Field {
        int shift, bits;
    };
    const std::vector<Field> fields = format == kRgb565
                                          ? std::vector<Field>{{11, 5}, {5, 6}, {0, 5}}
                                          : std::vector<Field>{{24, 8}, {16, 8}, {8, 8}, {0, 8}};
    uint32_t out = 0;
    for (const Field &field : fields) {
        const uint32_t max = (1u << field.bits) - 1;
        out |= DimField(p >> field.shift & max, percent) << field.shift;
    }
    return out;
}

uint32_t ReadPixel(const unsigned char *p, size_t bytes) {
    uint32_t v = 0;
    std::memcpy(&v, p, bytes); // little-endian, as every host of this filter
    return v;
}

class Softfilter : public testing::Test {
  protected:
    void *Create(unsigned format, unsigned maxWidth, unsigned maxHeight, unsigned threads,
                 SoftfilterSettings &settings, unsigned outFormat = 0) const {
        return impl_->create(&kSoftfilterConfig, format, outFormat != 0 ? outFormat : format,
                             maxWidth, maxHeight, threads, 0, &settings);
    }

    SoftfilterModule module_{gModulePath};
    const softfilter_implementation *impl_ = &module_.impl();
};

TEST_F(Softfilter, ImplementationNamesItselfAndItsFormats) {
    EXPECT_EQ(impl_->api_version, 2u);
    EXPECT_STREQ(impl_->ident, "Scanline50");
    EXPECT_STREQ(impl_->short_ident, "scanline50");
    EXPECT_EQ(impl_->query_input_formats(), kRgb565 | kXrgb8888);
    EXPECT_EQ(impl_->query_output_formats(kRgb565), kRgb565);
    EXPECT_EQ(impl_->query_output_formats(kXrgb8888), kXrgb8888);
    for (const unsigned other : {0u, kRgb565 | kXrgb8888, 1u << 2})
        EXPECT_EQ(impl_->query_output_formats(other), 0u) << other;
}

TEST_F(Softfilter, CreateRefusesOtherBrightnessesAndFormats) {
    for (const int percent : {-50, -1, 1, 24, 49, 51, 60, 99, 101, 150, 255}) {
        SoftfilterSettings settings{true, percent, {}};
        EXPECT_EQ(Create(kRgb565, 320, 240, 1, settings), nullptr) << percent;
        EXPECT_EQ(Create(kXrgb8888, 320, 240, 1, settings), nullptr) << percent;
    }
    SoftfilterSettings settings{false, 0, {}};
    EXPECT_EQ(Create(kRgb565, 320, 240, 1, settings, kXrgb8888), nullptr);
    EXPECT_EQ(Create(kXrgb8888, 320, 240, 1, settings, kRgb565), nullptr);
    for (const unsigned format : {0u, kRgb565 | kXrgb8888, 1u << 2})
        EXPECT_EQ(Create(format, 320, 240, 1, settings), nullptr) << format;
}

TEST_F(Softfilter, OutputIsTwiceTheInput) {
    SoftfilterSettings settings{false, 0, {}};
    void *filter = Create(kRgb565, 640, 480, 1, settings);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(settings.keysAsked, std::vector<std::string>{"brightness"});
    for (const unsigned size : {0u, 1u, 239u, 640u}) {
        unsigned w = 0, h = 0;
        impl_->query_output_size(filter, &w, &h, size, size / 2 + 1);
        EXPECT_EQ(w, 2 * size);
        EXPECT_EQ(h, 2 * (size / 2 + 1));
    }
    impl_->destroy(filter);
}

struct FrameCase {
    unsigned format;
    int percent; // -1: no brightness setting, which draws as 50
    unsigned threads;
    unsigned width, height;
    size_t inSlack, outSlack; // pixels past each line and row: strides are whole pixels
};

std::string Name(const FrameCase &c) {
    return std::string(c.format == kRgb565 ? "RGB565" : "XRGB8888") + "_" +
           (c.percent < 0 ? std::string("default") : std::to_string(c.percent)) + "_" +
           std::to_string(c.threads) + "threads_" + std::to_string(c.width) + "x" +
           std::to_string(c.height) + "_slack" + std::to_string(c.inSlack) + "_" +
           std::to_string(c.outSlack);
}

class Frames : public Softfilter, public testing::WithParamInterface<FrameCase> {};

TEST_P(Frames, EveryOutputPixelFollowsTheRules) {
    const FrameCase c = GetParam();
    SoftfilterInstance filter(module_, c.format, c.width, c.height, c.threads,
                              {c.percent >= 0, c.percent, {}});
    ASSERT_GE(filter.packets(), 1u);
    ASSERT_LE(filter.packets(), c.threads);

    const size_t px = PixelBytes(c.format);
    const int percent = c.percent < 0 ? 50 : c.percent;
    // The largest frame, then smaller ones, as a core may change its size.
    for (const unsigned divisor : {1u, 3u}) {
        const unsigned w = c.width / divisor, h = c.height / divisor;
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const size_t inStride = (w + c.inSlack) * px, outStride = (2 * w + c.outSlack) * px;
        GuardedBuffer in(h == 0 ? 0 : (h - 1) * inStride + w * px);
        GuardedBuffer out(h == 0 ? 0 : (2 * h - 1) * outStride + 2 * w * px);
        for (size_t i = 0; i < in.size(); ++i)
            in.data()[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
        std::memset(out.data(), 0xA5, out.size());

        filter.Process(out.data(), outStride, in.data(), w, h, inStride);

        for (unsigned y = 0; y < 2 * h; ++y) {
            const unsigned char *line = in.data() + (y / 2) * inStride;
            const unsigned char *row = out.data() + y * outStride;
            for (unsigned x = 0; x < 2 * w; ++x) {
                const uint32_t p = ReadPixel(line + (x / 2) * px, px);
                const uint32_t want = y % 2 == 0 ? DimPixel(p, c.format, percent) : p;
                ASSERT_EQ(ReadPixel(row + x * px, px), want) << "row " << y << ", pixel " << x;
            }
            if (y + 1 < 2 * h)
                for (size_t gap = 2 * w * px; gap < outStride; ++gap)
                    ASSERT_EQ(row[gap], 0xA5) << "row " << y << " wrote past its end";
        }
    }
}

std::vector<FrameCase> FrameCases() {
    std::vector<FrameCase> cases;
    for (const unsigned format : {kRgb565, kXrgb8888}) {
        for (const int percent : {-1, 0, 25, 50, 75, 100})
            cases.push_back({format, percent, 1, 37, 5, 0, 0});
        // Tiny and odd frames, wider strides, more threads than lines.
        cases.push_back({format, 75, 1, 1, 1, 0, 0});
        cases.push_back({format, 25, 3, 7, 2, 3, 5});
        cases.push_back({format, 50, 16, 320, 240, 0, 0});
        cases.push_back({format, 0, 4, 203, 97, 2, 6});
        // Large enough for several bands.
        cases.push_back({format, 75, 4, 1920, 1080, 0, 0});
        cases.push_back({format, 50, 8, 2047, 1153, 4, 2});
        // More threads than the most bands a frame is cut into.
        cases.push_back({format, 25, 32, 1920, 1080, 1, 3});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, Frames, testing::ValuesIn(FrameCases()),
                         [](const testing::TestParamInfo<FrameCase> &info) {
                             return Name(info.param);
                         });

// Each packet alone writes its own rows, and together they write them all.
TEST_F(Softfilter, PacketsShareOutTheFrameWithoutOverlap) {
    SoftfilterSettings settings{false, 0, {}};
    const unsigned w = 1920, h = 1080;
    void *filter = Create(kXrgb8888, w, h, 4, settings);
    ASSERT_NE(filter, nullptr);
    const unsigned packetCount = impl_->query_num_threads(filter);
    EXPECT_GT(packetCount, 1u) << "a full-HD frame should be drawn on several threads";

    const size_t inStride = 4 * w, outStride = 8 * w;
    std::vector<unsigned char> in(h * inStride, 0x77);
    std::vector<int> writer(2 * h, -1);
    std::vector<softfilter_work_packet> packets(packetCount);
    for (unsigned i = 0; i < packetCount; ++i) {
        std::vector<unsigned char> out(2 * h * outStride, 0);
        impl_->get_work_packets(filter, packets.data(), out.data(), outStride, in.data(), w, h,
                                inStride);
        packets[i].work(filter, packets[i].thread_data);
        for (unsigned y = 0; y < 2 * h; ++y) {
            const unsigned char *row = out.data() + y * outStride;
            const bool written = row[0] != 0;
            for (size_t b = 0; b < outStride; ++b)
                ASSERT_EQ(row[b] != 0, written) << "row " << y << " is partly written";
            if (!written) continue;
            ASSERT_EQ(writer[y], -1) << "rows " << y << " written by two packets";
            writer[y] = int(i);
        }
    }
    for (unsigned y = 0; y < 2 * h; ++y)
        ASSERT_NE(writer[y], -1) << "row " << y << " written by no packet";
    impl_->destroy(filter);
}

// A host that offers its CPU's SIMD features gets the same pixels as one that
// offers none, every byte of the output buffer, in every format and dimming.
TEST_F(Softfilter, EveryOfferedMaskDrawsTheSame) {
    const softfilter_simd_mask_t cpu = CpuSimdMask();
    if (cpu == 0) GTEST_SKIP() << "this CPU has no SIMD feature the filter builds for";
    struct Size {
        unsigned width, height, threads;
        size_t outSlack;
    };
    for (const unsigned format : {kRgb565, kXrgb8888}) {
        for (const int percent : {0, 25, 50, 75, 100}) {
            for (const Size size : {Size{1, 1, 1, 0}, Size{37, 5, 1, 3}, Size{203, 97, 4, 6},
                                    Size{1920, 1080, 4, 0}}) {
                SCOPED_TRACE(std::to_string(format) + " at " + std::to_string(percent) + ", " +
                             std::to_string(size.width) + " x " + std::to_string(size.height));
                const size_t px = PixelBytes(format);
                const size_t inStride = size.width * px;
                const size_t outStride = (2 * size.width + size.outSlack) * px;
                std::vector<unsigned char> in(size.height * inStride);
                for (size_t i = 0; i < in.size(); ++i)
                    in[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
                std::vector<std::vector<unsigned char>> outs;
                for (const softfilter_simd_mask_t simd : {0u, cpu}) {
                    SoftfilterInstance filter(module_, format, size.width, size.height,
                                              size.threads, {true, percent, {}}, simd);
                    outs.emplace_back(2 * size.height * outStride, 0xA5);
                    filter.Process(outs.back().data(), outStride, in.data(), size.width,
                                   size.height, inStride);
                }
                ASSERT_TRUE(outs[0] == outs[1]) << "mask " << cpu << " draws other bytes";
            }
        }
    }
}

} // namespace

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s MODULE\n", argv[0]);
        return 2;
    }
    gModulePath = argv[1];
    return RUN_ALL_TESTS();
}
