// What every group of preview cases shares: the programs under test, the
// tool's message format, a fresh folder for each test, and the layouts as
// the command line asks for them.
#ifndef SCANLINE50_TESTS_PREVIEW_PREVIEW_FIXTURE_H
#define SCANLINE50_TESTS_PREVIEW_PREVIEW_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "pixel_layout.h"
#include "png_fixture.h"
#include "run_tool.h"

namespace preview_test {

// From the command line, absolute.
extern std::string gTool;
extern std::string gModule;
extern std::string gNoExportModule;
extern std::string gWrongWordModule;

extern const std::string kPrefix; // "scanline50-preview: "

// The one line the tool prints for a failure of `file`.
std::string Message(const std::string &file, const std::string &reason);
testing::AssertionResult IsMessage(const std::string &err, const std::string &file,
                                   const std::string &reason, bool reasonIsPrefix);

// The layout without --format: 5-6-5.
const PixelLayout &DefaultLayout();

// How the layout is asked for, and which one that means: no --format, then
// --format with each layout's name.
struct FormatCase {
    std::string name;
    std::vector<std::string> args;
    const PixelLayout *layout;
};
std::vector<FormatCase> FormatCases();
void PrintTo(const FormatCase &entry, std::ostream *out);

// Test names from the table entries' own names.
struct ByName {
    template <class Case> std::string operator()(const testing::TestParamInfo<Case> &test) const {
        return test.param.name;
    }
};

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string> &b);
std::vector<uint8_t> Bytes(const std::string &text);
// Writes dir/name and returns its path.
std::string Put(const std::string &dir, const std::string &name, const std::vector<uint8_t> &bytes);

extern const std::set<std::string> kNothing;

// A fresh folder for each test, removed when the test passes.
class Preview : public testing::Test {
  public:
    static std::set<std::string> Listing(const std::string &folder);

  protected:
    void SetUp() override;
    void TearDown() override;

    std::string Path(const std::string &name) const { return dir_ + "/" + name; }
    // Makes the folder, and any above it, and returns its path.
    std::string Folder(const std::string &name) const;
    std::string WriteImage(const std::string &name, const SourceImage &image) const;

    static RunResult Run(const std::vector<std::string> &args, const RunSettings &settings = {}) {
        return RunProgram(gTool, args, settings);
    }

    std::string dir_;
};

} // namespace preview_test

#endif
