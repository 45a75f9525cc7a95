// scanline50-preview run as a user runs it: every fixture is written with
// libpng, the tool runs as a child process, and its output is read back and
// compared with a picture worked out field by field from the filter's rules.
// The cases are grouped by what they try: pictures, bad inputs, modules,
// output safety and the command line, one file each.
//
// Arguments: the tool, the filter module, a module without GetInterface and a
// module whose record has the wrong interface word.
#include "preview_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace preview_test {

std::string gTool;
std::string gModule;
std::string gNoExportModule;
std::string gWrongWordModule;

const std::string kPrefix = "scanline50-preview: ";
const std::set<std::string> kNothing;

std::string Message(const std::string &file, const std::string &reason) {
    return kPrefix + file + ": " + reason + "\n";
}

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

const PixelLayout &DefaultLayout() {
    static const PixelLayout *layout = FindPixelLayout("565");
    return *layout;
}

std::vector<FormatCase> FormatCases() {
    std::vector<FormatCase> cases = {{"Default", {}, &DefaultLayout()}};
    for (const PixelLayout &layout : kPixelLayouts)
        cases.push_back({std::string("Format") + layout.name, {"--format", layout.name}, &layout});
    return cases;
}

void PrintTo(const FormatCase &entry, std::ostream *out) { *out << entry.name; }

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<uint8_t> Bytes(const std::string &text) { return {text.begin(), text.end()}; }

std::string Put(const std::string &dir, const std::string &name,
                const std::vector<uint8_t> &bytes) {
    WriteFile(dir + "/" + name, bytes);
    return dir + "/" + name;
}

void Preview::SetUp() {
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/preview-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << pattern;
    dir_ = fs::absolute(pattern).string();
}

void Preview::TearDown() {
    if (HasFailure()) {
        std::printf("files kept in %s\n", dir_.c_str());
        return;
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

std::string Preview::Folder(const std::string &name) const {
    fs::create_directories(Path(name));
    return Path(name);
}

std::string Preview::WriteImage(const std::string &name, const SourceImage &image) const {
    fs::create_directories(fs::path(Path(name)).parent_path());
    WriteFile(Path(name), EncodePng(image));
    return Path(name);
}

std::set<std::string> Preview::Listing(const std::string &folder) {
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

} // namespace preview_test

int main(int argc, char **argv) {
    using namespace preview_test;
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
