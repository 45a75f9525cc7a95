// Inputs the tool must refuse, one line each, with nothing left behind; and
// names shown so that every message stays one line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "expected_picture.h"
#include "preview_fixture.h"
#include "source_images.h"

namespace fs = std::filesystem;

namespace preview_test {
namespace {

// Keeps the first size bytes. The vector comes by value, so the caller's image stays whole; a size
// beyond the end would pad with zeros instead of cutting.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

// Noise, so that the image data is one IDAT chunk of about its raw size.
std::vector<uint8_t> NoisePng() { return EncodePng(Rgb8(32, 32, 41)); }

// A PNG chunk starts with its data length, four bytes with the highest first: 00 00 0C 20 gives
// 3104. Widening to size_t before the shift keeps a high first byte from overflowing an int.
size_t IdatLength(const std::vector<uint8_t> &png) {
    const size_t at = ChunkOffset(png, "IDAT");
    return size_t(png[at]) << 24 | size_t(png[at + 1]) << 16 | size_t(png[at + 2]) << 8 |
           png[at + 3];
}

// Takes a plain function pointer, so the lambdas passed in must not capture anything. They edit
// the chunk list in place before it is joined again.
std::vector<uint8_t> Damaged(void (*damage)(std::vector<Chunk> &)) {
    std::vector<Chunk> chunks = SplitChunks(NoisePng());
    damage(chunks);
    return JoinChunks(chunks);
}

// Returns the first chunk of that type, by reference, so that a change reaches the caller's list;
// the reference holds until the vector grows or shrinks. The list must not be empty.
Chunk &Find(std::vector<Chunk> &chunks, const char *type) {
    for (Chunk &chunk : chunks) {
        if (chunk.type == type) return chunk;
    }
    // ADD_FAILURE marks the test failed but does not stop it, and a reference must still be
    // returned, hence the last chunk.
    ADD_FAILURE() << "no " << type << " chunk";
    return chunks.back();
}

struct BadInput {
    const char *name;
    // Writes the input into the folder and returns the path to give the tool.
    std::string (*make)(const std::string &dir);
    std::string reason;
    // True where only the start of the reason is fixed and the rest of the message may vary.
    bool reasonIsPrefix = false;
    // Options placed before the input path on the command line.
    std::vector<std::string> args = {};
};

// These two strings must stay above kBadInputs: objects at namespace scope in one file are
// initialised in order, and the table copies them.
const std::string kCorrupt = "corrupt PNG file: ";
const std::string kTruncated = "truncated PNG file";

// Each make runs inside its test, not when the table is built. The size cases sit just past one
// limit at a time: 70000 x 1 is far below the megapixel limit but too wide, 8001 x 8000 is
// 64,008,000 pixels against 64,000,000 although it prints as 64.0, and 501 x 500 is 250,500
// against 250,000.
const BadInput kBadInputs[] = {
    {"Missing", [](const std::string &d) { return d + "/missing.png"; },
     "cannot open: No such file or directory"},
    {"ThroughARegularFile", [](const std::string &d) { return Put(d, "f.png", NoisePng()) + "/x"; },
     "cannot open: Not a directory"},
    {"Directory",
     [](const std::string &d) {
         // Linux lets a directory be opened for reading, so this case expects a reason of its own,
         // not a "cannot open" one.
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
         // The signature's 8 bytes stay and 192 bytes of 0xAB follow, so the file gets past the
         // signature check and must fail on its chunks.
         bytes.resize(200, 0xAB);
         return Put(d, "garbage.png", bytes);
     },
     kCorrupt, true},
    {"TextAfterSignature",
     [](const std::string &d) {
         // Read as a chunk, the text would announce one of 1.7 GB.
         std::vector<uint8_t> bytes(kPngSignature.begin(), kPngSignature.end());
         // The first four letters, "garb", stand where the chunk length belongs and read as
         // 0x67617262.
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
         // The cut falls exactly between two chunks, so no chunk is torn and only the lack of
         // further ones shows the damage.
         return Put(d, "header.png", Cut(png, ChunkOffset(png, "IDAT")));
     },
     kTruncated},
    {"CutInsideImageData",
     [](const std::string &d) {
         const std::vector<uint8_t> png = NoisePng();
         // The 8 skips the chunk's length and type fields. With 3104 bytes of data the file would
         // end 8 + 1552 bytes after the chunk's start.
         return Put(d, "half.png", Cut(png, ChunkOffset(png, "IDAT") + 8 + IdatLength(png) / 2));
     },
     kTruncated},
    {"CutBeforeEnd",
     [](const std::string &d) {
         const std::vector<uint8_t> png = NoisePng();
         // The closing IEND chunk has no data, so its length, type and CRC make 12 bytes. All the
         // image data is present, yet the file must still be refused.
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
                        // Unlike the cut files, this one goes on to its end chunk, so the expected
                        // reason is corrupt, not truncated.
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

// GoogleTest finds this overload through the type's namespace and prints the case's name in place
// of its raw bytes.
void PrintTo(const BadInput &entry, std::ostream *out) { *out << entry.name; }

// Preview is already a test fixture, so only the parameter interface is added; TestWithParam would
// bring in a second testing::Test base.
class BadInputs : public Preview, public testing::WithParamInterface<BadInput> {};

TEST_P(BadInputs, AreRefusedWithOneLineAndNoOutput) {
    const BadInput &bad = GetParam();
    // Input and output have separate folders, so anything listed in the output folder was left by
    // the tool.
    const std::string in = bad.make(Folder("in"));
    const std::string out = Folder("out");
    const RunResult run = Run(Join(bad.args, {in, "-o", out + "/result.png"}));
    // A crash is ruled out separately, so that it can't pass for a refusal.
    EXPECT_EQ(run.signal, 0) << Describe(run);
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    EXPECT_TRUE(IsMessage(run.err, in, bad.reason, bad.reasonIsPrefix));
    EXPECT_EQ(Listing(out), kNothing);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, BadInputs, testing::ValuesIn(kBadInputs), ByName());

TEST_F(Preview, UnreadableInputIsRefused) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
    const std::string in = Put(Folder("in"), "locked.png", NoisePng());
    // Done after the file is written. If it fails the test stops, since the input would still be
    // readable.
    ASSERT_EQ(chmod(in.c_str(), 0), 0);
    const std::string out = Folder("out");
    const RunResult run = Run({in, "-o", out + "/result.png"});
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    EXPECT_EQ(run.err, Message(in, "cannot open: Permission denied"));
    EXPECT_EQ(Listing(out), kNothing);
}

// The same files, untouched, are good: the damage above is all that differs.
TEST_F(Preview, UndamagedFixturesAreGood) {
    // The second image is split into chunks and joined again with no damage done, which shows that
    // the round trip alone doesn't spoil a file.
    for (const auto &png : {NoisePng(), Damaged([](std::vector<Chunk> &) {})}) {
        const std::string in = Put(dir_, "good.png", png);
        const RunResult run = Run({in, "-o", Path("out.png")});
        EXPECT_EQ(run.exitCode, 0) << Describe(run);
        // The arguments of Rgb8 must match those in NoisePng, or the expected picture is of
        // another image.
        EXPECT_TRUE(HoldsPicture(Path("out.png"), Expected(Rgb8(32, 32, 41), DefaultLayout())));
    }
}

// Decoding stops cleanly, with a message, when the image does not fit in
// memory; the header is well within the pixel limit given.
TEST_F(Preview, ImageTooBigForMemoryIsRefused) {
#ifdef SCANLINE50_SANITIZED
    GTEST_SKIP() << "AddressSanitizer needs far more address space than the limit";
#endif
    const std::string in = Put(dir_, "huge.png", HeaderOnlyPng(60000, 60000));
    const std::string out = Folder("out");
    RunSettings settings;
    // 1 GiB. The image has 3.6 billion pixels, so even one byte for each would not fit, while both
    // sides are under 65535 and 3600 megapixels is under the limit passed.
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
    const char *name;
    std::string onDisk;
    std::string shown;
};

// Control characters and bytes that are not valid UTF-8 are escaped, and a backslash is doubled so
// that a real one can't be taken for an escape. C2 9B is valid UTF-8 but encodes the control
// U+009B, so it is escaped too. C0 AF is a two-byte form of a slash, E5 9B lacks its third byte,
// and ED A0 80 encodes a surrogate. The C1 literal is in two pieces because \x would otherwise
// take the 2 as another hex digit.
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
    // The raw name goes to disk with contents that are not PNG, so the file opens and the refusal
    // comes from its contents.
    const std::string in = Put(Folder("in"), (name.onDisk + ".png").c_str(), Bytes("text\n"));
    const std::string shownIn = Path("in/" + name.shown + ".png");

    // With --progress the name appears twice, in the progress line and in the message, and both
    // must be escaped.
    const RunResult input = Run({"--progress", in, "-O", Path("out")});
    EXPECT_EQ(input.exitCode, 1) << Describe(input);
    EXPECT_EQ(input.err, "[1/1] " + shownIn + "\n" + Message(shownIn, "not a PNG file"));

    // No folder of this name is created, so the output can't be either. The input is a good image,
    // which leaves the output path as the only thing to complain about.
    const std::string out = Path(name.onDisk + "/out.png");
    const RunResult output = Run({WriteImage("good.png", Rgb8(2, 2, 65)), "-o", out});
    EXPECT_EQ(output.exitCode, 1) << Describe(output);
    EXPECT_EQ(output.err,
              Message(Path(name.shown + "/out.png"), "cannot create: No such file or directory"));

    // The loader's own message names the file too.
    const std::string module = Path(name.onDisk + ".so");
    const RunResult plugin = Run({"--plugin", module, "-o", Path("frame.png")});
    EXPECT_EQ(plugin.exitCode, 1) << Describe(plugin);
    // The loader's wording after the prefix is not fixed, so the escaped path is looked for
    // separately, between its colons.
    EXPECT_TRUE(IsMessage(plugin.err, Path(name.shown + ".so"), "not a loadable module: ", true));
    EXPECT_NE(plugin.err.find(": " + Path(name.shown + ".so") + ": "), std::string::npos)
        << plugin.err;
}

INSTANTIATE_TEST_SUITE_P(AllKinds, ShownNames, testing::ValuesIn(kShownNames), ByName());

} // namespace
} // namespace preview_test
