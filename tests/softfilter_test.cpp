// The RetroArch video filter driven as RetroArch drives it: loaded by path,
// its implementation taken from softfilter_get_implementation, an instance
// made by create with a config table of the test's own, each frame's packets
// filled by get_work_packets and run, one on the calling thread or each on a
// persistent worker thread of its own, and the instance destroyed.  Every output byte is
// checked against a model of the rules worked out field by field, on
// exact-size buffers that end at a no-access page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "guarded_buffer.h"
#include "softfilter_host.h"

namespace {

std::string gModulePath;

constexpr unsigned kRgb565 = SOFTFILTER_FMT_RGB565;
constexpr unsigned kXrgb8888 = SOFTFILTER_FMT_XRGB8888;

size_t PixelBytes(unsigned format) { return format == kRgb565 ? 2 : 4; }

// The brightness settings in eighths: kBrightness[e] is e eighths.
const char *const kBrightness[] = {"0", "12.5", "25", "37.5", "50", "62.5", "75", "87.5", "100"};
const std::string kTakesBrightness = "0, 12.5, 25, 37.5, 50, 62.5, 75, 87.5 or 100";

// The dimmed value of one field of `bits` bits, by the brightness in
// eighths: the field's half, quarter and eighth, rounded down, for the
// binary digits of `eighths` that are 1; with hybrid lines then the field's
// share of what that took away, r + (f - r) * f / 2^bits, rounded down.
uint32_t DimField(uint32_t f, int bits, int eighths, bool hybrid) {
    if (eighths == 8) return f;
    const uint32_t r =
        (eighths & 4 ? f / 2 : 0) + (eighths & 2 ? f / 4 : 0) + (eighths & 1 ? f / 8 : 0);
    return hybrid ? r + (f - r) * f / (1u << bits) : r;
}

// The dimmed pixel, field by field: RGB565's three fields, or every byte of
// XRGB8888 (the unused one too).
uint32_t DimPixel(uint32_t p, unsigned format, int eighths, bool hybrid) {
    struct Field {
        int shift, bits;
    };
    static const Field kRgb565Fields[] = {{11, 5}, {5, 6}, {0, 5}, {0, 0}}; // none in the last
    static const Field kXrgb8888Fields[] = {{24, 8}, {16, 8}, {8, 8}, {0, 8}};
    uint32_t out = 0;
    for (const Field &field : format == kRgb565 ? kRgb565Fields : kXrgb8888Fields) {
        const uint32_t max = (1u << field.bits) - 1;
        out |= DimField(p >> field.shift & max, field.bits, eighths, hybrid) << field.shift;
    }
    return out;
}

uint32_t ReadPixel(const unsigned char *p, size_t bytes) {
    uint32_t v = 0;
    std::memcpy(&v, p, bytes); // little-endian, as every host of this filter
    return v;
}

// The settings other than brightness, as the .filt file writes them.
struct LookCase {
    int scale;
    bool vertical, paired;
    int dimmedRows = 0; // 0: not given, which dims scale / 2
    bool hybrid = false;
};

const LookCase kDefaultLook{2, false, false};

// Every combination of scale, lines and tall frames the filter takes.
const LookCase kLooks[] = {{2, false, false}, {2, false, true}, {2, true, false},
                           {3, false, false}, {3, true, false}, {4, false, false},
                           {4, false, true},  {4, true, false}};

// Looks of the line controls: rows (columns) dimmed at each scale, and
// hybrid lines, with vertical lines and paired frames too.
const LookCase kControlLooks[] = {
    {3, false, false, 2},      {4, false, false, 1},      {4, false, false, 3},
    {3, true, false, 2},       {4, true, false, 1},       {4, true, false, 3},
    {4, false, true, 1},       {4, false, true, 3},       {2, false, false, 1, true},
    {2, true, false, 0, true}, {2, false, true, 0, true}, {3, false, false, 0, true},
    {4, true, false, 3, true}};

std::string LookName(const LookCase &look) {
    return std::to_string(look.scale) + "x" + (look.vertical ? "_vertical" : "") +
           (look.paired ? "_paired" : "") +
           (look.dimmedRows > 0 ? "_dimmed" + std::to_string(look.dimmedRows) : "") +
           (look.hybrid ? "_hybrid" : "");
}

// A .filt file's texts: brightness `eighths` (none when negative), and the
// look, each key written only where it differs from the default so that the
// defaults are taken too.
SoftfilterSettings SettingsFor(int eighths, const LookCase &look) {
    SoftfilterSettings settings;
    if (eighths >= 0) settings.texts["brightness"] = kBrightness[eighths];
    if (look.dimmedRows > 0) settings.texts["dimmed_rows"] = std::to_string(look.dimmedRows);
    if (look.hybrid) settings.texts["hybrid"] = "on";
    if (look.scale != 2) settings.texts["scale"] = std::to_string(look.scale);
    if (look.vertical) settings.texts["lines"] = "vertical";
    if (look.paired) settings.texts["tall_frames"] = "paired";
    return settings;
}

// The rules: a frame larger than the maximum announced at create is drawn
// as its top-left part of the maximum's size; each source pixel becomes an
// N x N block, or, for a paired frame (tall_frames = paired, a maximum of at
// least 400 lines, more than half of it in the frame), N x N/2.  Output row
// y is dimmed when y % N < d, or with vertical lines output column x when
// x % N < d, d the dimmed rows given or N / 2.
struct Model {
    unsigned format;
    int eighths;
    LookCase look;
    unsigned maxWidth, maxHeight;

    unsigned Width(unsigned w) const { return std::min(w, maxWidth); }
    unsigned Lines(unsigned h) const { return std::min(h, maxHeight); }
    unsigned RowsPerLine(unsigned h) const {
        const bool paired = look.paired && maxHeight >= 400 && 2 * Lines(h) > maxHeight;
        return unsigned(paired ? look.scale / 2 : look.scale);
    }
    unsigned OutWidth(unsigned w) const { return unsigned(look.scale) * Width(w); }
    unsigned OutHeight(unsigned h) const { return RowsPerLine(h) * Lines(h); }

    // Checks every pixel of a frame's output, and that no row wrote into the
    // gap after it; the frame is w x h as sent, before any clipping.
    void Check(const unsigned char *in, size_t inStride, unsigned w, unsigned h,
               const unsigned char *out, size_t outStride, unsigned char gapByte) const {
        const size_t px = PixelBytes(format);
        const unsigned n = unsigned(look.scale), rowsPerLine = RowsPerLine(h);
        const unsigned dimmedRows = look.dimmedRows > 0 ? unsigned(look.dimmedRows) : n / 2;
        const size_t rowBytes = OutWidth(w) * px;
        std::vector<uint32_t> plain(Width(w)), dimmed(Width(w));
        std::vector<unsigned char> want(rowBytes);
        for (unsigned y = 0; y < OutHeight(h); ++y) {
            if (y % rowsPerLine == 0)
                for (unsigned x = 0; x < Width(w); ++x) {
                    plain[x] = ReadPixel(in + (y / rowsPerLine) * inStride + x * px, px);
                    dimmed[x] = DimPixel(plain[x], format, eighths, look.hybrid);
                }
            for (unsigned x = 0; x < OutWidth(w); ++x) {
                const bool dim = (look.vertical ? x : y) % n < dimmedRows;
                std::memcpy(&want[x * px], dim ? &dimmed[x / n] : &plain[x / n], px);
            }
            const unsigned char *row = out + y * outStride;
            if (std::memcmp(row, want.data(), rowBytes) != 0)
                for (unsigned x = 0; x < OutWidth(w); ++x)
                    ASSERT_EQ(ReadPixel(row + x * px, px), ReadPixel(&want[x * px], px))
                        << "row " << y << ", pixel " << x;
            if (y + 1 < OutHeight(h))
                for (size_t gap = rowBytes; gap < outStride; ++gap)
                    ASSERT_EQ(row[gap], gapByte) << "row " << y << " wrote past its end";
        }
    }

    // The frame of rows `outStride` apart, which may be less than a row, as
    // the rules draw it: each row written whole, top to bottom, so that
    // where rows overlap the later one wins.
    std::vector<unsigned char> Drawn(const unsigned char *in, size_t inStride, unsigned w,
                                     unsigned h, size_t outStride) const {
        const size_t px = PixelBytes(format), rowBytes = OutWidth(w) * px;
        const unsigned n = unsigned(look.scale), rowsPerLine = RowsPerLine(h);
        const unsigned dimmedRows = look.dimmedRows > 0 ? unsigned(look.dimmedRows) : n / 2;
        std::vector<unsigned char> out((OutHeight(h) - 1) * outStride + rowBytes, 0);
        for (unsigned y = 0; y < OutHeight(h); ++y) {
            const unsigned char *line = in + (y / rowsPerLine) * inStride;
            for (unsigned x = 0; x < OutWidth(w); ++x) {
                const uint32_t p = ReadPixel(line + (x / n) * px, px);
                const bool dim = (look.vertical ? x : y) % n < dimmedRows;
                const uint32_t drawn = dim ? DimPixel(p, format, eighths, look.hybrid) : p;
                std::memcpy(&out[y * outStride + x * px], &drawn, px);
            }
        }
        return out;
    }
};

void FillSource(unsigned char *data, size_t bytes, unsigned seed) {
    for (size_t i = 0; i < bytes; ++i)
        data[i] = static_cast<unsigned char>(((i + seed * 7919) * 2654435761u) >> 13);
}

class Softfilter : public testing::Test {
  protected:
    void *Create(unsigned format, unsigned maxWidth, unsigned maxHeight, unsigned threads,
                 SoftfilterSettings &settings, unsigned outFormat = 0) const {
        return impl_->create(&kSoftfilterConfig, format, outFormat != 0 ? outFormat : format,
                             maxWidth, maxHeight, threads, 0, &settings);
    }

    // Whether create takes `texts`, and what it writes to standard error.
    bool Takes(const std::map<std::string, std::string> &texts, std::string *written) const {
        SoftfilterSettings settings{texts, {}};
        testing::internal::CaptureStderr();
        void *filter = Create(kXrgb8888, 320, 480, 1, settings);
        *written = testing::internal::GetCapturedStderr();
        if (filter != nullptr) impl_->destroy(filter);
        return filter != nullptr;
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
    for (const char *percent :
         {"-50", "-1",  "1",   "12",    "13",   "24",   "49",   "51", "60",  "62",    "99",
          "101", "150", "255", "12.50", "62,5", "12.6", "37.4", ".5", "87.", "87.5.", "-12.5"}) {
        SoftfilterSettings settings{{{"brightness", percent}}, {}};
        const std::string line = std::string("scanline50: scanline50_brightness = ") + percent +
                                 ": takes " + kTakesBrightness + "\n";
        for (const unsigned format : {kRgb565, kXrgb8888}) {
            testing::internal::CaptureStderr();
            EXPECT_EQ(Create(format, 320, 240, 1, settings), nullptr) << percent;
            EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
        }
    }
    SoftfilterSettings settings;
    EXPECT_EQ(Create(kRgb565, 320, 240, 1, settings, kXrgb8888), nullptr);
    EXPECT_EQ(Create(kXrgb8888, 320, 240, 1, settings, kRgb565), nullptr);
    for (const unsigned format : {0u, kRgb565 | kXrgb8888, 1u << 2})
        EXPECT_EQ(Create(format, 320, 240, 1, settings), nullptr) << format;
}

// What each setting takes, as a refusal's line gives it (dimmed_rows at the
// default scale).
const std::map<std::string, std::string> kTakes = {
    {"brightness", kTakesBrightness},  {"scale", "2, 3 or 4"},  {"lines", "horizontal or vertical"},
    {"tall_frames", "full or paired"}, {"hybrid", "off or on"}, {"dimmed_rows", "1 at scale 2"},
};

// Each setting is one of its words, blanks around it allowed: no number
// read as far as it goes, in another base, as a fraction, or in another
// case; and paired lines need an even scale and horizontal lines.  Each
// refusal writes one line that names the setting and what it takes.
TEST_F(Softfilter, CreateRefusesEveryOtherText) {
    const std::map<std::string, std::vector<std::string>> refused = {
        {"brightness",
         {"0.75", "0.5", "abc", "half", "", " ", "75.9", "0x32", "062", "+50", "50%", "5 0", "-0",
          "1e2", "50\n", "100.0", "050"}},
        {"scale", {"1", "5", "3x", "x3", "0", "", "2.0", "+2", "02", "three", "-2"}},
        {"lines", {"diagonal", "Vertical", "HORIZONTAL", "", "vertical lines", "v", "1"}},
        {"tall_frames", {"yes", "no", "Paired", "", "full frames", "0", "1", "true"}},
        {"hybrid", {"yes", "1", "true", "On", "OFF", "", "on off"}},
        {"dimmed_rows", {"0", "2", "3", "4", "one", "", "1.0", "01", "+1", "-1"}},
    };
    for (const auto &[key, texts] : refused)
        for (const std::string &text : texts) {
            SoftfilterSettings settings{{{key, text}}, {}};
            testing::internal::CaptureStderr();
            EXPECT_EQ(Create(kRgb565, 320, 240, 1, settings), nullptr)
                << key << " = '" << text << "'";
            const std::string line = testing::internal::GetCapturedStderr();
            const std::string begins = "scanline50: scanline50_" + key + " = ";
            const std::string ends = ": takes " + kTakes.at(key) + "\n";
            EXPECT_TRUE(line.size() > begins.size() + ends.size() &&
                        line.compare(0, begins.size(), begins) == 0 &&
                        line.compare(line.size() - ends.size(), ends.size(), ends) == 0 &&
                        std::count(line.begin(), line.end(), '\n') == 1)
                << key << " = '" << text << "' wrote '" << line << "'";
        }
    const std::vector<std::map<std::string, std::string>> combinations = {
        {{"scale", "3"}, {"tall_frames", "paired"}},
        {{"lines", "vertical"}, {"tall_frames", "paired"}},
        {{"scale", "4"}, {"lines", "vertical"}, {"tall_frames", "paired"}},
    };
    for (const auto &texts : combinations) {
        std::string written;
        EXPECT_FALSE(Takes(texts, &written)) << texts.size();
        EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
    }
}

// The exact line of each kind of refusal: the setting as a .filt file spells
// it, its value as given (quoted where it is empty or holds blanks, control
// characters escaped, so that it stays one line; a long one cut) and what
// the setting takes; for settings refused together, both and why.  The first
// refusal alone.
TEST_F(Softfilter, RefusalsSayWhy) {
    const auto Repeated = [](const std::string &text, int times) {
        std::string repeated;
        for (int i = 0; i < times; ++i)
            repeated += text;
        return repeated;
    };
    const struct {
        std::map<std::string, std::string> texts;
        std::string line;
    } refusals[] = {
        {{{"scale", "5"}}, "scanline50: scanline50_scale = 5: takes 2, 3 or 4\n"},
        {{{"brightness", "55"}},
         "scanline50: scanline50_brightness = 55: takes " + kTakesBrightness + "\n"},
        {{{"brightness", "75%"}},
         "scanline50: scanline50_brightness = 75%: takes " + kTakesBrightness + "\n"},
        {{{"brightness", ""}},
         "scanline50: scanline50_brightness = \"\": takes " + kTakesBrightness + "\n"},
        {{{"brightness", " 75 9\t"}},
         "scanline50: scanline50_brightness = \" 75 9\\t\": takes " + kTakesBrightness + "\n"},
        {{{"brightness", "50\r"}},
         "scanline50: scanline50_brightness = \"50\\x0d\": takes " + kTakesBrightness + "\n"},
        {{{"lines", "Vertical"}},
         "scanline50: scanline50_lines = Vertical: takes horizontal or vertical\n"},
        {{{"lines", "\"v\\"}},
         "scanline50: scanline50_lines = \"\\\"v\\\\\": takes horizontal or vertical\n"},
        {{{"tall_frames", "yes"}},
         "scanline50: scanline50_tall_frames = yes: takes full or paired\n"},
        {{{"brightness", "62,5"}},
         "scanline50: scanline50_brightness = 62,5: takes " + kTakesBrightness + "\n"},
        {{{"hybrid", "yes"}}, "scanline50: scanline50_hybrid = yes: takes off or on\n"},
        {{{"dimmed_rows", "2"}}, "scanline50: scanline50_dimmed_rows = 2: takes 1 at scale 2\n"},
        {{{"scale", "3"}, {"dimmed_rows", "3"}},
         "scanline50: scanline50_dimmed_rows = 3: takes 1 or 2 at scale 3\n"},
        {{{"scale", "4"}, {"dimmed_rows", "0"}},
         "scanline50: scanline50_dimmed_rows = 0: takes 1, 2 or 3 at scale 4\n"},
        {{{"scale", "4"}, {"dimmed_rows", "4"}},
         "scanline50: scanline50_dimmed_rows = 4: takes 1, 2 or 3 at scale 4\n"},
        {{{"scale", std::string(300, '7')}},
         "scanline50: scanline50_scale = " + std::string(40, '7') + "...: takes 2, 3 or 4\n"},
        {{{"scale", std::string(100, '\x01')}},
         "scanline50: scanline50_scale = \"" + Repeated("\\x01", 40) + "...\": takes 2, 3 or 4\n"},
        {{{"brightness", "60"}, {"scale", "5"}},
         "scanline50: scanline50_brightness = 60: takes " + kTakesBrightness + "\n"},
        {{{"scale", "3"}, {"tall_frames", "paired"}},
         "scanline50: scanline50_tall_frames = paired with scanline50_scale = 3: a block of 3 "
         "rows does not split into pairs; paired takes scale 2 or 4\n"},
        {{{"scale", " 4"}, {"lines", "vertical"}, {"tall_frames", "paired "}},
         "scanline50: scanline50_tall_frames = paired with scanline50_lines = vertical: "
         "vertical lines dim columns, not rows in pairs; paired takes horizontal lines\n"},
    };
    for (const auto &refusal : refusals) {
        std::string written;
        EXPECT_FALSE(Takes(refusal.texts, &written)) << refusal.line;
        EXPECT_EQ(written, refusal.line);
    }
}

// The texts taken, with blanks, each drawn as its word: checked on a
// frame, so that a blank read as a digit or a word matched by its prefix
// shows.
TEST_F(Softfilter, TakesEachWordWithBlanksAround) {
    struct Accepted {
        std::map<std::string, std::string> texts;
        int eighths;
        LookCase look;
    };
    const Accepted accepted[] = {
        {{{"brightness", " 75"}}, 6, kDefaultLook},
        {{{"brightness", "25\t"}}, 2, kDefaultLook},
        {{{"brightness", "\t 0 \t"}}, 0, kDefaultLook},
        {{{"brightness", "100"}}, 8, kDefaultLook},
        {{{"brightness", "12.5"}}, 1, kDefaultLook},
        {{{"brightness", " 37.5"}}, 3, kDefaultLook},
        {{{"brightness", "62.5 "}}, 5, kDefaultLook},
        {{{"brightness", "87.5"}}, 7, kDefaultLook},
        {{{"scale", " 3 "}}, 4, {3, false, false}},
        {{{"scale", "4"}, {"lines", " vertical"}}, 4, {4, true, false}},
        {{{"lines", "horizontal "}, {"tall_frames", "full"}}, 4, kDefaultLook},
        {{{"tall_frames", "\tpaired"}, {"scale", "4"}}, 4, {4, false, true}},
        {{{"hybrid", " on"}}, 4, {2, false, false, 0, true}},
        {{{"hybrid", "off"}}, 4, kDefaultLook},
        {{{"dimmed_rows", "1 "}}, 4, kDefaultLook},
        {{{"dimmed_rows", "3"}, {"scale", "4"}}, 4, {4, false, false, 3}},
        {{{"dimmed_rows", "\t2"}, {"scale", "3"}, {"lines", "vertical"}}, 4, {3, true, false, 2}},
    };
    for (const Accepted &a : accepted) {
        SCOPED_TRACE(a.texts.begin()->first + " = '" + a.texts.begin()->second + "'");
        std::string written;
        EXPECT_TRUE(Takes(a.texts, &written));
        EXPECT_EQ(written, "") << "a preset taken writes nothing";
        const unsigned w = 9, h = 450;
        SoftfilterInstance filter(module_, kRgb565, w, h, 1, {a.texts, {}});
        const Model model{kRgb565, a.eighths, a.look, w, h};
        const size_t inStride = 2 * w, outStride = 2 * model.OutWidth(w);
        GuardedBuffer in(h * inStride), out(model.OutHeight(h) * outStride);
        FillSource(in.data(), in.size(), 1);
        filter.Process(out.data(), outStride, in.data(), w, h, inStride);
        model.Check(in.data(), inStride, w, h, out.data(), outStride, 0);
        if (HasFatalFailure()) return;
    }
}

// RetroArch looks each key up as filter_KEY, then scanline50_KEY: the
// filter asks for each by the key alone, once.
TEST_F(Softfilter, AsksForEachSettingOnceByItsKey) {
    SoftfilterSettings settings;
    void *filter = Create(kRgb565, 640, 480, 1, settings);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(settings.keysAsked,
              (std::vector<std::string>{"brightness", "scale", "lines", "tall_frames", "hybrid",
                                        "dimmed_rows"}));
    impl_->destroy(filter);
}

// The size RetroArch hands on to the video driver and the recorder, for
// every look, frames within the maximum and past it.
TEST_F(Softfilter, OutputSizeFollowsTheLookAndTheMaximum) {
    const unsigned sizes[][2] = {{0, 0},     {1, 1},     {320, 224}, {320, 225}, {320, 448},
                                 {321, 449}, {5000, 3},  {3, 5000},  {640, 480}, {641, 481},
                                 {200, 200}, {200, 201}, {1, 399}};
    for (const unsigned format : {kRgb565, kXrgb8888})
        for (const unsigned maxHeight : {400u, 448u, 399u}) {
            for (const LookCase &look : kLooks) {
                SoftfilterSettings settings = SettingsFor(-1, look);
                void *filter = Create(format, 320, maxHeight, 1, settings);
                ASSERT_NE(filter, nullptr) << LookName(look);
                const Model model{format, 4, look, 320, maxHeight};
                for (const auto &size : sizes) {
                    unsigned w = 0, h = 0;
                    impl_->query_output_size(filter, &w, &h, size[0], size[1]);
                    EXPECT_EQ(w, model.OutWidth(size[0])) << LookName(look) << " " << size[0];
                    EXPECT_EQ(h, model.OutHeight(size[1])) << LookName(look) << " " << size[1];
                }
                impl_->destroy(filter);
            }
        }
}

struct FrameCase {
    LookCase look;
    unsigned format;
    int eighths; // -1: no brightness setting, which draws as 4 eighths
    unsigned threads;
    unsigned width, height;
    size_t inSlack, outSlack; // pixels past each line and row: strides are whole pixels
};

std::string Name(const FrameCase &c) {
    return LookName(c.look) + "_" + std::string(c.format == kRgb565 ? "RGB565" : "XRGB8888") + "_" +
           (c.eighths < 0 ? std::string("default") : std::to_string(c.eighths) + "eighths") + "_" +
           std::to_string(c.threads) + "threads_" + std::to_string(c.width) + "x" +
           std::to_string(c.height) + "_slack" + std::to_string(c.inSlack) + "_" +
           std::to_string(c.outSlack);
}

class Frames : public Softfilter, public testing::WithParamInterface<FrameCase> {};

TEST_P(Frames, EveryOutputPixelFollowsTheRules) {
    const FrameCase c = GetParam();
    SoftfilterInstance filter(module_, c.format, c.width, c.height, c.threads,
                              SettingsFor(c.eighths, c.look));
    ASSERT_GE(filter.packets(), 1u);
    ASSERT_LE(filter.packets(), c.threads);

    const size_t px = PixelBytes(c.format);
    const Model model{c.format, c.eighths < 0 ? 4 : c.eighths, c.look, c.width, c.height};
    // The largest frame, then smaller ones, as a core may change its size.
    for (const unsigned divisor : {1u, 3u}) {
        const unsigned w = c.width / divisor, h = c.height / divisor;
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const size_t inStride = (w + c.inSlack) * px;
        const size_t outStride = (model.OutWidth(w) + c.outSlack) * px;
        const size_t outRows = model.OutHeight(h);
        GuardedBuffer in(h == 0 ? 0 : (h - 1) * inStride + w * px);
        GuardedBuffer out(outRows == 0 ? 0 : (outRows - 1) * outStride + model.OutWidth(w) * px);
        FillSource(in.data(), in.size(), 0);
        std::memset(out.data(), 0xA5, out.size());

        filter.Process(out.data(), outStride, in.data(), w, h, inStride);

        model.Check(in.data(), inStride, w, h, out.data(), outStride, 0xA5);
        if (HasFatalFailure()) return;
    }
}

std::vector<FrameCase> FrameCases() {
    std::vector<FrameCase> cases;
    for (const unsigned format : {kRgb565, kXrgb8888}) {
        const LookCase d = kDefaultLook;
        for (int eighths = -1; eighths <= 8; ++eighths)
            cases.push_back({d, format, eighths, 1, 37, 5, 0, 0});
        // Tiny and odd frames, wider strides, more threads than lines.
        cases.push_back({d, format, 6, 1, 1, 1, 0, 0});
        cases.push_back({d, format, 2, 3, 7, 2, 3, 5});
        cases.push_back({d, format, 4, 16, 320, 240, 0, 0});
        cases.push_back({d, format, 0, 4, 203, 97, 2, 6});
        // Large enough for several bands.
        cases.push_back({d, format, 6, 4, 1920, 1080, 0, 0});
        cases.push_back({d, format, 4, 8, 2047, 1153, 4, 2});
        // More threads than the most bands a frame is cut into.
        cases.push_back({d, format, 2, 32, 1920, 1080, 1, 3});
        // Every look at every brightness in quarters; then odd sizes, a
        // tall frame of odd height (paired at full size, not at a third),
        // thread counts from 1 to 16, and frames large enough to stream.
        for (const LookCase &look : kLooks) {
            for (const int eighths : {-1, 0, 2, 4, 6, 8})
                cases.push_back({look, format, eighths, 1, 37, 6, 0, 0});
            cases.push_back({look, format, 8, 1, 1, 1, 0, 0});
            cases.push_back({look, format, 2, 2, 5, 3, 1, 3});
            cases.push_back({look, format, 6, 16, 203, 449, 3, 1});
            cases.push_back({look, format, 0, 5, 641, 481, 0, 7});
            cases.push_back({look, format, 4, 12, 1283, 721, 1, 1});
            // The odd eighths in every look, with hybrid lines too.
            for (const int eighths : {1, 3, 5, 7}) {
                cases.push_back({look, format, eighths, 1, 37, 6, 0, 0});
                LookCase hybrid = look;
                hybrid.hybrid = true;
                cases.push_back({hybrid, format, eighths, 2, 41, 7, 1, 0});
            }
        }
        // The line controls' looks at every brightness, and at odd sizes;
        // streamed on several bands the 2x looks, whose streamed rows are
        // others than the cached ones', and thin 4x lines.
        for (const LookCase &look : kControlLooks) {
            for (int eighths = 0; eighths <= 8; ++eighths)
                cases.push_back({look, format, eighths, 1, 37, 6, 0, 0});
            cases.push_back({look, format, 5, 3, 203, 449, 3, 1});
            if (look.scale == 2 || look.dimmedRows == 1)
                cases.push_back({look, format, 4, 12, 1283, 721, 1, 1});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, Frames, testing::ValuesIn(FrameCases()),
                         [](const testing::TestParamInfo<FrameCase> &info) {
                             return Name(info.param);
                         });

// Every value of every channel through each drawer at every brightness,
// with hybrid lines and without, against the model: a 256 x 256 RGB565
// frame of every pixel word, and XRGB8888 lines whose every byte takes
// every value.  At 2x, and 3x and 4x with vertical lines, which draw by the
// hand-written rows of their own rule where a drawer has them.
TEST_F(Softfilter, EveryChannelValueDimsByTheRule) {
    const LookCase looks[] = {kDefaultLook, {3, true, false, 2}, {4, true, false, 1}};
    for (const unsigned format : {kRgb565, kXrgb8888}) {
        const unsigned w = 256, h = format == kRgb565 ? 256 : 4;
        const size_t px = PixelBytes(format), inStride = w * px;
        std::vector<unsigned char> in(h * inStride);
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x) {
                // Each byte position a different order of 0 to 255.
                const uint32_t word =
                    format == kRgb565 ? y << 8 | x
                                      : uint32_t(x) << 24 | uint32_t(255 - x) << 16 |
                                            uint32_t(x ^ (0x5A + y)) << 8 | ((x * 37 + y) & 255);
                std::memcpy(&in[y * inStride + x * px], &word, px);
            }
        for (const softfilter_simd_mask_t simd : DrawerMasks())
            for (LookCase look : looks)
                for (const bool hybrid : {false, true})
                    for (int eighths = 0; eighths <= 8; ++eighths) {
                        look.hybrid = hybrid;
                        SCOPED_TRACE(LookName(look) + " at " + kBrightness[eighths] + ", mask " +
                                     std::to_string(simd) + ", format " + std::to_string(format));
                        const Model model{format, eighths, look, w, h};
                        const size_t outStride = model.OutWidth(w) * px;
                        std::vector<unsigned char> out(model.OutHeight(h) * outStride);
                        SoftfilterInstance filter(module_, format, w, h, 1,
                                                  SettingsFor(eighths, look), simd);
                        filter.Process(out.data(), outStride, in.data(), w, h, inStride);
                        model.Check(in.data(), inStride, w, h, out.data(), outStride, 0);
                        if (HasFatalFailure()) return;
                    }
    }
}

// The least width whose output, `height` lines high, is `bytes` or more.
unsigned WidthFor(unsigned format, const LookCase &look, unsigned height, size_t bytes) {
    const Model model{format, 4, look, ~0u, height};
    const size_t column = look.scale * model.OutHeight(height) * PixelBytes(format);
    return unsigned((bytes + column - 1) / column);
}

// Output bytes from which a frame on one band streams (filter/streaming.h),
// and from which a frame in bands does (retroarch/bands.h).
constexpr size_t kStreamsOnOneBand = size_t(1280) * 720 * 16;
constexpr size_t kStreamsInBands = size_t(48) << 20;

// libretro gives the pitch in bytes, and it need not be a whole number of
// pixels: source line k starts k pitches after the first, in every band of
// every split, in every look, cached and streamed, by the baseline drawer
// and by the CPU's own.
TEST_F(Softfilter, LinesStartWholePitchesOfBytesApart) {
    struct Split {
        unsigned height;
        size_t bytes; // the least output: the width follows
        std::vector<unsigned> threads;
        bool everyMask; // else only the CPU's: the rows are the same at any size
    };
    const Split splits[] = {
        {5, 4096, {1}, true},                   // 13 to 103 pixels wide
        {481, size_t(5) << 20, {3, 16}, false}, // in the caches, on 3 bands and on 6
        {721, kStreamsOnOneBand, {1}, false},
    };
    for (const unsigned format : {kRgb565, kXrgb8888}) {
        const size_t px = PixelBytes(format);
        for (const LookCase &look : kLooks)
            for (const Split &split : splits)
                for (const unsigned threads : split.threads)
                    for (const softfilter_simd_mask_t simd : DrawerMasks()) {
                        if (simd != CpuSimdMask() && !split.everyMask) continue;
                        const unsigned h = split.height;
                        const unsigned w = WidthFor(format, look, h, split.bytes);
                        // 2 * w + 1 for RGB565, 4 * w + 3 for XRGB8888.
                        const size_t inStride = w * px + px - 1;
                        SCOPED_TRACE(LookName(look) + ", " + std::to_string(format) + ", " +
                                     std::to_string(w) + " x " + std::to_string(h) + ", pitch " +
                                     std::to_string(inStride) + ", " + std::to_string(threads) +
                                     " threads, mask " + std::to_string(simd));
                        SoftfilterInstance filter(module_, format, w, h, threads,
                                                  SettingsFor(2, look), simd);
                        const Model model{format, 2, look, w, h};
                        const size_t outStride = model.OutWidth(w) * px;
                        GuardedBuffer in((h - 1) * inStride + w * px);
                        GuardedBuffer out(model.OutHeight(h) * outStride);
                        FillSource(in.data(), in.size(), threads);
                        filter.Process(out.data(), outStride, in.data(), w, h, inStride);
                        model.Check(in.data(), inStride, w, h, out.data(), outStride, 0);
                        if (HasFatalFailure()) return;
                    }
    }
}

// The output pitch too is in bytes, and a host may give one that is not a
// whole number of pixels, or a buffer at an address off the pixels'
// alignment: each row then starts at any byte.  Every look by every drawer
// on small frames, and on x86, whose SSE2 rows stream, frames that stream
// past the caches at 2x, whose rows stream by themselves (the other looks'
// stream through the pieces the rows tests start at any byte).
TEST_F(Softfilter, OutputRowsStartAtAnyByte) {
    struct Size {
        unsigned height;
        size_t bytes; // the least output: the width follows
        bool everyLook;
    };
    const std::vector<Size> sizes = {
        {5, 4096, true},
#if defined(__i386__) || defined(__x86_64__)
        {721, kStreamsOnOneBand, false},
#endif
    };
    for (const unsigned format : {kRgb565, kXrgb8888}) {
        const size_t px = PixelBytes(format);
        // Pitch and start: a pitch of whole pixels and px - 1 bytes, rows at
        // every byte in turn; a start px - 1 bytes off, every row with it.
        const struct { size_t pitchBytes, startBytes; } layouts[] = {{px - 1, 0}, {0, px - 1}};
        for (const Size &size : sizes)
            for (const LookCase &look : kLooks) {
                if (!size.everyLook && (look.scale != 2 || look.vertical)) continue;
                for (const auto &layout : layouts)
                    for (const softfilter_simd_mask_t simd : DrawerMasks()) {
                        const unsigned h = size.height;
                        const unsigned w = WidthFor(format, look, h, size.bytes);
                        const Model model{format, 6, look, w, h};
                        const size_t rowBytes = model.OutWidth(w) * px;
                        const size_t outStride = rowBytes + layout.pitchBytes;
                        const size_t outBytes = (model.OutHeight(h) - 1) * outStride + rowBytes;
                        SCOPED_TRACE(LookName(look) + ", " + std::to_string(format) + ", " +
                                     std::to_string(w) + " x " + std::to_string(h) + ", pitch " +
                                     std::to_string(outStride) + ", mask " + std::to_string(simd));
                        SoftfilterInstance filter(module_, format, w, h, 1, SettingsFor(6, look),
                                                  simd);
                        const size_t inStride = w * px;
                        GuardedBuffer in(h * inStride);
                        // The buffer ends at the guard, so its size sets the start.
                        GuardedBuffer out(outBytes +
                                          (2 * px - layout.startBytes - outBytes % px) % px);
                        ASSERT_EQ(reinterpret_cast<uintptr_t>(out.data()) % px, layout.startBytes);
                        FillSource(in.data(), in.size(), 3);
                        filter.Process(out.data(), outStride, in.data(), w, h, inStride);
                        model.Check(in.data(), inStride, w, h, out.data(), outStride, 0);
                        if (HasFatalFailure()) return;
                    }
            }
    }
}

// Rows closer than a row's length overlap, and the later row wins, on any
// number of threads: each frame's packets run one after another, last band
// first, as any thread timing may run them, and the frame is still the one
// drawn top to bottom.  On frames that split into bands, in a look drawn a
// row at a time, one whose line rows are drawn together, and paired lines.
TEST_F(Softfilter, OverlappingRowsOnSeveralThreadsLetTheLaterWin) {
    const unsigned h = 481, threads = 3;
    const LookCase looks[] = {{2, false, false}, {3, false, false}, {4, false, true}};
    for (const unsigned format : {kRgb565, kXrgb8888})
        for (const LookCase &look : looks) {
            const size_t px = PixelBytes(format);
            const unsigned w = WidthFor(format, look, h, size_t(5) << 20);
            const Model model{format, 2, look, w, h};
            const size_t rowBytes = model.OutWidth(w) * px;
            // A pixel of overlap, and rows three to a row's length.
            for (const size_t outStride : {rowBytes - px, rowBytes / px / 3 * px}) {
                SCOPED_TRACE(LookName(look) + ", " + std::to_string(format) + ", " +
                             std::to_string(w) + " x " + std::to_string(h) + ", pitch " +
                             std::to_string(outStride));
                SoftfilterSettings settings = SettingsFor(2, look);
                void *filter = impl_->create(&kSoftfilterConfig, format, format, w, h, threads,
                                             CpuSimdMask(), &settings);
                ASSERT_NE(filter, nullptr);
                const unsigned packetCount = impl_->query_num_threads(filter);
                ASSERT_GT(packetCount, 1u) << "the frame should be drawn on several threads";
                std::vector<unsigned char> in(size_t(h) * w * px);
                FillSource(in.data(), in.size(), 4);
                const std::vector<unsigned char> want =
                    model.Drawn(in.data(), w * px, w, h, outStride);
                GuardedBuffer out(want.size());
                std::vector<softfilter_work_packet> packets(packetCount);
                impl_->get_work_packets(filter, packets.data(), out.data(), outStride, in.data(), w,
                                        h, w * px);
                for (unsigned i = packetCount; i-- > 0;)
                    packets[i].work(filter, packets[i].thread_data);
                impl_->destroy(filter);
                ASSERT_EQ(std::memcmp(out.data(), want.data(), want.size()), 0)
                    << "the rows drawn over one another by several bands";
            }
        }
}

// Frames as RetroArch hands them on: one output buffer, sized from the
// output of the largest frame announced at create and ending at a no-access
// page, and each frame's output stride from its own output width.
class RetroArchFrames : public Softfilter {
  protected:
    // Sends each frame of `sizes` in turn, checks every output pixel, and
    // that the filter reports the size it drew.
    void Run(unsigned format, const LookCase &look, unsigned threads, unsigned maxWidth,
             unsigned maxHeight, const std::vector<std::pair<unsigned, unsigned>> &sizes) {
        SoftfilterInstance filter(module_, format, maxWidth, maxHeight, threads,
                                  SettingsFor(6, look));
        const Model model{format, 6, look, maxWidth, maxHeight};
        const size_t px = PixelBytes(format);
        unsigned maxOutWidth = 0, maxOutHeight = 0;
        filter.OutputSize(maxWidth, maxHeight, &maxOutWidth, &maxOutHeight);
        GuardedBuffer out(size_t(maxOutWidth) * maxOutHeight * px);
        unsigned seed = 0;
        for (const auto &[w, h] : sizes) {
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + " sent");
            unsigned outWidth = 0, outHeight = 0;
            filter.OutputSize(w, h, &outWidth, &outHeight);
            ASSERT_EQ(outWidth, model.OutWidth(w));
            ASSERT_EQ(outHeight, model.OutHeight(h));
            const size_t inStride = (w + 3) * px, outStride = outWidth * px;
            std::vector<unsigned char> in(h * inStride);
            FillSource(in.data(), in.size(), ++seed);
            filter.Process(out.data(), outStride, in.data(), w, h, inStride);
            model.Check(in.data(), inStride, w, h, out.data(), outStride, 0);
            if (HasFatalFailure()) return;
        }
    }
};

// A core that sends more than it announced: the top-left part of the
// maximum's size is drawn, and nothing past RetroArch's buffer.
TEST_F(RetroArchFrames, LargerFramesThanTheMaximumAreClipped) {
    const std::vector<std::pair<unsigned, unsigned>> sizes = {
        {64, 40}, {65, 40}, {64, 41}, {100, 100}, {1000, 3}, {3, 1000}, {63, 39}, {64, 40}};
    for (const unsigned format : {kRgb565, kXrgb8888})
        for (const LookCase &look : kLooks) {
            SCOPED_TRACE(LookName(look));
            Run(format, look, 1, 64, 40, sizes);
            Run(format, look, 4, 640, 400, {{700, 500}, {640, 401}, {641, 100}, {640, 400}});
        }
}

// A game that switches between 224 and 448 lines under a maximum of 448,
// as interlaced menus and high-resolution screens do, with odd heights and
// too-tall frames between, on every thread count from 1 to 16.
TEST_F(RetroArchFrames, SwitchesBetweenLineCountsUnderOneMaximum) {
    const std::vector<std::pair<unsigned, unsigned>> sizes = {
        {320, 224}, {320, 448}, {640, 448}, {320, 224}, {512, 447}, {256, 225},
        {256, 223}, {640, 480}, {320, 1},   {320, 448}, {1, 448},   {320, 224}};
    for (unsigned threads = 1; threads <= 16; ++threads)
        for (const LookCase &look : kLooks) {
            const unsigned format = threads % 2 == 0 ? kXrgb8888 : kRgb565;
            SCOPED_TRACE(LookName(look) + ", " + std::to_string(threads) + " threads");
            Run(format, look, threads, 640, 448, sizes);
            if (HasFatalFailure()) return;
        }
}

// Each packet alone writes whole rows of its own, and together they write
// every byte of every row exactly once and nothing between rows: in every
// look, on a frame that splits in the caches (on 3 threads) and on one that
// streams in bands (48 MiB of output or more, on 2).  A byte counts as
// written by a packet when the packet, run alone over a frame of 0x00 bytes
// and again over one of 0xFF bytes, leaves the same value in it both times.
TEST_F(Softfilter, PacketsShareOutTheFrameWithoutOverlap) {
    constexpr size_t px = 4, gap = 3 * px;
    for (const LookCase &look : kLooks)
        for (const bool streams : {false, true}) {
            const unsigned h = 601, threads = streams ? 2 : 3;
            const unsigned w =
                WidthFor(kXrgb8888, look, h, streams ? kStreamsInBands : size_t(6) << 20);
            SCOPED_TRACE(LookName(look) + ", " + std::to_string(w) + " x " + std::to_string(h));
            const Model model{kXrgb8888, 4, look, w, h};
            const size_t rowBytes = model.OutWidth(w) * px, outStride = rowBytes + gap;
            const size_t rows = model.OutHeight(h), outBytes = (rows - 1) * outStride + rowBytes;
            ASSERT_EQ(rows * rowBytes >= kStreamsInBands, streams);

            SoftfilterSettings settings = SettingsFor(4, look);
            void *filter = impl_->create(&kSoftfilterConfig, kXrgb8888, kXrgb8888, w, h, threads,
                                         CpuSimdMask(), &settings);
            ASSERT_NE(filter, nullptr);
            const unsigned packetCount = impl_->query_num_threads(filter);
            ASSERT_GT(packetCount, 1u) << "the frame should be drawn on several threads";
            std::vector<unsigned char> in(size_t(w) * h * px);
            FillSource(in.data(), in.size(), 2);
            std::vector<softfilter_work_packet> packets(packetCount);
            std::vector<unsigned char> over0(outBytes), over1(outBytes), together(outBytes, 0);
            const std::vector<unsigned char> zeros(rowBytes, 0), ones(rowBytes, 0xFF);
            // What the packet did to bytes [at, at + n): true if it wrote every
            // one, false if none.
            const auto wrote = [&](size_t at, size_t n, unsigned packet) {
                if (std::memcmp(&over0[at], &over1[at], n) == 0) return true;
                EXPECT_TRUE(std::memcmp(&over0[at], zeros.data(), n) == 0 &&
                            std::memcmp(&over1[at], ones.data(), n) == 0)
                    << "packet " << packet << " wrote part of bytes " << at << " to " << at + n;
                return false;
            };
            std::vector<int> writer(rows, -1);
            for (unsigned i = 0; i < packetCount; ++i) {
                for (auto *over : {&over0, &over1}) {
                    std::memset(over->data(), over == &over0 ? 0x00 : 0xFF, outBytes);
                    impl_->get_work_packets(filter, packets.data(), over->data(), outStride,
                                            in.data(), w, h, w * px);
                    packets[i].work(filter, packets[i].thread_data);
                }
                for (size_t y = 0; y < rows; ++y) {
                    if (y + 1 < rows)
                        EXPECT_FALSE(wrote(y * outStride + rowBytes, gap, i))
                            << "packet " << i << " wrote past row " << y;
                    if (!wrote(y * outStride, rowBytes, i)) continue;
                    ASSERT_EQ(writer[y], -1) << "row " << y << " written by two packets";
                    writer[y] = int(i);
                    std::memcpy(&together[y * outStride], &over0[y * outStride], rowBytes);
                }
                if (HasFailure()) break;
            }
            // Put together, they are the frame that all the packets draw.
            std::memset(over0.data(), 0, outBytes);
            impl_->get_work_packets(filter, packets.data(), over0.data(), outStride, in.data(), w,
                                    h, w * px);
            for (const softfilter_work_packet &packet : packets)
                packet.work(filter, packet.thread_data);
            impl_->destroy(filter);
            for (size_t y = 0; y < rows; ++y)
                ASSERT_NE(writer[y], -1) << "row " << y << " written by no packet";
            EXPECT_TRUE(together == over0) << "alone, the packets draw other bytes";
            if (HasFailure()) return;
        }
}

// A host that offers its CPU's SIMD features, or fewer of them, gets the same
// pixels as one that offers none, every byte of the output buffer, in every format and dimming,
// and on frames in bands both in the caches and streamed.
TEST_F(Softfilter, EveryOfferedMaskDrawsTheSame) {
    const softfilter_simd_mask_t cpu = CpuSimdMask();
    if (cpu == 0) GTEST_SKIP() << "this CPU has no SIMD feature the filter builds for";
    struct Size {
        unsigned width, height, threads;
        size_t outSlack;
    };
    std::vector<LookCase> looks(std::begin(kLooks), std::end(kLooks));
    looks.insert(looks.end(), std::begin(kControlLooks), std::end(kControlLooks));
    for (const LookCase &look : looks) {
        const bool control = look.dimmedRows > 0 || look.hybrid;
        for (const unsigned format : {kRgb565, kXrgb8888}) {
            std::vector<Size> sizes = {
                {1, 1, 1, 0}, {37, 5, 1, 3}, {203, 97, 4, 6}, {203, 449, 3, 1}};
            // Large frames at 2x only, as the other looks' rows are the same at
            // any size: full HD on 4 threads in the caches (16.6 and 33 MB),
            // and 59 MB, past the 48 MiB from which frames in bands stream.
            if (look.scale == 2 && !look.vertical && !look.paired) {
                sizes.push_back({1920, 1080, 4, 0});
                sizes.push_back({2560, format == kRgb565 ? 2880u : 1440u, 4, 0});
            }
            // Every brightness in quarters, and an odd eighth; the line
            // controls' looks at 0, 50 and 62.5.
            const std::vector<int> brightnesses =
                control ? std::vector<int>{0, 4, 5} : std::vector<int>{0, 2, 4, 5, 6, 8};
            for (const int eighths : brightnesses) {
                for (const Size size : sizes) {
                    SCOPED_TRACE(LookName(look) + ", " + std::to_string(format) + " at " +
                                 kBrightness[eighths] + ", " + std::to_string(size.width) + " x " +
                                 std::to_string(size.height));
                    const Model model{format, eighths, look, size.width, size.height};
                    const size_t px = PixelBytes(format);
                    const size_t inStride = size.width * px;
                    const size_t outStride = (model.OutWidth(size.width) + size.outSlack) * px;
                    std::vector<unsigned char> in(size.height * inStride);
                    FillSource(in.data(), in.size(), 0);
                    std::vector<std::vector<unsigned char>> outs;
                    for (const softfilter_simd_mask_t simd : DrawerMasks()) {
                        SoftfilterInstance filter(module_, format, size.width, size.height,
                                                  size.threads, SettingsFor(eighths, look), simd);
                        outs.emplace_back(model.OutHeight(size.height) * outStride, 0xA5);
                        filter.Process(outs.back().data(), outStride, in.data(), size.width,
                                       size.height, inStride);
                    }
                    for (size_t i = 1; i < outs.size(); ++i)
                        ASSERT_TRUE(outs[i] == outs[0])
                            << "mask " << DrawerMasks()[i] << " draws other bytes than " << cpu;
                }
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
