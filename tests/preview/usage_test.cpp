// The command line: usage errors, --help and --version.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "preview_fixture.h"
#include "source_images.h"

namespace preview_test {
namespace {

// One command line that must be refused. The name labels the test, and a null reason leaves the
// wording of the message unchecked.
struct UsageCase {
    const char *name;
    std::vector<std::string> args; // IN, IN2, OUT and DIR stand for paths in the test folder
    const char *reason = nullptr;  // the message, where the case checks it
};

// Values sit close to the edge of what is accepted where there is one: 1025 threads is one more
// than the 1024 the help text gives, and 18446744073709551617 is 2^64 + 1, which would pass as 1
// if it wrapped in 64 bits. An option that lacks its value comes last, since any word after it
// could be taken as the value.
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
    {"ThreadsZero", {"--threads", "0", "IN", "-o", "OUT"}},
    {"ThreadsNegative", {"--threads", "-2", "IN", "-o", "OUT"}},
    {"ThreadsSigned", {"--threads", "+2", "IN", "-o", "OUT"}},
    {"ThreadsLeadingBlank", {"--threads", " 2", "IN", "-o", "OUT"}},
    {"ThreadsFraction", {"--threads", "1.5", "IN", "-o", "OUT"}},
    {"ThreadsNotANumber", {"--threads", "all", "IN", "-o", "OUT"}},
    {"ThreadsTooMany", {"--threads", "1025", "IN", "-o", "OUT"}},
    {"ThreadsOverflowing", {"--threads", "18446744073709551617", "IN", "-o", "OUT"}},
    {"ThreadsEmpty", {"--threads=", "IN", "-o", "OUT"}},
    {"ThreadsMissing", {"IN", "-o", "OUT", "--threads"}},
    {"BackgroundNamedColour", {"--background", "red", "IN", "-o", "OUT"}},
    {"BackgroundCapitalName", {"--background", "White", "IN", "-o", "OUT"}},
    {"BackgroundShortHex", {"--background", "#fff", "IN", "-o", "OUT"}},
    {"BackgroundHexWithoutHash", {"--background", "ffffff", "IN", "-o", "OUT"}},
    {"BackgroundHexTooLong", {"--background", "#ffffff0", "IN", "-o", "OUT"}},
    {"BackgroundNotHex", {"--background", "#12345g", "IN", "-o", "OUT"}},
    {"BackgroundEmpty", {"--background", "", "IN", "-o", "OUT"}},
    {"BackgroundMissing", {"IN", "-o", "OUT", "--background"}},
    // A suffix goes on the names -O makes, and on nothing else.
    {"SuffixWithOutputFile",
     {"--suffix", "-x", "IN", "-o", "OUT"},
     "--suffix goes with -O FOLDER; -o names its file itself"},
    {"EmptySuffixWithOutputFile",
     {"--suffix=", "IN", "-o", "OUT"},
     "--suffix goes with -O FOLDER; -o names its file itself"},
    {"SuffixWithSlash",
     {"--suffix", "-new/x", "IN", "-O", "DIR"},
     "--suffix takes text without '/', not '-new/x'"},
    {"SuffixOnlySlash",
     {"--suffix", "/", "IN", "-O", "DIR"},
     "--suffix takes text without '/', not '/'"},
    {"SuffixMissing", {"IN", "-O", "DIR", "--suffix"}, "option '--suffix' needs a value"},
};

// GoogleTest finds this overload by argument type and prints the case's name in messages instead
// of its raw bytes.
void PrintTo(const UsageCase &entry, std::ostream *out) { *out << entry.name; }

// Joins the fixture used by the plain tests below with a parameter, so each table row runs as a
// test of its own.
class UsageErrors : public Preview, public testing::WithParamInterface<UsageCase> {};

// Checks exit status, both output streams and the output folder for each refused command line.
TEST_P(UsageErrors, ExitTwoWithTheReasonAndWriteNothing) {
    // Both inputs are real images, so a refusal comes from the arguments and not from a file that
    // is absent.
    const std::string in = WriteImage("in/in.png", Rgb8(2, 2, 71));
    const std::string in2 = WriteImage("in/in2.png", Rgb8(2, 2, 72));
    const std::string out = Folder("out");
    std::vector<std::string> args;
    for (const std::string &arg : GetParam().args) {
        // Only a whole argument equal to a placeholder is replaced; others, such as "--plugin=" or
        // an empty string, pass through unchanged. DIR becomes a folder that has not been created,
        // so creating it would show in the listing too.
        args.push_back(arg == "IN"    ? in
                       : arg == "IN2" ? in2
                       : arg == "OUT" ? out + "/out.png"
                       : arg == "DIR" ? out + "/folder"
                                      : arg);
    }
    RunSettings settings;
    settings.workDir = out; // so that even a stray relative name would show
    const RunResult run = Run(args, settings);
    EXPECT_EQ(run.exitCode, 2) << Describe(run);
    EXPECT_EQ(run.out, "");
    // The reason on one line, then where the usage is; not the usage itself.
    const size_t lineEnd = run.err.find('\n');
    // Has to stop the test here: with npos, lineEnd + 1 wraps to 0 and the next checks would
    // compare the wrong text.
    ASSERT_NE(lineEnd, std::string::npos) << run.err;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(run.err.rfind(kPrefix, 0), 0u) << run.err;
    // Comparing all that follows the first line also catches a line break echoed from an argument.
    // In FormatWithControlBytes a raw newline after the 5 would end the reason early and leave
    // extra text here.
    EXPECT_EQ(run.err.substr(lineEnd + 1), "Try 'scanline50-preview --help'.\n") << run.err;
    if (GetParam().reason) {
        EXPECT_EQ(run.err.substr(0, lineEnd), kPrefix + GetParam().reason);
    }
    // The same case carries an escape byte, which must not reach the terminal as it is.
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    // The program ran inside this folder and both output paths lie in it, so one listing covers
    // named outputs and stray relative ones.
    EXPECT_EQ(Listing(out), kNothing);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, UsageErrors, testing::ValuesIn(kUsageErrors), ByName());

// Help that was asked for is a success: status 0 and nothing on stderr, unlike the usage errors,
// which exit with 2 and leave stdout empty.
TEST_F(Preview, HelpGoesToStandardOutput) {
    const RunResult run = Run({"--help"});
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(run.err, "");
    // Looks for fragments only, so the help can be reworded around them, but the thread range must
    // stay as written here.
    for (const char *word :
         {"-o", "-O", "--plugin", "--format", "--side-by-side", "--progress", "--max-megapixels",
          "--background", "--threads", "--suffix", "N threads, 1 to 1024"}) {
        EXPECT_NE(run.out.find(word), std::string::npos) << word << " missing from " << run.out;
    }
}

TEST_F(Preview, VersionIsPrinted) {
    const RunResult run = Run({"--version"});
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    // The version macro is joined to its neighbours as adjacent literals, so it must expand to a
    // quoted string. The whole output is compared, including the final newline.
    EXPECT_EQ(run.out, "scanline50-preview " SCANLINE50_VERSION "\n");
    EXPECT_EQ(run.err, "");
}

} // namespace
} // namespace preview_test
