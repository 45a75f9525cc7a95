// scanline50-preview run as a user runs it: every fixture is written here with
// libpng, the tool runs as a child process, and its output is read back and
// compared with a picture worked out field by field from the filter's rules.
//
// Arguments: the tool, the filter module, a module without GetInterface and a
// module whose record has the wrong interface word.
#include <gtest/gtest.h>
#include <png.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "png_fixture.h"
#include "run_tool.h"

namespace fs = std::filesystem;

namespace {

// Empty until main fills them in, so a table built before main must not copy them; the module
// table below reads them through functions instead.
std::string gTool;
std::string gModule;
std::string gNoExportModule;
std::string gWrongWordModule;

const std::string kPrefix = "scanline50-preview: ";

// The one line the tool prints for a failure of `file`.
std::string Message(const std::string &file, const std::string &reason) {
    return kPrefix + file + ": " + reason + "\n";
}

// Accepts exactly one line ending in a newline. With reasonIsPrefix only the start has to match,
// for reasons that go on with text this test does not fix, such as the loader's own words.
testing::AssertionResult IsMessage(const std::string &err, const std::string &file,
                                   const std::string &reason, bool reasonIsPrefix) {
    const std::string expected = kPrefix + file + ": " + reason;
    const bool oneLine =
        !err.empty() && err.back() == '\n' && std::count(err.begin(), err.end(), '\n') == 1;
    const bool match =
        reasonIsPrefix ? err.compare(0, expected.size(), expected) == 0 : err == expected + "\n";
    if (oneLine && match) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "stderr is \"" << err << "\"; expected \"" << expected
                                       << (reasonIsPrefix ? "...\"" : "\"") << " on one line";
}

// ---------------------------------------------------------------------------
// The rules, one field at a time.

using Rgb = std::array<uint8_t, 3>;

enum class Layout { k565, k555 };

// Bits of the red, green and blue fields, in the order in which the channels are stored in Rgb.
std::array<int, 3> FieldBits(Layout layout) { return {5, layout == Layout::k565 ? 6 : 5, 5}; }

// Scales 0..255 to 0..2^bits - 1, rounded to the nearest. For 5 bits, 4 gives (124 + 127) / 255 =
// 0 and 5 gives (155 + 127) / 255 = 1, where dropping the low three bits would give 0 for both.
int ToField(int c, int bits) { return (c * ((1 << bits) - 1) + 127) / 255; }

// Fills the low bits with a copy of the field's top bits, so that 0 stays 0 and the highest field
// becomes 255. A 5-bit 16 becomes 128 | 4 = 132, and a 6-bit 63 becomes 252 | 3 = 255. Any width
// other than 5 is taken as 6.
int Widen(int f, int bits) { return bits == 5 ? (f << 3) | (f >> 2) : (f << 2) | (f >> 4); }

// The low depths scale exactly, since 255 is divisible by 1, 3 and 15, the highest values of 1, 2
// and 4 bits.
int To8Bits(int v, int depth) {
    switch (depth) {
    case 1:
        return v * 255;
    case 2:
        return v * 85;
    case 4:
        return v * 17;
    case 16:
        // Adding half the divisor rounds to the nearest: 128 gives 130815 / 131070 = 0 and 129
        // gives 131325 / 131070 = 1. The largest sample keeps the product near 33 million, well
        // inside an int.
        return (2 * v * 255 + 65535) / (2 * 65535); // round(v * 255 / 65535)
    default:
        return v;
    }
}

// Black adds nothing to the blend, so only the weighted colour is left, rounded to the nearest:
// 200 at alpha 100 gives (20000 + 127) / 255 = 78.
uint8_t OverBlack(int c, int a) { return uint8_t((c * a + 127) / 255); }

// The source as the filter sees it: 8-bit RGB, alpha already over black.
std::vector<Rgb> Reduce(const SourceImage &image) {
    const size_t channels = size_t(Channels(image.colorType));
    const bool color = (image.colorType & PNG_COLOR_MASK_COLOR) != 0;
    const bool alpha = (image.colorType & PNG_COLOR_MASK_ALPHA) != 0;
    std::vector<Rgb> out;
    for (size_t i = 0; i < size_t(image.width) * image.height; ++i) {
        const uint16_t *s = &image.samples[i * channels];
        std::array<int, 4> v = {};
        // Opaque unless the source says otherwise.
        int a = 255;
        // Palette samples are indices, so they are looked up as they are and never scaled by the
        // bit depth; the palette's colours are 8-bit already.
        if (image.colorType == PNG_COLOR_TYPE_PALETTE) {
            for (size_t c = 0; c < 3; ++c)
                v[c] = image.palette[s[0]][c];
            // The alpha list may be shorter than the palette, and entries beyond its end are
            // opaque. With {0, 100}, index 1 has alpha 100 and index 2 has 255.
            if (s[0] < image.paletteAlpha.size()) a = image.paletteAlpha[s[0]];
        } else {
            for (size_t c = 0; c < channels; ++c)
                v[c] = To8Bits(s[c], image.bitDepth);
            // Must come before the grey value is spread: for grey with alpha, v[1] holds the alpha
            // until the next line overwrites it.
            if (alpha) a = v[channels - 1];
            if (!color) v[1] = v[2] = v[0];
        }
        out.push_back({OverBlack(v[0], a), OverBlack(v[1], a), OverBlack(v[2], a)});
    }
    return out;
}

// The 2w x 2h output (4w x 2h side by side, the plain enlargement on the left).
Picture Expected(const std::vector<Rgb> &source, uint32_t width, uint32_t height, Layout layout,
                 bool sideBySide) {
    const std::array<int, 3> bits = FieldBits(layout);
    Picture picture;
    // For a source 3 pixels wide this is 6, or 12 side by side, where columns 0 to 5 hold the
    // plain enlargement and 6 to 11 the filtered one.
    picture.width = (sideBySide ? 4 : 2) * width;
    picture.height = 2 * height;
    for (uint32_t y = 0; y < picture.height; ++y) {
        for (uint32_t x = 0; x < picture.width; ++x) {
            const bool plain = sideBySide && x < 2 * width;
            // Columns of the right half count from its own left edge. With a width of 3, column 8
            // becomes 2, which is source pixel 1.
            const uint32_t sx = sideBySide && !plain ? x - 2 * width : x;
            // Halving both coordinates makes each source pixel cover a block of 2 x 2.
            const Rgb &pixel = source[size_t(y / 2) * width + sx / 2];
            for (size_t c = 0; c < 3; ++c) {
                int f = ToField(pixel[c], bits[c]);
                // The upper row of each pair is dimmed, and on the field rather than on the
                // widened byte. A 5-bit 31 becomes 15, which widens to 123, while halving 255
                // would give 127.
                if (!plain && y % 2 == 0) f >>= 1;
                picture.rgb.push_back(uint8_t(Widen(f, bits[c])));
            }
        }
    }
    return picture;
}

// Works the picture out from the fixture alone. The interlaced flag and the gamma are not looked
// at, so a source must give the same output with them as without.
Picture Expected(const SourceImage &image, Layout layout, bool sideBySide = false) {
    return Expected(Reduce(image), image.width, image.height, layout, sideBySide);
}

testing::AssertionResult HoldsPicture(const std::string &path, const Picture &expected) {
    Picture actual;
    std::string error;
    if (!ReadRgbPng(path, actual, error)) {
        return testing::AssertionFailure() << path << ": " << error;
    }
    // Sizes are compared first, since the loop below indexes both pictures by the expected length.
    if (actual.width != expected.width || actual.height != expected.height) {
        return testing::AssertionFailure()
               << path << " is " << actual.width << " x " << actual.height << ", expected "
               << expected.width << " x " << expected.height;
    }
    for (size_t i = 0; i < expected.rgb.size(); ++i) {
        if (actual.rgb[i] == expected.rgb[i]) continue;
        // Turns the byte index into a place for the message: in a picture 4 pixels wide, byte 17
        // is pixel 5, so (1, 1), channel 2.
        const size_t pixel = i / 3;
        return testing::AssertionFailure()
               << path << ": first difference at (" << pixel % expected.width << ", "
               << pixel / expected.width << ") channel " << i % 3 << ": " << int(actual.rgb[i])
               << ", expected " << int(expected.rgb[i]);
    }
    return testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------
// Source images.

class Random {
  public:
    // The same seed gives the same sequence, so a test can build an image a second time instead of
    // keeping it, as UndamagedFixturesAreGood does.
    explicit Random(uint32_t seed) : state_(seed) {}
    // Returns a value from 0 to n - 1; n must not be 0, nor more than 65536 for the result to fit.
    // The unsigned state wraps by design, and its low 8 bits are dropped because the low bits of
    // such a generator repeat after short periods.
    uint16_t Below(uint32_t n) {
        state_ = state_ * 1664525u + 1013904223u;
        return uint16_t((state_ >> 8) % n);
    }

  private:
    uint32_t state_;
};

// 16-bit samples just either side of the halfway points between 8-bit
// levels, where rounding, truncation and taking the high byte all differ.
uint16_t Awkward16(Random &random) {
    // 257 * k is the 16-bit form of the 8-bit level k, and halfway to the next lies between
    // offsets 128 and 129. For k = 1, 385 rounds to 1 and 386 to 2, though both have a high byte
    // of 1; offset 255 gives 512, whose high byte is already 2.
    static const uint16_t offsets[] = {0, 1, 127, 128, 129, 255, 256};
    return uint16_t(257 * random.Below(255) + offsets[random.Below(7)]);
}

SourceImage Image(int colorType, int bitDepth, uint32_t width, uint32_t height, uint32_t seed) {
    SourceImage image;
    image.width = width;
    image.height = height;
    image.colorType = colorType;
    image.bitDepth = bitDepth;
    Random random(seed);
    const size_t count = size_t(width) * height * size_t(Channels(colorType));
    for (size_t i = 0; i < count; ++i) {
        // Values fill the whole range of the depth. For a palette image they are raw numbers here,
        // which Palette then brings within its number of colours.
        image.samples.push_back(bitDepth == 16 ? Awkward16(random) : random.Below(1u << bitDepth));
    }
    // Awkward16 reaches at most 257 * 254 + 256 = 65534, so full white would never occur without
    // this. The guard keeps a single-sample image in bounds.
    if (bitDepth == 16 && count >= 2) {
        image.samples[0] = 0;
        image.samples[1] = 65535;
    }
    return image;
}

SourceImage Rgb8(uint32_t width, uint32_t height, uint32_t seed) {
    return Image(PNG_COLOR_TYPE_RGB, 8, width, height, seed);
}

SourceImage Palette(int bitDepth, uint32_t width, uint32_t height, size_t colors,
                    std::vector<uint8_t> alpha) {
    SourceImage image = Image(PNG_COLOR_TYPE_PALETTE, bitDepth, width, height, 11);
    // A generator of its own keeps the colours the same whatever the size of the image.
    Random random(12);
    for (size_t i = 0; i < colors; ++i) {
        image.palette.push_back(
            {uint8_t(random.Below(256)), uint8_t(random.Below(256)), uint8_t(random.Below(256))});
    }
    // Every index must name an existing entry, both for a valid file and because Reduce looks it
    // up unchecked.
    for (uint16_t &index : image.samples)
        index = uint16_t(index % colors);
    image.paletteAlpha = std::move(alpha);
    return image;
}

// Every 8-bit value in each channel, and fully transparent and opaque alpha.
SourceImage Ramp(int colorType) {
    // The first row climbs and the second falls. Only three sample formulas exist, so the colour
    // type may have at most three channels.
    SourceImage image;
    image.width = 256;
    image.height = 2;
    image.colorType = colorType;
    for (uint32_t y = 0; y < 2; ++y) {
        for (uint32_t x = 0; x < 256; ++x) {
            const uint32_t v = y == 0 ? x : 255 - x;
            // 167 is odd, so multiplying by it modulo 256 only reorders the values, and the third
            // channel still takes each of them once a row.
            const uint32_t samples[3] = {v, 255 - v, (v * 167) & 255};
            for (int c = 0; c < Channels(colorType); ++c) {
                image.samples.push_back(uint16_t(samples[c]));
            }
        }
    }
    if (colorType & PNG_COLOR_MASK_ALPHA) {
        image.samples[size_t(Channels(colorType)) - 1] = 0;
        image.samples.back() = 255;
    }
    return image;
}

// Makes the first pixel fully transparent and the second fully opaque. The image needs an alpha
// channel as its last one and at least two pixels.
SourceImage WithAlphaExtremes(SourceImage image) {
    const size_t channels = size_t(Channels(image.colorType));
    const uint16_t opaque = uint16_t((1u << image.bitDepth) - 1);
    image.samples[channels - 1] = 0;
    image.samples[2 * channels - 1] = opaque;
    return image;
}

SourceImage Interlaced(SourceImage image) {
    // Only the storage order in the file changes; the samples stay in plain row order, because
    // libpng splits them into passes when writing.
    image.interlaced = true;
    return image;
}

// A gAMA chunk far from the usual one, which must change nothing.
SourceImage WithGamma(SourceImage image) {
    image.gamma = 1.0;
    return image;
}

// Holds a function instead of an image, so the pixels are made when a test runs and not while the
// table is set up. The name becomes part of a test name, so it may hold only letters, digits and
// underscores.
struct ImageCase {
    const char *name;
    SourceImage (*make)();
};

// Covers each PNG colour type, with the low, 8-bit and 16-bit depths. Several widths are chosen so
// that packed rows end inside a byte: 13 one-bit samples fill one byte and five bits of the next,
// and 7 two-bit ones leave two bits over.
const ImageCase kImages[] = {
    {"Rgb1x1", [] { return Rgb8(1, 1, 1); }},
    {"Rgb3x2", [] { return Rgb8(3, 2, 2); }},
    {"Rgb17x5", [] { return Rgb8(17, 5, 3); }},
    {"RgbRamp", [] { return Ramp(PNG_COLOR_TYPE_RGB); }},
    {"Rgba7x3", [] { return WithAlphaExtremes(Image(PNG_COLOR_TYPE_RGB_ALPHA, 8, 7, 3, 4)); }},
    {"RgbInterlaced", [] { return Interlaced(Rgb8(17, 5, 15)); }},
    {"PaletteInterlaced",
     [] {
         return Interlaced(Palette(8, 9, 9, 20, {0, 100}));
     }},
    {"RgbaWithGamma",
     [] { return WithGamma(WithAlphaExtremes(Image(PNG_COLOR_TYPE_RGB_ALPHA, 8, 7, 3, 16))); }},
    {"Rgb16", [] { return Image(PNG_COLOR_TYPE_RGB, 16, 17, 5, 5); }},
    {"Rgba16", [] { return WithAlphaExtremes(Image(PNG_COLOR_TYPE_RGB_ALPHA, 16, 5, 3, 6)); }},
    {"Palette17x5",
     [] {
         // The alphas lie at both ends and around the middle of the range; colours 6 to 19 have no
         // entry and count as opaque.
         return Palette(8, 17, 5, 20, {0, 1, 127, 128, 254, 255});
     }},
    {"Palette2Bit", [] { return Palette(2, 7, 3, 4, {64}); }},
    {"Grey1Bit", [] { return Image(PNG_COLOR_TYPE_GRAY, 1, 13, 3, 7); }},
    {"Grey2Bit", [] { return Image(PNG_COLOR_TYPE_GRAY, 2, 13, 3, 8); }},
    {"Grey4Bit", [] { return Image(PNG_COLOR_TYPE_GRAY, 4, 13, 3, 9); }},
    {"Grey8", [] { return Image(PNG_COLOR_TYPE_GRAY, 8, 17, 5, 10); }},
    {"Grey16", [] { return Image(PNG_COLOR_TYPE_GRAY, 16, 9, 4, 13); }},
    {"GreyAlphaRamp", [] { return Ramp(PNG_COLOR_TYPE_GRAY_ALPHA); }},
    {"GreyAlpha16",
     [] { return WithAlphaExtremes(Image(PNG_COLOR_TYPE_GRAY_ALPHA, 16, 5, 3, 14)); }},
};

// How the layout is asked for, and which one that means.
struct FormatCase {
    const char *name;
    std::vector<std::string> args;
    Layout layout;
};

// The first two rows must give the same picture, which pins 5-6-5 as the layout used when none is
// asked for.
const FormatCase kFormats[] = {
    {"Default", {}, Layout::k565},
    {"Format565", {"--format", "565"}, Layout::k565},
    {"Format555", {"--format", "555"}, Layout::k555},
};

// Table entries show as their names in test output.
void PrintTo(const ImageCase &entry, std::ostream *out) { *out << entry.name; }
// GoogleTest finds this by the type's own namespace, so it has to stay beside the type; otherwise
// it would print the struct as raw bytes.
void PrintTo(const FormatCase &entry, std::ostream *out) { *out << entry.name; }

// Test names from the table entries' own names.
struct ByName {
    // Fits any table entry with a `name`. GoogleTest needs the names within one suite to be
    // unique.
    template <class Case> std::string operator()(const testing::TestParamInfo<Case> &test) const {
        return test.param.name;
    }
};

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---------------------------------------------------------------------------
// A fresh folder for each test, removed when the test passes.

class Preview : public testing::Test {
  protected:
    void SetUp() override {
        const char *tmp = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. mkdtemp replaces the X's in place, so it must be given
        // the string's own writable buffer.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/preview-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr) << pattern;
        // Made absolute because some tests start the tool in another working folder, where a
        // relative TMPDIR would lead elsewhere.
        dir_ = fs::absolute(pattern).string();
    }

    void TearDown() override {
        // After a failure the files stay for inspection, and their place is printed.
        if (HasFailure()) {
            std::printf("files kept in %s\n", dir_.c_str());
            return;
        }
        // With an error code, a folder that cannot be removed does not throw and so does not fail
        // a test that passed.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    std::string Path(const std::string &name) const { return dir_ + "/" + name; }

    std::string Folder(const std::string &name) const {
        fs::create_directories(Path(name));
        return Path(name);
    }

    std::string WriteImage(const std::string &name, const SourceImage &image) const {
        // Lets a name such as "in/in.png" be written in one call; for a bare name the parent is
        // the test folder, which is there already.
        fs::create_directories(fs::path(Path(name)).parent_path());
        WriteFile(Path(name), EncodePng(image));
        return Path(name);
    }

    // Names directly in the folder, hidden ones included, without looking into subfolders.
    // Comparing this with an exact set is how the tests notice a temporary file left behind.
    static std::set<std::string> Listing(const std::string &folder) {
        std::set<std::string> names;
        for (const auto &entry : fs::directory_iterator(folder)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    static RunResult Run(const std::vector<std::string> &args, const RunSettings &settings = {}) {
        return RunProgram(gTool, args, settings);
    }

    std::string dir_;
};

const std::set<std::string> kNothing;

// ---------------------------------------------------------------------------
// Pixel for pixel, for every kind of source, layout and arrangement.

class Pixels : public Preview,
               public testing::WithParamInterface<std::tuple<ImageCase, FormatCase, bool>> {};

TEST_P(Pixels, OutputFollowsTheFilterRules) {
    const auto &[imageCase, format, sideBySide] = GetParam();
    const SourceImage image = imageCase.make();
    const std::string in = WriteImage("in.png", image);
    std::vector<std::string> args = format.args;
    if (sideBySide) args.push_back("--side-by-side");
    const RunResult run = Run(Join(args, {in, "-o", Path("out.png")}));
    // Stops here on failure, since there would be no picture worth comparing.
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(HoldsPicture(Path("out.png"), Expected(image, format.layout, sideBySide)));
    // The exact set shows that neither a temporary file nor a second output was left beside the
    // picture.
    EXPECT_EQ(Listing(dir_), (std::set<std::string>{"in.png", "out.png"}));
}

// The parameter is a tuple without a name of its own, so ByName cannot serve here. A result looks
// like Rgb3x2_Format555_SideBySide.
std::string PixelsName(const testing::TestParamInfo<Pixels::ParamType> &test) {
    const auto &[image, format, sideBySide] = test.param;
    return std::string(image.name) + "_" + format.name + (sideBySide ? "_SideBySide" : "");
}

// Every image meets every format and both arrangements: 19 * 3 * 2 = 114 tests.
INSTANTIATE_TEST_SUITE_P(AllSources, Pixels,
                         testing::Combine(testing::ValuesIn(kImages), testing::ValuesIn(kFormats),
                                          testing::Bool()),
                         PixelsName);

// The filter takes sides of up to 65535 pixels; the widest and tallest such
// images go through whole.
TEST_F(Preview, LargestSidesAreAdmitted) {
    for (const auto &[width, height] : {std::pair<uint32_t, uint32_t>{65535, 1}, {1, 65535}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        SourceImage image = Image(PNG_COLOR_TYPE_RGB, 8, width, height, 0);
        for (size_t i = 0; i < image.samples.size(); ++i) {
            // The first term repeats every 256 samples, and so every 256 pixels; the second adds
            // one after each 768 samples, that is 256 pixels. Without it, a picture shifted by 256
            // pixels would look right.
            image.samples[i] = uint16_t((i * 7 + i / 768) & 255);
        }
        const std::string in = WriteImage("long.png", image);
        const RunResult run = Run({in, "-o", Path("out.png")});
        ASSERT_EQ(run.exitCode, 0) << Describe(run);
        EXPECT_TRUE(HoldsPicture(Path("out.png"), Expected(image, Layout::k565)));
    }
}

// An image of exactly --max-megapixels is not more than the limit.
TEST_F(Preview, ImageAtTheMegapixelLimitIsAdmitted) {
    // 500 * 500 is 250000 pixels, exactly 0.25 megapixels. The table of bad inputs has the other
    // side of this limit, 501 x 500.
    const SourceImage image = Rgb8(500, 500, 21);
    const std::string in = WriteImage("quarter.png", image);
    const RunResult run = Run({"--max-megapixels", "0.25", in, "-o", Path("out.png")});
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_TRUE(HoldsPicture(Path("out.png"), Expected(image, Layout::k565)));
}

// ---------------------------------------------------------------------------
// The built-in test frame: its content is the tool's own, so only its shape
// is checked: pairs of rows from one source row, the first at half
// brightness, and every level of every field somewhere at full brightness.

testing::AssertionResult IsFilteredFrame(const Picture &picture, Layout layout) {
    const std::array<int, 3> bits = FieldBits(layout);
    std::array<std::set<int>, 3> levels;
    const size_t stride = size_t(picture.width) * 3;
    // Odd rows are the bright ones, each with its dimmed twin directly above, so one step checks a
    // pair.
    for (size_t y = 1; y < picture.height; y += 2) {
        const uint8_t *full = &picture.rgb[y * stride];
        const uint8_t *half = full - stride;
        for (size_t i = 0; i < stride; ++i) {
            const size_t c = i % 3;
            const int value = full[i];
            // The top bits of a widened value are the field itself, so widening them again must
            // give the same value: 132 gives 16 and back 132, while 133 also gives 16 and so is no
            // widened field.
            const int field = value >> (8 - bits[c]);
            const char *fault = nullptr;
            if (Widen(field, bits[c]) != value) fault = "is no widened field";
            // Both pixels of a doubled pair must agree; i - 3 is the same channel of the pixel to
            // the left.
            if ((i / 3) % 2 == 1 && value != full[i - 3]) fault = "differs from its left twin";
            // Halved as a field and then widened, by the same rule as in Expected.
            if (half[i] != Widen(field >> 1, bits[c])) fault = "is not halved in the row above";
            if (fault) {
                return testing::AssertionFailure()
                       << "pixel (" << i / 3 << ", " << y << ") channel " << c << " value " << value
                       << " " << fault;
            }
            levels[c].insert(field);
        }
    }
    for (size_t c = 0; c < 3; ++c) {
        // A 5-bit field has 32 levels and a 6-bit one 64, and each must have been seen.
        if (levels[c].size() != size_t(1) << bits[c]) {
            return testing::AssertionFailure()
                   << "channel " << c << " shows only " << levels[c].size() << " levels";
        }
    }
    return testing::AssertionSuccess();
}

class TestFrame : public Preview, public testing::WithParamInterface<FormatCase> {};

TEST_P(TestFrame, IsFilteredAndShowsEveryLevel) {
    // No input is named, which asks the tool for its built-in frame.
    const RunResult toFile = Run(Join(GetParam().args, {"-o", Path("frame.png")}));
    ASSERT_EQ(toFile.exitCode, 0) << Describe(toFile);
    Picture frame;
    std::string error;
    ASSERT_TRUE(ReadRgbPng(Path("frame.png"), frame, error)) << error;
    // Twice 320 x 240, as each source pixel becomes a block of 2 x 2. Asserted, so that the checks
    // below work on a frame of the known size.
    ASSERT_EQ(frame.width, 640u);
    ASSERT_EQ(frame.height, 480u);
    EXPECT_TRUE(IsFilteredFrame(frame, GetParam().layout));

    // Into a folder, the frame gets a fixed name and must hold the same pixels as the file written
    // above. The folder does not exist beforehand.
    const RunResult toFolder = Run(Join(GetParam().args, {"-O", Path("frames")}));
    ASSERT_EQ(toFolder.exitCode, 0) << Describe(toFolder);
    EXPECT_EQ(Listing(Path("frames")), std::set<std::string>{"test-frame.png"});
    EXPECT_TRUE(HoldsPicture(Path("frames/test-frame.png"), frame));
}

INSTANTIATE_TEST_SUITE_P(AllFormats, TestFrame, testing::ValuesIn(kFormats), ByName());

// ---------------------------------------------------------------------------
// Several inputs into one folder.

class ManyInputs : public Preview {
  protected:
    void SetUp() override {
        // Must come first, since the paths below are built on the folder it makes.
        Preview::SetUp();
        // The bad input is second, so that good ones follow it. The names try the naming rule:
        // "c.shot.png" must keep its inner dot, and "d" has no extension to replace. The tests
        // address the inputs by position.
        inputs_ = {WriteImage("a.png", first_), Path("b.txt"), WriteImage("c.shot.png", second_),
                   WriteImage("d", third_)};
        WriteFile(inputs_[1], std::string("not a picture\n"));
    }

    // Good ones written under their own names, the bad one not at all.
    void ExpectGoodOnesWritten(const std::string &out) const {
        EXPECT_EQ(Listing(out), (std::set<std::string>{"a.png", "c.shot.png", "d.png"}));
        EXPECT_TRUE(HoldsPicture(out + "/a.png", Expected(first_, Layout::k565)));
        EXPECT_TRUE(HoldsPicture(out + "/c.shot.png", Expected(second_, Layout::k565)));
        EXPECT_TRUE(HoldsPicture(out + "/d.png", Expected(third_, Layout::k565)));
    }

    const SourceImage first_ = Rgb8(5, 4, 31);
    const SourceImage second_ = Image(PNG_COLOR_TYPE_GRAY, 8, 3, 3, 32);
    const SourceImage third_ = Rgb8(2, 7, 33);
    std::vector<std::string> inputs_;
};

TEST_F(ManyInputs, BadOneDoesNotStopTheOthers) {
    const std::string out = Path("out"); // not there yet: the tool makes it
    const RunResult run = Run(Join(inputs_, {"-O", out}));
    // One failure among four inputs is enough for exit code 1, even though the other three
    // pictures are written.
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    EXPECT_EQ(run.err, Message(inputs_[1], "not a PNG file"));
    ExpectGoodOnesWritten(out);
}

TEST_F(ManyInputs, ProgressIsOneLinePerInput) {
    const std::string out = Path("out");
    const RunResult run = Run(Join({"--progress"}, Join(inputs_, {"-O", out})));
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    std::vector<std::string> progress;
    std::vector<std::string> others;
    std::istringstream lines(run.err);
    // Progress lines are told apart by their opening bracket, so this checks the order within each
    // kind but not how the two kinds are mixed.
    for (std::string line; std::getline(lines, line);) {
        (line.rfind("[", 0) == 0 ? progress : others).push_back(line + "\n");
    }
    EXPECT_EQ(progress, (std::vector<std::string>{
                            "[1/4] " + inputs_[0] + "\n", "[2/4] " + inputs_[1] + "\n",
                            "[3/4] " + inputs_[2] + "\n", "[4/4] " + inputs_[3] + "\n"}));
    EXPECT_EQ(others, std::vector<std::string>{Message(inputs_[1], "not a PNG file")});
    // getline drops the line ends and the loop adds them back, so a missing final newline would go
    // unnoticed without this check.
    EXPECT_TRUE(!run.err.empty() && run.err.back() == '\n') << run.err;
    ExpectGoodOnesWritten(out);
}

TEST_F(ManyInputs, AllGoodExitsZero) {
    const RunResult run = Run({inputs_[0], inputs_[2], "-O", Path("out")});
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Listing(Path("out")), (std::set<std::string>{"a.png", "c.shot.png"}));
}

// ---------------------------------------------------------------------------
// Inputs the tool must refuse, one line each, with nothing left behind.

std::vector<uint8_t> Bytes(const std::string &text) { return {text.begin(), text.end()}; }

// Keeps the first `size` bytes. A size beyond the end would pad with zeros instead of cutting.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

// Noise, so that the image data is one IDAT chunk of about its raw size.
std::vector<uint8_t> NoisePng() { return EncodePng(Rgb8(32, 32, 41)); }

// ChunkOffset points at the length field, whose four bytes are big-endian.
size_t IdatLength(const std::vector<uint8_t> &png) {
    const size_t at = ChunkOffset(png, "IDAT");
    return size_t(png[at]) << 24 | size_t(png[at + 1]) << 16 | size_t(png[at + 2]) << 8 |
           png[at + 3];
}

// Takes a good file apart, lets `damage` change the chunks and joins them again. Lengths and CRCs
// are worked out anew, so changed data still arrives in a well-formed chunk, and only badCrc makes
// a CRC wrong.
std::vector<uint8_t> Damaged(void (*damage)(std::vector<Chunk> &)) {
    std::vector<Chunk> chunks = SplitChunks(NoisePng());
    damage(chunks);
    return JoinChunks(chunks);
}

// The reference points into `chunks` and lasts only until the vector grows or shrinks. When the
// type is absent, the last chunk is returned after the failure is recorded, so the list must not
// be empty.
Chunk &Find(std::vector<Chunk> &chunks, const char *type) {
    for (Chunk &chunk : chunks) {
        if (chunk.type == type) return chunk;
    }
    ADD_FAILURE() << "no " << type << " chunk";
    return chunks.back();
}

struct BadInput {
    const char *name;
    // Writes the input into the folder and returns the path to give the tool.
    std::string (*make)(const std::string &dir);
    std::string reason;
    // True where the message goes on with details that the table does not fix.
    bool reasonIsPrefix = false;
    // Options to put before the input, such as a lower pixel limit.
    std::vector<std::string> args = {};
};

std::string Put(const std::string &dir, const char *name, const std::vector<uint8_t> &bytes) {
    WriteFile(dir + "/" + name, bytes);
    return dir + "/" + name;
}

// Defined before the table, which copies these two strings while it is being set up.
const std::string kCorrupt = "corrupt PNG file: ";
const std::string kTruncated = "truncated PNG file";

// Each row has one fault. The size cases use HeaderOnlyPng, so a huge image needs only a tiny
// file. The limits are just passed: 8001 * 8000 is 64008000 pixels, shown as 64.0 megapixels but
// more than 64, and 501 * 500 is 250500, shown as 0.3.
const BadInput kBadInputs[] = {
    {"Missing", [](const std::string &d) { return d + "/missing.png"; },
     "cannot open: No such file or directory"},
    {"ThroughARegularFile", [](const std::string &d) { return Put(d, "f.png", NoisePng()) + "/x"; },
     "cannot open: Not a directory"},
    {"Directory",
     [](const std::string &d) {
         fs::create_directory(d + "/folder.png");
         return d + "/folder.png";
     },
     "is a directory"},
    {"Empty", [](const std::string &d) { return Put(d, "empty.png", {}); }, "empty file"},
    {"Text", [](const std::string &d) { return Put(d, "text.png", Bytes("plain text\n")); },
     "not a PNG file"},
    {"DamagedSignature",
     [](const std::string &d) {
         std::vector<uint8_t> png = NoisePng();
         png[4] = '\n'; // the \r of the signature, as a text-mode copy leaves it
         return Put(d, "lf.png", png);
     },
     "not a PNG file"},
    {"GarbageAfterSignature",
     [](const std::string &d) {
         std::vector<uint8_t> bytes(kPngSignature.begin(), kPngSignature.end());
         // 192 filler bytes follow the signature. Read as a chunk, they would announce a length of
         // 0xABABABAB, more than the 2^31 - 1 that PNG allows.
         bytes.resize(200, 0xAB);
         return Put(d, "garbage.png", bytes);
     },
     kCorrupt, true},
    {"TextAfterSignature",
     [](const std::string &d) {
         // Read as a chunk, the text would announce one of 1.7 GB.
         std::vector<uint8_t> bytes(kPngSignature.begin(), kPngSignature.end());
         for (char c : std::string("garbage, garbage, garbage"))
             bytes.push_back(uint8_t(c));
         return Put(d, "text-after.png", bytes);
     },
     "corrupt PNG file: IHDR does not follow the signature"},
    {"CutInsideSignature",
     [](const std::string &d) { return Put(d, "sig.png", Cut(NoisePng(), 5)); }, kTruncated},
    {"CutAfterHeader",
     [](const std::string &d) {
         const std::vector<uint8_t> png = NoisePng();
         // Cuts right before the image data, so the signature and a whole header are left.
         return Put(d, "header.png", Cut(png, ChunkOffset(png, "IDAT")));
     },
     kTruncated},
    {"CutInsideImageData",
     [](const std::string &d) {
         const std::vector<uint8_t> png = NoisePng();
         // The 8 skips the chunk's length and type, so the cut falls in the middle of its data.
         return Put(d, "half.png", Cut(png, ChunkOffset(png, "IDAT") + 8 + IdatLength(png) / 2));
     },
     kTruncated},
    {"CutBeforeEnd",
     [](const std::string &d) {
         const std::vector<uint8_t> png = NoisePng();
         // The last 12 bytes are the end chunk, which has no data: length, type and CRC only. All
         // of the image data is still there.
         return Put(d, "noend.png", Cut(png, png.size() - 12));
     },
     kTruncated},
    {"BadImageDataCrc",
     [](const std::string &d) {
         return Put(d, "idatcrc.png",
                    Damaged([](std::vector<Chunk> &c) { Find(c, "IDAT").badCrc = true; }));
     },
     kCorrupt, true},
    {"BadHeaderCrc",
     [](const std::string &d) {
         return Put(d, "ihdrcrc.png",
                    Damaged([](std::vector<Chunk> &c) { Find(c, "IHDR").badCrc = true; }));
     },
     kCorrupt, true},
    {"ShortImageData",
     [](const std::string &d) {
         // A whole, well-formed chunk whose deflate stream stops halfway.
         return Put(d, "short.png", Damaged([](std::vector<Chunk> &c) {
                        Chunk &idat = Find(c, "IDAT");
                        idat.data.resize(idat.data.size() / 2);
                    }));
     },
     kCorrupt, true},
    {"ZeroWidth", [](const std::string &d) { return Put(d, "zero.png", HeaderOnlyPng(0, 5)); },
     kCorrupt, true},
    {"TooWide", [](const std::string &d) { return Put(d, "wide.png", HeaderOnlyPng(70000, 1)); },
     "image is 70000 x 1 pixels; the filter takes at most 65535 x 65535"},
    {"TooTall", [](const std::string &d) { return Put(d, "tall.png", HeaderOnlyPng(1, 70000)); },
     "image is 1 x 70000 pixels; the filter takes at most 65535 x 65535"},
    {"OverMegapixelLimit",
     [](const std::string &d) { return Put(d, "big.png", HeaderOnlyPng(10000, 10000)); },
     "image is 10000 x 10000 pixels (100.0 megapixels), more than --max-megapixels 50",
     false,
     {"--max-megapixels", "50"}},
    {"OverDefaultMegapixelLimit",
     [](const std::string &d) { return Put(d, "big.png", HeaderOnlyPng(8001, 8000)); },
     "image is 8001 x 8000 pixels (64.0 megapixels), more than --max-megapixels 64"},
    {"OverFractionalMegapixelLimit",
     [](const std::string &d) { return Put(d, "big.png", HeaderOnlyPng(501, 500)); },
     "image is 501 x 500 pixels (0.3 megapixels), more than --max-megapixels 0.25",
     false,
     {"--max-megapixels", "0.25"}},
};

void PrintTo(const BadInput &entry, std::ostream *out) { *out << entry.name; }

class BadInputs : public Preview, public testing::WithParamInterface<BadInput> {};

TEST_P(BadInputs, AreRefusedWithOneLineAndNoOutput) {
    const BadInput &bad = GetParam();
    // Input and output have separate folders, so the output folder must stay completely empty.
    const std::string in = bad.make(Folder("in"));
    const std::string out = Folder("out");
    const RunResult run = Run(Join(bad.args, {in, "-o", out + "/result.png"}));
    // Checked apart from the exit code, to tell an orderly refusal from a crash.
    EXPECT_EQ(run.signal, 0) << Describe(run);
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    EXPECT_TRUE(IsMessage(run.err, in, bad.reason, bad.reasonIsPrefix));
    EXPECT_EQ(Listing(out), kNothing);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, BadInputs, testing::ValuesIn(kBadInputs), ByName());

TEST_F(Preview, UnreadableInputIsRefused) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
    const std::string in = Put(Folder("in"), "locked.png", NoisePng());
    // The file exists but has no permission bits left, so opening it fails for its owner too.
    ASSERT_EQ(chmod(in.c_str(), 0), 0);
    const std::string out = Folder("out");
    const RunResult run = Run({in, "-o", out + "/result.png"});
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    EXPECT_EQ(run.err, Message(in, "cannot open: Permission denied"));
    EXPECT_EQ(Listing(out), kNothing);
}

// The same files, untouched, are good: the damage above is all that differs.
TEST_F(Preview, UndamagedFixturesAreGood) {
    // The second file goes through SplitChunks and JoinChunks unchanged, which shows that this
    // round trip does no harm by itself. The expected picture is made again with the size and seed
    // used in NoisePng, so the two must be changed together.
    for (const auto &png : {NoisePng(), Damaged([](std::vector<Chunk> &) {})}) {
        const std::string in = Put(dir_, "good.png", png);
        const RunResult run = Run({in, "-o", Path("out.png")});
        EXPECT_EQ(run.exitCode, 0) << Describe(run);
        EXPECT_TRUE(HoldsPicture(Path("out.png"), Expected(Rgb8(32, 32, 41), Layout::k565)));
    }
}

// Decoding stops cleanly, with a message, when the image does not fit in
// memory; the header is well within the pixel limit given.
TEST_F(Preview, ImageTooBigForMemoryIsRefused) {
#ifdef SCANLINE50_SANITIZED
    GTEST_SKIP() << "AddressSanitizer needs far more address space than the limit";
#endif
    // 60000 x 60000 pixels are 3600 megapixels, or 10.8 GB at three bytes each, against the 1 GiB
    // of address space allowed below. The limit of 100000 megapixels rules out a refusal for size.
    const std::string in = Put(dir_, "huge.png", HeaderOnlyPng(60000, 60000));
    const std::string out = Folder("out");
    RunSettings settings;
    settings.addressSpace = 1ul << 30;
    const RunResult run =
        Run({"--max-megapixels", "100000", in, "-o", out + "/result.png"}, settings);
    EXPECT_EQ(run.signal, 0) << Describe(run);
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    EXPECT_EQ(run.err, Message(in, "not enough memory for a 60000 x 60000 image"));
    EXPECT_EQ(Listing(out), kNothing);
}

// Names are shown escaped, so that every message stays one line and no
// name reaches the terminal as a control sequence; other scripts show as
// they are.
struct ShownName {
    // `onDisk` is the raw name without an extension, and `shown` is how the tool must print it.
    const char *name;
    std::string onDisk;
    std::string shown;
};

// Control characters and backslashes are escaped, and so is each byte that is not part of valid
// UTF-8: a stray Latin byte, an overlong form, a cut sequence, an encoded surrogate. The C1 case
// is valid UTF-8 but still a control character. Its literal is split because the 2 would otherwise
// be read as another digit of the hex escape.
const ShownName kShownNames[] = {
    {"Newline", "two\nlines", "two\\nlines"},
    {"ReturnAndTab", "a\rb\tc", "a\\rb\\tc"},
    {"EscapeSequence", "red\x1b[31m", "red\\x1b[31m"},
    {"Delete", "del\x7f", "del\\x7f"},
    {"Backslash", "back\\slash", "back\\\\slash"},
    {"C1Control",
     "csi\xc2\x9b"
     "2J",
     "csi\\xc2\\x9b2J"},
    {"LatinOneByte", "caf\xe9", "caf\\xe9"},
    {"Overlong", "slash\xc0\xaf", "slash\\xc0\\xaf"},
    {"CutSequence", "cut\xe5\x9b", "cut\\xe5\\x9b"},
    {"Surrogate", "half\xed\xa0\x80", "half\\xed\\xa0\\x80"},
    {"Utf8Kept", "caf\xc3\xa9 \xe5\x9b\xbe \xf0\x9f\x8e\xae",
     "caf\xc3\xa9 \xe5\x9b\xbe \xf0\x9f\x8e\xae"},
};

void PrintTo(const ShownName &entry, std::ostream *out) { *out << entry.name; }

class ShownNames : public Preview, public testing::WithParamInterface<ShownName> {};

TEST_P(ShownNames, KeepEveryMessageOnOneLine) {
    const ShownName &name = GetParam();
    // The content is plain text, so the tool is sure to complain and has to show the name.
    const std::string in = Put(Folder("in"), (name.onDisk + ".png").c_str(), Bytes("text\n"));
    const std::string shownIn = Path("in/" + name.shown + ".png");

    const RunResult input = Run({"--progress", in, "-O", Path("out")});
    EXPECT_EQ(input.exitCode, 1) << Describe(input);
    EXPECT_EQ(input.err, "[1/1] " + shownIn + "\n" + Message(shownIn, "not a PNG file"));

    // The odd name is now a folder that was never made, so creating the output fails and the
    // message shows the whole path.
    const std::string out = Path(name.onDisk + "/out.png");
    const RunResult output = Run({WriteImage("good.png", Rgb8(2, 2, 65)), "-o", out});
    EXPECT_EQ(output.exitCode, 1) << Describe(output);
    EXPECT_EQ(output.err,
              Message(Path(name.shown + "/out.png"), "cannot create: No such file or directory"));

    // The loader's own message names the file too.
    const std::string module = Path(name.onDisk + ".so");
    const RunResult plugin = Run({"--plugin", module, "-o", Path("frame.png")});
    EXPECT_EQ(plugin.exitCode, 1) << Describe(plugin);
    EXPECT_TRUE(IsMessage(plugin.err, Path(name.shown + ".so"), "not a loadable module: ", true));
    EXPECT_NE(plugin.err.find(": " + Path(name.shown + ".so") + ": "), std::string::npos)
        << plugin.err;
}

INSTANTIATE_TEST_SUITE_P(AllKinds, ShownNames, testing::ValuesIn(kShownNames), ByName());

// ---------------------------------------------------------------------------
// Existing files are replaced only by a complete picture.

TEST_F(Preview, ExistingOutputSurvivesABadInput) {
    const std::string in = Put(Folder("in"), "text.png", Bytes("plain text\n"));
    const std::string out = Put(Folder("out"), "out.png", Bytes("earlier picture"));
    const RunResult run = Run({in, "-o", out});
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    EXPECT_EQ(run.err, Message(in, "not a PNG file"));
    // The old bytes must be intact, and the listing below shows that no temporary file is left
    // beside them.
    EXPECT_EQ(ReadFile(out), Bytes("earlier picture"));
    EXPECT_EQ(Listing(Path("out")), std::set<std::string>{"out.png"});
}

// A good picture replaces the old file and keeps its permissions, not those
// of a private temporary file, nor those the umask would give a new one; a
// new file gets the umask's.
struct ModeCase {
    const char *name;
    int oldMode; // -1: no file there before
};

// With a umask of 022 a new file gets 0644, so the row with 0666 shows that the old mode is kept
// and not masked again.
const ModeCase kModes[] = {
    {"NewFile", -1},         {"AsAnyNewFile", 0666}, {"Private", 0600},
    {"GroupReadable", 0640}, {"Executable", 0755},
};

void PrintTo(const ModeCase &entry, std::ostream *out) { *out << entry.name; }

class ReplacedModes : public Preview, public testing::WithParamInterface<ModeCase> {};

TEST_P(ReplacedModes, ExistingOutputIsReplacedByAGoodPictureAndKeepsItsMode) {
    const SourceImage image = Rgb8(3, 3, 50);
    const std::string in = WriteImage("in/in.png", image);
    const std::string out = Folder("out") + "/out.png";
    // The umask can be read only by setting it, so it is put back at once, before any file is
    // made.
    const mode_t mask = umask(0);
    umask(mask);
    // With a umask of 022, 0666 becomes 0644.
    mode_t expected = 0666 & ~mask;
    if (GetParam().oldMode >= 0) {
        Put(Path("out"), "out.png", Bytes("earlier picture"));
        expected = mode_t(GetParam().oldMode);
        // Set explicitly, because the mode a file is created with goes through the umask.
        ASSERT_EQ(chmod(out.c_str(), expected), 0);
    }
    const RunResult run = Run({in, "-o", out});
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_TRUE(HoldsPicture(out, Expected(image, Layout::k565)));
    EXPECT_EQ(Listing(Path("out")), std::set<std::string>{"out.png"});
    struct stat status {};
    ASSERT_EQ(stat(out.c_str(), &status), 0);
    // Masks off the file type, leaving the permission, set-id and sticky bits.
    EXPECT_EQ(status.st_mode & 07777, expected) << std::oct << (status.st_mode & 07777);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, ReplacedModes, testing::ValuesIn(kModes), ByName());

// What stands at the output path and is not a regular file is never
// replaced, even by root: a device, a FIFO, a folder, or a link to one.
// A link to a regular file is replaced by the picture, its target untouched.
struct SpecialOutput {
    const char *name;
    // Makes the node `out.png` in the folder.
    void (*make)(const std::string &dir);
};

// The functions return nothing, as the ASSERT macros inside them require.
const SpecialOutput kSpecialOutputs[] = {
    {"Fifo", [](const std::string &d) { ASSERT_EQ(mkfifo((d + "/out.png").c_str(), 0644), 0); }},
    {"LinkToFifo",
     [](const std::string &d) {
         ASSERT_EQ(mkfifo((d + "/fifo").c_str(), 0644), 0);
         // The target is relative and is resolved from the link's own folder, so the link leads to
         // its neighbour.
         fs::create_symlink("fifo", d + "/out.png");
     }},
    // Through a link, so that no test ever aims the tool at the system's own node.
    {"LinkToCharacterDevice",
     [](const std::string &d) { fs::create_symlink("/dev/null", d + "/out.png"); }},
    {"Folder", [](const std::string &d) { fs::create_directory(d + "/out.png"); }},
    {"LinkToFolder",
     [](const std::string &d) {
         fs::create_directory(d + "/folder");
         fs::create_symlink("folder", d + "/out.png");
     }},
};

void PrintTo(const SpecialOutput &entry, std::ostream *out) { *out << entry.name; }

class SpecialOutputs : public Preview, public testing::WithParamInterface<SpecialOutput> {};

TEST_P(SpecialOutputs, AreRefusedAndLeftAlone) {
    const std::string in = WriteImage("in/out.png", Rgb8(3, 3, 58)); // -O names it out.png too
    const std::string out = Folder("out");
    GetParam().make(out);
    const std::set<std::string> before = Listing(out);
    struct stat node {};
    // lstat looks at the link itself, where stat would describe what it leads to.
    ASSERT_EQ(lstat((out + "/out.png").c_str(), &node), 0);
    // Both ways of naming the output have to refuse: the explicit file, and the name derived from
    // the input.
    for (const auto &outputArgs : {std::vector<std::string>{"-o", out + "/out.png"}, {"-O", out}}) {
        const RunResult run = Run(Join({in}, outputArgs));
        EXPECT_EQ(run.signal, 0) << Describe(run);
        EXPECT_EQ(run.exitCode, 1) << Describe(run);
        EXPECT_EQ(run.err, Message(out + "/out.png", "is not a regular file; not overwritten"));
        EXPECT_EQ(Listing(out), before);
        struct stat after {};
        ASSERT_EQ(lstat((out + "/out.png").c_str(), &after), 0);
        // The same inode and mode mean that the node itself is still there, not a new one under
        // its name.
        EXPECT_EQ(after.st_ino, node.st_ino);
        EXPECT_EQ(after.st_mode, node.st_mode);
    }
}

INSTANTIATE_TEST_SUITE_P(AllKinds, SpecialOutputs, testing::ValuesIn(kSpecialOutputs), ByName());

TEST_F(Preview, LinkToARegularFileIsReplaced) {
    const SourceImage image = Rgb8(3, 3, 59);
    const std::string in = WriteImage("in/in.png", image);
    const std::string out = Put(Folder("out"), "target.png", Bytes("earlier picture"));
    fs::create_symlink("target.png", Path("out/out.png"));
    const RunResult run = Run({in, "-o", Path("out/out.png")});
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_TRUE(HoldsPicture(Path("out/out.png"), Expected(image, Layout::k565)));
    // The path is now a file of its own. Had the tool written through the link, the old bytes
    // checked below would be gone.
    EXPECT_FALSE(fs::is_symlink(Path("out/out.png")));
    EXPECT_EQ(ReadFile(out), Bytes("earlier picture"));
}

// Any name the folder takes is a name the tool writes, though the temporary
// file's name is built from it.
TEST_F(Preview, LongOutputNamesAreWritten) {
    const SourceImage image = Rgb8(2, 2, 60);
    const std::string in = WriteImage("in/in.png", image);
    const std::string out = Folder("out");
    // Total name lengths, extension included, up to 255 bytes, the usual limit of a file system. A
    // temporary name made by simply adding to the longest of these would not fit.
    for (size_t length : {size_t(247), size_t(248), size_t(251), size_t(255)}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'n') + ".png";
        const RunResult run = Run({in, "-o", out + "/" + name});
        EXPECT_EQ(run.exitCode, 0) << Describe(run);
        EXPECT_TRUE(HoldsPicture(out + "/" + name, Expected(image, Layout::k565)));
        EXPECT_EQ(Listing(out), std::set<std::string>{name});
        // Clears the folder for the next round and for the final check that it is empty.
        fs::remove(out + "/" + name);
    }
    // 252 letters and ".png" make 256 bytes, one too many.
    const std::string tooLong = out + "/" + std::string(252, 'n') + ".png";
    const RunResult run = Run({in, "-o", tooLong});
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    EXPECT_EQ(run.err, Message(tooLong, "cannot create: File name too long"));
    EXPECT_EQ(Listing(out), kNothing);
}

// The file size limit as `ulimit -f` leaves it, with SIGXFSZ at its default
// action, which would end the tool before it could remove its temporary file.
TEST_F(Preview, FailedWriteLeavesExistingOutputAlone) {
    // 256 x 256 pixels of noise cannot be squeezed into 8 KB.
    const std::string in = WriteImage("in/noise.png", Rgb8(128, 128, 51));
    const std::string out = Put(Folder("out"), "out.png", Bytes("earlier picture"));
    RunSettings settings;
    settings.fileSize = 8192;
    const RunResult run = Run({in, "-o", out}, settings);
    // No signal means that the tool outlived the limit, and the message below shows that it got
    // the error from the write itself.
    EXPECT_EQ(run.signal, 0) << Describe(run);
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    EXPECT_EQ(run.err, Message(out, "cannot write: File too large"));
    EXPECT_EQ(ReadFile(out), Bytes("earlier picture"));
    EXPECT_EQ(Listing(Path("out")), std::set<std::string>{"out.png"});
}

// A signal that ends the tool while it writes takes the temporary file with
// it; one that was ignored when the tool started (by nohup, or for a
// script's background job) stays ignored, and the work goes on.
struct SignalCase {
    const char *name;
    int signal;
    bool ignoredAtStart;
};

const SignalCase kSignals[] = {
    {"Hangup", SIGHUP, false},          {"Interrupt", SIGINT, false},
    {"Terminate", SIGTERM, false},      {"BrokenPipe", SIGPIPE, false},
    {"User1", SIGUSR1, false},          {"IgnoredHangup", SIGHUP, true},
    {"IgnoredInterrupt", SIGINT, true}, {"IgnoredTerminate", SIGTERM, true},
};

void PrintTo(const SignalCase &entry, std::ostream *out) { *out << entry.name; }

class Signals : public Preview, public testing::WithParamInterface<SignalCase> {
  protected:
    // Stops the child at a moment when `folder` holds something besides the
    // finished `outputs`: the temporary file of the picture it is writing.
    // False if it ended first.  The child stays stopped.
    static bool StopWhileWriting(pid_t pid, const std::string &folder,
                                 const std::set<std::string> &outputs) {
        for (;;) {
            // Stopping before looking freezes the folder, so the listing cannot change between the
            // check and the caller's signal. The wait below is needed because a stop takes effect
            // only some time after kill returns.
            kill(pid, SIGSTOP);
            siginfo_t info{};
            // WNOWAIT leaves an exit to be collected by FinishProgram.
            if (waitid(P_PID, id_t(pid), &info, WSTOPPED | WEXITED | WNOWAIT) != 0 ||
                info.si_code != CLD_STOPPED) {
                // The child has ended, or waiting for it failed.
                return false;
            }
            for (const std::string &name : Listing(folder)) {
                // A finished picture alone does not count; only a name outside `outputs` shows
                // that writing is under way.
                if (outputs.count(name) == 0) return true;
            }
            // Lets the child run for about 2 ms between looks, far less than a picture takes to
            // write.
            kill(pid, SIGCONT);
            usleep(2000);
        }
    }
};

TEST_P(Signals, MidWriteLeaveNoPartialFile) {
    const SignalCase &signal = GetParam();
    // Noise, so that each doubled picture takes a while (a good part of a
    // second) to compress and write.
    const SourceImage image = Rgb8(256, 256, 64);
    // Encoded once and stored under two names, so that one picture may be finished while the other
    // is still being written.
    const std::vector<uint8_t> png = EncodePng(image);
    std::vector<std::string> inputs;
    std::set<std::string> outputs;
    for (const char *name : {"a.png", "b.png"}) {
        inputs.push_back(Put(Folder("in"), name, png));
        outputs.insert(name);
    }
    const std::string out = Folder("out");
    RunSettings settings;
    if (signal.ignoredAtStart) settings.ignoredSignals = {signal.signal};
    const StartedProgram tool = StartProgram(gTool, Join(inputs, {"-O", out}), settings);
    const bool caught = StopWhileWriting(tool.pid, out, outputs);
    // Sent while the child is stopped, so it stays pending and takes effect as soon as SIGCONT
    // lets the child run.
    if (caught) kill(tool.pid, signal.signal);
    // Sent even when nothing was caught; a child that has ended is not collected yet, so its pid
    // still belongs to it.
    kill(tool.pid, SIGCONT);
    // Finished before the assertion, so that a failed test leaves no child behind.
    const RunResult run = FinishProgram(tool);
    ASSERT_TRUE(caught) << "never caught writing; " << Describe(run);

    if (signal.ignoredAtStart) {
        EXPECT_EQ(run.exitCode, 0) << Describe(run);
        EXPECT_EQ(Listing(out), outputs);
    } else {
        // The tool must end by the signal itself and not by an exit code of its own, so whoever
        // started it can see why.
        EXPECT_EQ(run.signal, signal.signal) << Describe(run);
        const std::set<std::string> left = Listing(out);
        // includes needs sorted ranges, which sets provide. What is left may hold only finished
        // names, so a temporary file fails here.
        EXPECT_TRUE(std::includes(outputs.begin(), outputs.end(), left.begin(), left.end()))
            << "left: " << testing::PrintToString(left);
        // The picture that was being written must be missing, so at most one of the two can be
        // left.
        EXPECT_LT(left.size(), outputs.size());
        // Narrows the pixel check below to the pictures that were finished before the signal.
        outputs = left;
    }
    const Picture expected = Expected(image, Layout::k565);
    for (const std::string &name : outputs)
        EXPECT_TRUE(HoldsPicture(out + "/" + name, expected));
}

INSTANTIATE_TEST_SUITE_P(AllKinds, Signals, testing::ValuesIn(kSignals), ByName());

TEST_F(Preview, OutputInAMissingFolderIsRefused) {
    const std::string in = WriteImage("in.png", Rgb8(2, 2, 52));
    const std::string out = Path("nowhere/out.png");
    const RunResult run = Run({in, "-o", out});
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    EXPECT_EQ(run.err, Message(out, "cannot create: No such file or directory"));
    // For a single file the tool does not make the folder, unlike the folder given with -O.
    EXPECT_FALSE(fs::exists(Path("nowhere")));
}

TEST_F(Preview, InputIsNeverOverwritten) {
    const std::string in = WriteImage("in.png", Rgb8(3, 3, 53));
    const std::vector<uint8_t> original = ReadFile(in);
    // Needed for the spelling that goes through "./d/..", which resolves only if the folder
    // exists.
    Folder("d");
    // Four spellings of one file, so comparing the path texts would not be enough. The message
    // must repeat the spelling that was given.
    for (const std::string &out :
         {std::string("in.png"), std::string("./in.png"), std::string("./d/../in.png"), in}) {
        SCOPED_TRACE(out);
        RunSettings settings;
        settings.workDir = dir_;
        const RunResult run = Run({"in.png", "-o", out}, settings);
        EXPECT_EQ(run.exitCode, 1) << Describe(run);
        EXPECT_EQ(run.err, Message(out, "is one of the inputs; not overwritten"));
        EXPECT_EQ(ReadFile(in), original);
        EXPECT_EQ(Listing(dir_), (std::set<std::string>{"d", "in.png"}));
    }
}

TEST_F(Preview, FolderOutputIsNeverAnInput) {
    const SourceImage second = Rgb8(2, 3, 55);
    const std::string in = WriteImage("a.png", Rgb8(3, 3, 54));
    const std::string other = WriteImage("b.tmp", second);
    const std::vector<uint8_t> original = ReadFile(in);
    // The inputs lie in the output folder itself. The output of a.png would be that same file and
    // is refused, while b.tmp becomes b.png and goes through, so one refusal does not stop the
    // other input.
    const RunResult run = Run({in, other, "-O", dir_});
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    EXPECT_EQ(run.err, Message(in, "is one of the inputs; not overwritten"));
    EXPECT_EQ(ReadFile(in), original);
    EXPECT_TRUE(HoldsPicture(Path("b.png"), Expected(second, Layout::k565)));
    EXPECT_EQ(Listing(dir_), (std::set<std::string>{"a.png", "b.png", "b.tmp"}));
}

TEST_F(Preview, SameNameTwiceIntoOneFolderKeepsTheFirst) {
    const SourceImage first = Rgb8(3, 2, 56);
    const std::string a = WriteImage("a/pic.png", first);
    // Its size differs from the first one's, 2 x 3 against 3 x 2, so the picture found at the end
    // shows which input won.
    const std::string b = WriteImage("b/pic.png", Rgb8(2, 3, 57));
    const std::string out = Path("out");
    const RunResult run = Run({a, b, "-O", out});
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    EXPECT_EQ(run.err,
              Message(out + "/pic.png", "is also the output of " + a + "; not overwritten"));
    EXPECT_EQ(Listing(out), std::set<std::string>{"pic.png"});
    EXPECT_TRUE(HoldsPicture(out + "/pic.png", Expected(first, Layout::k565)));
}

// ---------------------------------------------------------------------------
// The module: refused unless it is the filter, found only where it is named.

struct BadModule {
    const char *name;
    std::string (*path)(const std::string &dir);
    std::string reason;
    bool reasonIsPrefix;
};

// The paths come from functions because this table is set up before main has stored the module
// paths; plain strings copied here would be empty.
const BadModule kBadModules[] = {
    {"TextFile", [](const std::string &d) { return Put(d, "text.so", Bytes("not a module\n")); },
     "not a loadable module: ", true},
    {"Missing", [](const std::string &d) { return d + "/missing.so"; },
     "not a loadable module: ", true},
    // A bare name is a file in the current folder, never a library to search for.
    {"BareNameNotSearched", [](const std::string &) { return std::string("libc.so.6"); },
     "not a loadable module: ", true},
    {"NoEntryPoint", [](const std::string &) { return gNoExportModule; }, "no GetInterface export",
     false},
    {"WrongInterfaceWord", [](const std::string &) { return gWrongWordModule; },
     "interface word 0x00020000, expected 0x00010100", false},
};

void PrintTo(const BadModule &entry, std::ostream *out) { *out << entry.name; }

class BadModules : public Preview, public testing::WithParamInterface<BadModule> {};

TEST_P(BadModules, AreRefusedAndNothingIsWritten) {
    const std::string in = WriteImage("in.png", Rgb8(2, 2, 61));
    const std::string module = GetParam().path(dir_);
    const std::string out = Folder("out");
    RunSettings settings;
    // A bare module name is thus looked for in the test folder, which holds no file of that name.
    settings.workDir = dir_;
    // The second form has no input, so the module must also be refused when only the built-in
    // frame is asked for.
    for (const auto &outputArgs :
         {std::vector<std::string>{in, "-o", out + "/out.png"}, {"-O", out}}) {
        const RunResult run = Run(Join({"--plugin", module}, outputArgs), settings);
        EXPECT_EQ(run.exitCode, 1) << Describe(run);
        EXPECT_TRUE(IsMessage(run.err, module, GetParam().reason, GetParam().reasonIsPrefix));
        EXPECT_EQ(Listing(out), kNothing);
    }
}

INSTANTIATE_TEST_SUITE_P(AllKinds, BadModules, testing::ValuesIn(kBadModules), ByName());

TEST_F(Preview, FilterModuleWorksByAnyPath) {
    const SourceImage image = Rgb8(4, 3, 62);
    const std::string in = WriteImage("in.png", image);
    fs::copy_file(gModule, Path("filter.so"));
    RunSettings settings;
    settings.workDir = dir_;
    // First the absolute path, then a bare name that has to be found in the working folder.
    for (const std::string &module : {gModule, std::string("filter.so")}) {
        SCOPED_TRACE(module);
        const RunResult run = Run({"--plugin", module, in, "-o", Path("out.png")}, settings);
        EXPECT_EQ(run.exitCode, 0) << Describe(run);
        EXPECT_TRUE(HoldsPicture(Path("out.png"), Expected(image, Layout::k565)));
    }
}

// Without --plugin the module is the one beside the executable, not one in
// the current folder.
TEST_F(Preview, DefaultModuleIsBesideTheExecutable) {
    const SourceImage image = Rgb8(3, 4, 63);
    const std::string in = WriteImage("in.png", image);
    const std::string tool = Folder("bin") + "/scanline50-preview";
    // The copy stands in a folder without a module, while a good module waits in the working
    // folder as a decoy.
    fs::copy_file(gTool, tool);
    fs::permissions(tool, fs::perms::owner_all);
    fs::copy_file(gModule, Path("scanline50.so"));
    RunSettings settings;
    settings.workDir = dir_;

    // Started through RunProgram, since Run would use the original tool.
    const RunResult alone = RunProgram(tool, {in, "-o", Path("out.png")}, settings);
    EXPECT_EQ(alone.exitCode, 1) << Describe(alone);
    EXPECT_EQ(alone.err.rfind(kPrefix, 0), 0u) << alone.err;
    EXPECT_NE(alone.err.find("scanline50.so: not a loadable module: "), std::string::npos)
        << alone.err;
    EXPECT_FALSE(fs::exists(Path("out.png")));

    // The only change between the two runs, so the success that follows must come from the module
    // beside the tool.
    fs::copy_file(gModule, Path("bin/scanline50.so"));
    const RunResult beside = RunProgram(tool, {in, "-o", Path("out.png")}, settings);
    EXPECT_EQ(beside.exitCode, 0) << Describe(beside);
    EXPECT_TRUE(HoldsPicture(Path("out.png"), Expected(image, Layout::k565)));
}

// ---------------------------------------------------------------------------
// The command line.

struct UsageCase {
    const char *name;
    std::vector<std::string> args; // IN, IN2, OUT and DIR stand for paths in the test folder
};

// Each row that names an output has a single fault, so exit code 2 can be put down to it. The last
// row also tests that bytes from the command line are not echoed raw.
const UsageCase kUsageErrors[] = {
    {"NoArguments", {}},
    {"InputButNoOutput", {"IN"}},
    {"UnknownOption", {"--frobnicate", "IN", "-o", "OUT"}},
    {"FormatNotALayout", {"--format", "444", "IN", "-o", "OUT"}},
    {"MegapixelsZero", {"--max-megapixels", "0", "IN", "-o", "OUT"}},
    {"MegapixelsNegative", {"--max-megapixels", "-1", "IN", "-o", "OUT"}},
    {"MegapixelsNotANumber", {"--max-megapixels", "abc", "IN", "-o", "OUT"}},
    {"MegapixelsTrailingJunk", {"--max-megapixels", "2x", "IN", "-o", "OUT"}},
    {"BothOutputs", {"IN", "-o", "OUT", "-O", "DIR"}},
    {"OneOutputFileForTwoInputs", {"IN", "IN2", "-o", "OUT"}},
    {"OutputFileMissing", {"IN", "-o"}},
    {"OutputFolderMissing", {"IN", "-O"}},
    {"FormatMissing", {"IN", "-o", "OUT", "--format"}},
    // An empty path is no path, not a request for the default.
    {"PluginEmpty", {"--plugin=", "IN", "-o", "OUT"}},
    {"PluginEmptyWord", {"--plugin", "", "IN", "-o", "OUT"}},
    {"OutputFileEmpty", {"IN", "-o", ""}},
    {"OutputFolderEmptyBesideFile", {"IN", "-o", "OUT", "-O", ""}},
    {"FormatWithControlBytes", {"--format", "5\n6\x1b[2J5", "IN", "-o", "OUT"}},
};

void PrintTo(const UsageCase &entry, std::ostream *out) { *out << entry.name; }

class UsageErrors : public Preview, public testing::WithParamInterface<UsageCase> {};

TEST_P(UsageErrors, ExitTwoWithUsageAndWriteNothing) {
    const std::string in = WriteImage("in/in.png", Rgb8(2, 2, 71));
    const std::string in2 = WriteImage("in/in2.png", Rgb8(2, 2, 72));
    const std::string out = Folder("out");
    std::vector<std::string> args;
    for (const std::string &arg : GetParam().args) {
        // Only whole arguments are replaced, since the folder is not known when the table is set
        // up. Everything else is passed on as it stands.
        args.push_back(arg == "IN"    ? in
                       : arg == "IN2" ? in2
                       : arg == "OUT" ? out + "/out.png"
                       : arg == "DIR" ? out + "/folder"
                                      : arg);
    }
    RunSettings settings;
    settings.workDir = out; // so that even a stray relative name would show
    const RunResult run = Run(args, settings);
    // Code 2 sets a wrong command line apart from code 1, which the tool gives when an input,
    // output or module fails.
    EXPECT_EQ(run.exitCode, 2) << Describe(run);
    EXPECT_EQ(run.out, "");
    std::string lower = run.err;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); });
    EXPECT_NE(lower.find("usage"), std::string::npos) << run.err;
    // The reason on one line, then the usage text.
    EXPECT_EQ(run.err.rfind(kPrefix, 0), 0u) << run.err;
    // The first line break must be the one right before the usage text, so the reason takes one
    // line even when the rejected value contains a newline.
    EXPECT_EQ(run.err.find("\nUsage: "), run.err.find('\n')) << run.err;
    // No raw escape byte may reach the terminal, whatever was given as an argument.
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    EXPECT_EQ(Listing(out), kNothing);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, UsageErrors, testing::ValuesIn(kUsageErrors), ByName());

TEST_F(Preview, HelpGoesToStandardOutput) {
    const RunResult run = Run({"--help"});
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    // Help that was asked for is no error, so standard error stays empty.
    EXPECT_EQ(run.err, "");
    for (const char *word :
         {"-o", "-O", "--plugin", "--format", "--side-by-side", "--progress", "--max-megapixels"}) {
        EXPECT_NE(run.out.find(word), std::string::npos) << word << " missing from " << run.out;
    }
}

TEST_F(Preview, VersionIsPrinted) {
    const RunResult run = Run({"--version"});
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(run.out, "scanline50-preview 1.0.0\n");
    EXPECT_EQ(run.err, "");
}

} // namespace

int main(int argc, char **argv) {
    // Removes GoogleTest's own flags from argv, so the count below sees only the program name and
    // the four paths.
    testing::InitGoogleTest(&argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s TOOL MODULE NO_EXPORT_MODULE WRONG_WORD_MODULE\n", argv[0]);
        return 2;
    }
    // Absolute, since some runs start the tool in another folder.
    gTool = fs::absolute(argv[1]).string();
    gModule = fs::absolute(argv[2]).string();
    gNoExportModule = fs::absolute(argv[3]).string();
    gWrongWordModule = fs::absolute(argv[4]).string();
    return RUN_ALL_TESTS();
}
