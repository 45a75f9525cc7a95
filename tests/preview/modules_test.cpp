// The module: refused unless it is the filter, found only where it is named.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "expected_picture.h"
#include "preview_fixture.h"
#include "source_images.h"

namespace fs = std::filesystem;

namespace preview_test {
namespace {

struct BadModule {
    const char *name;
    // A function, because some modules are first put into the test's folder, and the module
    // globals are read when the test runs, not when the table is built.
    std::string (*path)(const std::string &dir);
    std::string reason;
    // True where the message goes on after the reason with text the table leaves open.
    bool reasonIsPrefix;
};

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

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter.
void PrintTo(const BadModule &entry, std::ostream *out) { *out << entry.name; }

class BadModules : public Preview, public testing::WithParamInterface<BadModule> {};

TEST_P(BadModules, AreRefusedAndNothingIsWritten) {
    const std::string in = WriteImage("in.png", Rgb8(2, 2, 61));
    const std::string module = GetParam().path(dir_);
    const std::string out = Folder("out");
    RunSettings settings;
    // A bare module name is resolved against this folder, which holds no libc.so.6.
    settings.workDir = dir_;
    // Once with an input and a named file, once with neither input nor file name, where the tool
    // would draw its test frame. The module must be refused on both routes, and the output folder
    // stay empty.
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
    // The copy gives the second pass a bare name that exists in the current folder.
    fs::copy_file(gModule, Path("filter.so"));
    RunSettings settings;
    settings.workDir = dir_;
    for (const std::string &module : {gModule, std::string("filter.so")}) {
        SCOPED_TRACE(module);
        const RunResult run = Run({"--plugin", module, in, "-o", Path("out.png")}, settings);
        EXPECT_EQ(run.exitCode, 0) << Describe(run);
        EXPECT_TRUE(HoldsPicture(Path("out.png"), Expected(image, DefaultLayout())));
    }
}

// Without --plugin the module is the one beside the executable, not one in
// the current folder; with none beside it, the one the Debian package
// installs, whether this machine has it or not.
TEST_F(Preview, DefaultModuleIsBesideTheExecutable) {
    const SourceImage image = Rgb8(3, 4, 63);
    const std::string in = WriteImage("in.png", image);
    // The tool is copied into a folder of its own, so that at first no module lies beside it.
    const std::string tool = Folder("bin") + "/scanline50-preview";
    fs::copy_file(gTool, tool);
    fs::permissions(tool, fs::perms::owner_all);
    // A working module in the current folder, as a decoy: the first run must not turn to it.
    fs::copy_file(gModule, Path("scanline50.so"));
    RunSettings settings;
    settings.workDir = dir_;

    const RunResult alone = RunProgram(tool, {in, "-o", Path("out.png")}, settings);
    if (fs::exists(SCANLINE50_INSTALLED_MODULE)) {
        EXPECT_EQ(alone.exitCode, 0) << Describe(alone);
        // Either branch ends with no out.png, so the picture checked at the end can only come from
        // the second run.
        fs::remove(Path("out.png"));
    } else {
        EXPECT_EQ(alone.exitCode, 1) << Describe(alone);
        // rfind from position 0 matches only at the start, which makes this a test for the prefix.
        EXPECT_EQ(alone.err.rfind(kPrefix, 0), 0u) << alone.err;
        EXPECT_NE(alone.err.find(SCANLINE50_INSTALLED_MODULE ": not a loadable module: "),
                  std::string::npos)
            << alone.err;
        EXPECT_FALSE(fs::exists(Path("out.png")));
    }

    // The only change before the same command is run again: now the module is where the tool looks
    // first.
    fs::copy_file(gModule, Path("bin/scanline50.so"));
    const RunResult beside = RunProgram(tool, {in, "-o", Path("out.png")}, settings);
    EXPECT_EQ(beside.exitCode, 0) << Describe(beside);
    EXPECT_TRUE(HoldsPicture(Path("out.png"), Expected(image, DefaultLayout())));
}

} // namespace
} // namespace preview_test
