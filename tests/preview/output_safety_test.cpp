// Existing files are replaced only by a complete picture: failed writes,
// signals mid-write, outputs that are not regular files, permissions, long
// names, and the inputs themselves.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <ios>
#include <set>
#include <string>
#include <vector>

#include "expected_picture.h"
#include "preview_fixture.h"
#include "source_images.h"

namespace fs = std::filesystem;

namespace preview_test {
namespace {

TEST_F(Preview, ExistingOutputSurvivesABadInput) {
    const std::string in = Put(Folder("in"), "text.png", Bytes("plain text\n"));
    const std::string out = Put(Folder("out"), "out.png", Bytes("earlier picture"));
    const RunResult run = Run({in, "-o", out});
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    EXPECT_EQ(run.err, Message(in, "not a PNG file"));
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
    const mode_t mask = umask(0);
    umask(mask);
    mode_t expected = 0666 & ~mask;
    if (GetParam().oldMode >= 0) {
        Put(Path("out"), "out.png", Bytes("earlier picture"));
        expected = mode_t(GetParam().oldMode);
        ASSERT_EQ(chmod(out.c_str(), expected), 0);
    }
    const RunResult run = Run({in, "-o", out});
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_TRUE(HoldsPicture(out, Expected(image, DefaultLayout())));
    EXPECT_EQ(Listing(Path("out")), std::set<std::string>{"out.png"});
    struct stat status {};
    ASSERT_EQ(stat(out.c_str(), &status), 0);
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

const SpecialOutput kSpecialOutputs[] = {
    {"Fifo", [](const std::string &d) { ASSERT_EQ(mkfifo((d + "/out.png").c_str(), 0644), 0); }},
    {"LinkToFifo",
     [](const std::string &d) {
         ASSERT_EQ(mkfifo((d + "/fifo").c_str(), 0644), 0);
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
    ASSERT_EQ(lstat((out + "/out.png").c_str(), &node), 0);
    for (const auto &outputArgs : {std::vector<std::string>{"-o", out + "/out.png"}, {"-O", out}}) {
        const RunResult run = Run(Join({in}, outputArgs));
        EXPECT_EQ(run.signal, 0) << Describe(run);
        EXPECT_EQ(run.exitCode, 1) << Describe(run);
        EXPECT_EQ(run.err, Message(out + "/out.png", "is not a regular file; not overwritten"));
        EXPECT_EQ(Listing(out), before);
        struct stat after {};
        ASSERT_EQ(lstat((out + "/out.png").c_str(), &after), 0);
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
    EXPECT_TRUE(HoldsPicture(Path("out/out.png"), Expected(image, DefaultLayout())));
    EXPECT_FALSE(fs::is_symlink(Path("out/out.png")));
    EXPECT_EQ(ReadFile(out), Bytes("earlier picture"));
}

// Any name the folder takes is a name the tool writes, though the temporary
// file's name is built from it.
TEST_F(Preview, LongOutputNamesAreWritten) {
    const SourceImage image = Rgb8(2, 2, 60);
    const std::string in = WriteImage("in/in.png", image);
    const std::string out = Folder("out");
    for (size_t length : {size_t(247), size_t(248), size_t(251), size_t(255)}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'n') + ".png";
        const RunResult run = Run({in, "-o", out + "/" + name});
        EXPECT_EQ(run.exitCode, 0) << Describe(run);
        EXPECT_TRUE(HoldsPicture(out + "/" + name, Expected(image, DefaultLayout())));
        EXPECT_EQ(Listing(out), std::set<std::string>{name});
        fs::remove(out + "/" + name);
    }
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
            kill(pid, SIGSTOP);
            siginfo_t info{};
            // WNOWAIT leaves an exit to be collected by FinishProgram.
            if (waitid(P_PID, id_t(pid), &info, WSTOPPED | WEXITED | WNOWAIT) != 0 ||
                info.si_code != CLD_STOPPED) {
                return false;
            }
            for (const std::string &name : Listing(folder)) {
                if (outputs.count(name) == 0) return true;
            }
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
    if (caught) kill(tool.pid, signal.signal);
    kill(tool.pid, SIGCONT);
    const RunResult run = FinishProgram(tool);
    ASSERT_TRUE(caught) << "never caught writing; " << Describe(run);

    if (signal.ignoredAtStart) {
        EXPECT_EQ(run.exitCode, 0) << Describe(run);
        EXPECT_EQ(Listing(out), outputs);
    } else {
        EXPECT_EQ(run.signal, signal.signal) << Describe(run);
        const std::set<std::string> left = Listing(out);
        EXPECT_TRUE(std::includes(outputs.begin(), outputs.end(), left.begin(), left.end()))
            << "left: " << testing::PrintToString(left);
        EXPECT_LT(left.size(), outputs.size());
        outputs = left;
    }
    const Picture expected = Expected(image, DefaultLayout());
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
    EXPECT_FALSE(fs::exists(Path("nowhere")));
}

TEST_F(Preview, InputIsNeverOverwritten) {
    const std::string in = WriteImage("in.png", Rgb8(3, 3, 53));
    const std::vector<uint8_t> original = ReadFile(in);
    Folder("d");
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
    const RunResult run = Run({in, other, "-O", dir_});
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    EXPECT_EQ(run.err, Message(in, "is one of the inputs; not overwritten"));
    EXPECT_EQ(ReadFile(in), original);
    EXPECT_TRUE(HoldsPicture(Path("b.png"), Expected(second, DefaultLayout())));
    EXPECT_EQ(Listing(dir_), (std::set<std::string>{"a.png", "b.png", "b.tmp"}));
}

// With a suffix, an output can still be an input: one from an earlier run,
// taken in again by *.png, or any with an empty suffix, which adds nothing.
TEST_F(Preview, SuffixedOutputIsNeverAnInput) {
    const SourceImage earlier = Rgb8(2, 3, 67);
    WriteImage("a.png", Rgb8(3, 3, 66));
    const std::string output = WriteImage("a-s.png", earlier);
    const std::vector<uint8_t> original = ReadFile(output);
    RunSettings settings;
    settings.workDir = dir_;
    const RunResult run = Run({"--suffix", "-s", "-O", ".", "a.png", "a-s.png"}, settings);
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    EXPECT_EQ(run.err, Message("./a-s.png", "is one of the inputs; not overwritten"));
    EXPECT_EQ(ReadFile(output), original);
    EXPECT_TRUE(HoldsPicture(Path("a-s-s.png"), Expected(earlier, DefaultLayout())));

    const RunResult empty = Run({"--suffix=", "-O", ".", "a.png"}, settings);
    EXPECT_EQ(empty.exitCode, 1) << Describe(empty);
    EXPECT_EQ(empty.err, Message("./a.png", "is one of the inputs; not overwritten"));
    EXPECT_EQ(Listing(dir_), (std::set<std::string>{"a.png", "a-s.png", "a-s-s.png"}));
}

TEST_F(Preview, SameNameTwiceIntoOneFolderKeepsTheFirst) {
    const SourceImage first = Rgb8(3, 2, 56);
    const std::string a = WriteImage("a/pic.png", first);
    const std::string b = WriteImage("b/pic.png", Rgb8(2, 3, 57));
    const std::string out = Path("out");
    const RunResult run = Run({a, b, "-O", out});
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    EXPECT_EQ(run.err,
              Message(out + "/pic.png", "is also the output of " + a + "; not overwritten"));
    EXPECT_EQ(Listing(out), std::set<std::string>{"pic.png"});
    EXPECT_TRUE(HoldsPicture(out + "/pic.png", Expected(first, DefaultLayout())));
}

} // namespace
} // namespace preview_test
