// Pictures drawn whole: every kind of source, layout and arrangement pixel
// for pixel, the largest sizes admitted, the built-in test frame, and
// several inputs into one folder.
#include <gtest/gtest.h>
#include <png.h>

#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "expected_picture.h"
#include "preview_fixture.h"
#include "source_images.h"

namespace preview_test {
namespace {

struct ImageCase {
    const char *name;
    // A pointer to a function, so that an image is built only when its test runs and copies of the
    // entry stay small.
    SourceImage (*make)();
};

// Odd widths make rows at low bit depths end inside a byte: 13 pixels take 13 bits at depth 1, 26
// at depth 2 and 52 at depth 4.
const ImageCase kImages[] = {
    {"Rgb1x1", [] { return Rgb8(1, 1, 1); }},
    {"Rgb3x2", [] { return Rgb8(3, 2, 2); }},
    {"Rgb17x5", [] { return Rgb8(17, 5, 3); }},
    {"RgbRamp", [] { return Ramp(PNG_COLOR_TYPE_RGB); }},
    {"RgbaRamp", [] { return Ramp(PNG_COLOR_TYPE_RGB_ALPHA); }},
    {"Rgba7x3", [] { return WithAlphaExtremes(Image(PNG_COLOR_TYPE_RGB_ALPHA, 8, 7, 3, 4)); }},
    {"RgbInterlaced", [] { return Interlaced(Rgb8(17, 5, 15)); }},
    {"PaletteInterlaced",
     [] {
         // The model takes palette indexes past these two alpha values as opaque.
         return Interlaced(Palette(8, 9, 9, 20, {0, 100}));
     }},
    {"RgbaWithGamma",
     [] { return WithGamma(WithAlphaExtremes(Image(PNG_COLOR_TYPE_RGB_ALPHA, 8, 7, 3, 16))); }},
    {"Rgb16", [] { return Image(PNG_COLOR_TYPE_RGB, 16, 17, 5, 5); }},
    {"Rgba16", [] { return WithAlphaExtremes(Image(PNG_COLOR_TYPE_RGB_ALPHA, 16, 5, 3, 6)); }},
    {"Palette17x5",
     [] {
         // Both ends and the middle of the alpha range, where rounding matters: over black, alpha
         // 1 turns a channel of 200 into 1 and one of 100 into 0.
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

// Table entries show as their names in test output.
void PrintTo(const ImageCase &entry, std::ostream *out) { *out << entry.name; }

// Pixel for pixel, for every kind of source, layout and arrangement.

class Pixels : public Preview,
               public testing::WithParamInterface<std::tuple<ImageCase, FormatCase, bool>> {};

TEST_P(Pixels, OutputFollowsTheFilterRules) {
    const auto &[imageCase, format, sideBySide] = GetParam();
    const SourceImage image = imageCase.make();
    const std::string in = WriteImage("in.png", image);
    // A copy, since the shared format entry is const and the switch may have to be added.
    std::vector<std::string> args = format.args;
    if (sideBySide) args.push_back("--side-by-side");
    const RunResult run = Run(Join(args, {in, "-o", Path("out.png")}));
    // Without a picture there is nothing to compare, so the test stops here.
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(HoldsPicture(Path("out.png"), Expected(image, *format.layout, sideBySide)));
    // The exact listing also shows that no temporary file stays behind.
    EXPECT_EQ(Listing(dir_), (std::set<std::string>{"in.png", "out.png"}));
}

// GoogleTest wants names that are unique and made of letters, digits and underscores. All three
// parts go in, so that no two combinations share one: Rgb3x2 with a format gives two names, one of
// them ending in _SideBySide.
std::string PixelsName(const testing::TestParamInfo<Pixels::ParamType> &test) {
    const auto &[image, format, sideBySide] = test.param;
    return std::string(image.name) + "_" + format.name + (sideBySide ? "_SideBySide" : "");
}

// The full product: each image added to the table adds two tests for every format.
INSTANTIATE_TEST_SUITE_P(AllSources, Pixels,
                         testing::Combine(testing::ValuesIn(kImages),
                                          testing::ValuesIn(FormatCases()), testing::Bool()),
                         PixelsName);

// Transparent pixels over the colour asked for; opaque ones as they are.

struct BackgroundCase {
    const char *name;
    std::string arg; // empty: no --background
    // What the model blends with; it has to state the same colour as arg.
    Rgb color;
};

// Default and Black expect the same picture, which pins the default to black. The three different
// bytes of HexMixedCase, 26, 43 and 60, would show channels in the wrong order.
const BackgroundCase kBackgrounds[] = {
    {"Default", "", {0, 0, 0}},
    {"Black", "black", {0, 0, 0}},
    {"White", "white", {255, 255, 255}},
    {"HexMixedCase", "#1a2B3c", {0x1a, 0x2b, 0x3c}},
    {"HexExtremes", "#ff00FF", {255, 0, 255}},
};

// The last entry has no alpha, so its expected picture is the same over every background.
const ImageCase kTransparentImages[] = {
    {"Rgba", [] { return WithAlphaExtremes(Image(PNG_COLOR_TYPE_RGB_ALPHA, 8, 17, 5, 81)); }},
    {"Rgba16", [] { return WithAlphaExtremes(Image(PNG_COLOR_TYPE_RGB_ALPHA, 16, 5, 3, 82)); }},
    {"GreyAlphaRamp", [] { return Ramp(PNG_COLOR_TYPE_GRAY_ALPHA); }},
    {"PaletteAlpha",
     [] {
         // With these alphas the background shows by degrees: over white, a channel of 0 becomes
         // 255 at alpha 0, 254 at alpha 1 and 0 at alpha 255.
         return Palette(8, 9, 9, 20, {0, 1, 127, 128, 254, 255});
     }},
    {"Opaque", [] { return Rgb8(9, 4, 83); }},
};

void PrintTo(const BackgroundCase &entry, std::ostream *out) { *out << entry.name; }

class Backgrounds : public Preview,
                    public testing::WithParamInterface<std::tuple<ImageCase, BackgroundCase>> {};

TEST_P(Backgrounds, TransparencyShowsTheColour) {
    const auto &[imageCase, background] = GetParam();
    const SourceImage image = imageCase.make();
    const std::string in = WriteImage("in.png", image);
    std::vector<std::string> args = {in, "-o", Path("out.png")};
    // For the default entry the option is left out altogether, not passed with an empty value.
    if (!background.arg.empty()) args = Join({"--background", background.arg}, args);
    const RunResult run = Run(args);
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(
        HoldsPicture(Path("out.png"), Expected(image, DefaultLayout(), false, background.color)));
}

INSTANTIATE_TEST_SUITE_P(AllColours, Backgrounds,
                         testing::Combine(testing::ValuesIn(kTransparentImages),
                                          testing::ValuesIn(kBackgrounds)),
                         [](const testing::TestParamInfo<Backgrounds::ParamType> &test) {
                             // Joins the image's and the background's names, as in
                             // PaletteAlpha_White.
                             return std::string(std::get<0>(test.param).name) + "_" +
                                    std::get<1>(test.param).name;
                         });

// The filter takes sides of up to 65535 pixels; the widest and tallest such
// images go through whole.
TEST_F(Preview, LargestSidesAreAdmitted) {
    // Naming the type of the first pair lets the second be written in bare braces. The outputs are
    // 131070 x 2 and 2 x 131070.
    for (const auto &[width, height] : {std::pair<uint32_t, uint32_t>{65535, 1}, {1, 65535}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        SourceImage image = Image(PNG_COLOR_TYPE_RGB, 8, width, height, 0);
        for (size_t i = 0; i < image.samples.size(); ++i) {
            // i * 7 alone would repeat every 256 samples, and a block of pixels drawn in the wrong
            // place could look right. The second term adds 1 for each 256 pixels: sample 0 is 0,
            // while sample 768 is 1. The full cycle of 196608 samples is longer than the image's
            // 196605.
            image.samples[i] = uint16_t((i * 7 + i / 768) & 255);
        }
        const std::string in = WriteImage("long.png", image);
        const RunResult run = Run({in, "-o", Path("out.png")});
        ASSERT_EQ(run.exitCode, 0) << Describe(run);
        EXPECT_TRUE(HoldsPicture(Path("out.png"), Expected(image, DefaultLayout())));
    }
}

// An image of exactly --max-megapixels is not more than the limit.
TEST_F(Preview, ImageAtTheMegapixelLimitIsAdmitted) {
    // 500 x 500 is 250000 pixels, a quarter of a million. The limit is on the source: the output,
    // at 1000 x 1000, has four times as many.
    const SourceImage image = Rgb8(500, 500, 21);
    const std::string in = WriteImage("quarter.png", image);
    const RunResult run = Run({"--max-megapixels", "0.25", in, "-o", Path("out.png")});
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_TRUE(HoldsPicture(Path("out.png"), Expected(image, DefaultLayout())));
}

// The built-in test frame: its content is the tool's own, so only its shape
// is checked: pairs of rows from one source row, the first at half
// brightness, and every level of every field somewhere at full brightness.

class TestFrame : public Preview, public testing::WithParamInterface<FormatCase> {};

TEST_P(TestFrame, IsFilteredAndShowsEveryLevel) {
    // No input is named, which makes the tool draw its test frame.
    const RunResult toFile = Run(Join(GetParam().args, {"-o", Path("frame.png")}));
    ASSERT_EQ(toFile.exitCode, 0) << Describe(toFile);
    Picture frame;
    std::string error;
    // The frame read here is used by all checks below, so a failed read ends the test.
    ASSERT_TRUE(ReadRgbPng(Path("frame.png"), frame, error)) << error;
    // This is the size after doubling, so the frame's source is 320 x 240.
    ASSERT_EQ(frame.width, 640u);
    ASSERT_EQ(frame.height, 480u);
    EXPECT_TRUE(IsFilteredFrame(frame, *GetParam().layout));

    const RunResult toFolder = Run(Join(GetParam().args, {"-O", Path("frames")}));
    ASSERT_EQ(toFolder.exitCode, 0) << Describe(toFolder);
    EXPECT_EQ(Listing(Path("frames")), std::set<std::string>{"test-frame.png"});
    // The first run's frame serves as the expected picture, as there is no model of its content:
    // both ways of naming the output must give the same pixels.
    EXPECT_TRUE(HoldsPicture(Path("frames/test-frame.png"), frame));
}

INSTANTIATE_TEST_SUITE_P(AllFormats, TestFrame, testing::ValuesIn(FormatCases()), ByName());

// Several inputs into one folder.

class ManyInputs : public Preview {
  protected:
    void SetUp() override {
        // The override replaces the base class's SetUp, so it has to be called here, before the
        // first file is written.
        Preview::SetUp();
        // The order matters: the tests count on the bad input being at index 1, with good ones
        // after it that a halt would lose. The names cover one with two dots and one with no
        // extension, which comes out as d.png.
        inputs_ = {WriteImage("a.png", first_), Path("b.txt"), WriteImage("c.shot.png", second_),
                   WriteImage("d", third_)};
        WriteFile(inputs_[1], std::string("not a picture\n"));
    }

    // Good ones written under their own names, the bad one not at all.
    void ExpectGoodOnesWritten(const std::string &out) const {
        // An exact set, so a b.png left by the bad input would show.
        EXPECT_EQ(Listing(out), (std::set<std::string>{"a.png", "c.shot.png", "d.png"}));
        EXPECT_TRUE(HoldsPicture(out + "/a.png", Expected(first_, DefaultLayout())));
        EXPECT_TRUE(HoldsPicture(out + "/c.shot.png", Expected(second_, DefaultLayout())));
        EXPECT_TRUE(HoldsPicture(out + "/d.png", Expected(third_, DefaultLayout())));
    }

    // The images are built with the fixture object, so SetUp can already write them.
    const SourceImage first_ = Rgb8(5, 4, 31);
    const SourceImage second_ = Image(PNG_COLOR_TYPE_GRAY, 8, 3, 3, 32);
    const SourceImage third_ = Rgb8(2, 7, 33);
    std::vector<std::string> inputs_;
};

TEST_F(ManyInputs, BadOneDoesNotStopTheOthers) {
    const std::string out = Path("out"); // not there yet: the tool makes it
    const RunResult run = Run(Join(inputs_, {"-O", out}));
    // One bad input is enough for exit code 1, though the other three are written.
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
    // Sorts the lines by their first character. getline drops the line end, so it is put back to
    // match whole messages.
    for (std::string line; std::getline(lines, line);) {
        (line.rfind("[", 0) == 0 ? progress : others).push_back(line + "\n");
    }
    // The count includes the input that fails, and it runs in the order of the command line.
    EXPECT_EQ(progress, (std::vector<std::string>{
                            "[1/4] " + inputs_[0] + "\n", "[2/4] " + inputs_[1] + "\n",
                            "[3/4] " + inputs_[2] + "\n", "[4/4] " + inputs_[3] + "\n"}));
    EXPECT_EQ(others, std::vector<std::string>{Message(inputs_[1], "not a PNG file")});
    // getline returns a last line without a line end as well, and the loop above would add the
    // missing one, so the end is checked on the raw text.
    EXPECT_TRUE(!run.err.empty() && run.err.back() == '\n') << run.err;
    ExpectGoodOnesWritten(out);
}

// A folder given with slashes at its end names its outputs with one slash,
// in messages as on disk.
TEST_F(ManyInputs, FolderWithTrailingSlashesJoinsNamesWithOne) {
    // Each count of slashes gets its own folder, so the second pass finds nothing left by the
    // first.
    for (const std::string name : {"one", "two"}) {
        const std::string slashes = name == "one" ? "/" : "//";
        SCOPED_TRACE(slashes);
        const std::string out = Folder(name);
        // The refusal it provokes prints the output's path, which shows how many slashes the tool
        // put in.
        Folder(name + "/c.shot.png"); // in the way: a folder
        const RunResult run = Run(Join(inputs_, {"-O", out + slashes}));
        EXPECT_EQ(run.exitCode, 1) << Describe(run);
        // The messages come in input order: index 1, then index 2.
        EXPECT_EQ(run.err,
                  Message(inputs_[1], "not a PNG file") +
                      Message(out + "/c.shot.png", "is not a regular file; not overwritten"));
        // c.shot.png is still the folder made above; d.png shows that the work went on after the
        // refusal.
        EXPECT_EQ(Listing(out), (std::set<std::string>{"a.png", "c.shot.png", "d.png"}));
        EXPECT_TRUE(HoldsPicture(out + "/a.png", Expected(first_, DefaultLayout())));
    }
    // This folder does not exist yet, so the tool has to create it from a name that ends in a
    // slash.
    const RunResult frame = Run({"-O", Path("frames") + "/"});
    EXPECT_EQ(frame.exitCode, 0) << Describe(frame);
    EXPECT_EQ(Listing(Path("frames")), std::set<std::string>{"test-frame.png"});
}

// A suffix after each name lets -O . write beside the inputs.
TEST_F(ManyInputs, SuffixWritesBesideTheInputs) {
    RunSettings settings;
    // The dot and the bare input names below are relative to this folder.
    settings.workDir = dir_;
    const RunResult run =
        Run({"--suffix", "-scanlines", "-O", ".", "a.png", "c.shot.png", "d"}, settings);
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(run.err, "");
    // Inputs and outputs lie side by side. The suffix goes before the last extension only:
    // c.shot.png becomes c.shot-scanlines.png.
    EXPECT_EQ(Listing(dir_),
              (std::set<std::string>{"a.png", "b.txt", "c.shot.png", "d", "a-scanlines.png",
                                     "c.shot-scanlines.png", "d-scanlines.png"}));
    EXPECT_TRUE(HoldsPicture(Path("a-scanlines.png"), Expected(first_, DefaultLayout())));
    EXPECT_TRUE(HoldsPicture(Path("c.shot-scanlines.png"), Expected(second_, DefaultLayout())));
    EXPECT_TRUE(HoldsPicture(Path("d-scanlines.png"), Expected(third_, DefaultLayout())));

    // The test frame's own name takes the suffix too, and a dot in it does not cost the name its
    // .png.
    const RunResult frame = Run({"--suffix", ".2x", "-O", Path("frames")});
    EXPECT_EQ(frame.exitCode, 0) << Describe(frame);
    EXPECT_EQ(Listing(Path("frames")), std::set<std::string>{"test-frame.2x.png"});
}

TEST_F(ManyInputs, AllGoodExitsZero) {
    // The bad input is left out, so exit code 0 and an empty error stream are due here, unlike in
    // the runs that include it.
    const RunResult run = Run({inputs_[0], inputs_[2], "-O", Path("out")});
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Listing(Path("out")), (std::set<std::string>{"a.png", "c.shot.png"}));
}

} // namespace
} // namespace preview_test
