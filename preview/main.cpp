// scanline50-preview: draws pictures through the scanline50 plug-in, loaded
// by path as any host loads it, so that the filter can be seen on one's own
// screenshots before it is installed.
#include "atomic_file.h"
#include "console.h"
#include "host_filter.h"
#include "options.h"
#include "plugin_module.h"
#include "png_reader.h"
#include "png_writer.h"
#include "printable.h"
#include "test_frame.h"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

// The interface carries 16-bit sizes.
constexpr uint32_t kMaxSide = 0xFFFF;

// Lets unique_ptr close the file on every return; it skips the call for a null pointer, which
// fclose must not get.
struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};

std::string Dimensions(uint32_t width, uint32_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// The module beside this program, as the build tree and the release archives
// hold it; with none there, the one the Debian package installs.
std::string DefaultModule() {
    char self[4096];
    // readlink adds no NUL, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        std::string path(self, static_cast<size_t>(length));
        path = path.substr(0, path.rfind('/') + 1) + SCANLINE50_MODULE_FILE;
        if (access(path.c_str(), F_OK) == 0) return path;
    }
    // Returned without a check that it exists: main reports the failure when it cannot be loaded.
    return SCANLINE50_INSTALLED_MODULE;
}

// FOLDER/NAME with one slash between, however many FOLDER ends with.
std::string InFolder(std::string folder, const std::string &name) {
    // Stops at one character, so the root folder "/" survives and gains no second slash below. The
    // folder must not be empty, as back() needs a character.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder + (folder.back() == '/' ? "" : "/") + name;
}

// FOLDER/NAME + SUFFIX + .png for an input DIR/NAME.EXT, and NAME test-frame
// for the test frame (an empty input).
std::string OutputInFolder(const std::string &folder, const std::string &input,
                           const std::string &suffix) {
    // Without a slash rfind returns npos, and npos + 1 wraps to 0, which keeps the whole input.
    std::string name = input.empty() ? "test-frame" : input.substr(input.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    // A dot at index 0 begins a hidden name, not an extension: ".shot" stays whole, while
    // "a.b.png" loses only ".png".
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return InFolder(folder, name + suffix + ".png");
}

// Counts the CPUs this process may run on, which an affinity mask can make fewer than the machine
// has. A failed call gives 1, so the result is at least one thread.
unsigned AvailableCpus() {
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 1;
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&cpus)));
}

// Device and inode together identify a file whatever path or link leads to it; inode numbers alone
// repeat across file systems.
struct FileId {
    dev_t device;
    ino_t inode;
};

bool SameFile(const FileId &a, const struct stat &b) {
    return a.device == b.st_dev && a.inode == b.st_ino;
}

// Turns a picture file into a packed frame. Both size limits are tested on the header alone, so an
// oversized picture is refused before ReadPixels is called. Failures return false with the reason
// in error, but a std::bad_alloc from packing passes through to Preview.
bool LoadPicture(const std::string &path, const Options &options, Frame16 &frame,
                 std::string &error) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    struct stat info;
    // On Linux fopen can open a directory for reading and only the reads fail, so this check gives
    // the clearer message.
    if (fstat(fileno(file.get()), &info) == 0 && S_ISDIR(info.st_mode)) {
        error = "is a directory";
        return false;
    }

    PngReader reader(file.get());
    if (!reader.ReadHeader(error)) return false;
    const uint32_t width = reader.width(), height = reader.height();
    if (width > kMaxSide || height > kMaxSide) {
        error = "image is " + Dimensions(width, height) + " pixels; the filter takes at most " +
                Dimensions(kMaxSide, kMaxSide);
        return false;
    }
    // A megapixel is a million pixels here: 1920 x 1080 counts as 2.0736. A picture exactly at the
    // limit passes.
    const double megapixels = double(width) * height / 1e6;
    if (megapixels > options.maxMegapixels) {
        char text[160];
        std::snprintf(text, sizeof text, " pixels (%.1f megapixels), more than --max-megapixels %g",
                      megapixels, options.maxMegapixels);
        error = "image is " + Dimensions(width, height) + text;
        return false;
    }

    frame.width = width; // for the message, should memory run out
    frame.height = height;
    RgbImage image;
    if (!reader.ReadPixels(image, options.background, error)) return false;
    frame = PackImage(image, options.layout);
    return true;
}

// Rows are unpacked as WritePng asks for them, so no full RGB copy is built here. Each fillRow
// only reads the frames and writes the row it is given, which must hold 3 bytes for each output
// pixel, so calls for different rows do not disturb each other.
bool WritePicture(const std::string &path, const Options &options, const Frame16 &source,
                  const Frame16 &filtered, std::string &error) {
    FillRgbRow fillRow = [&](uint32_t y, uint8_t *row) {
        for (uint32_t x = 0; x < filtered.width; ++x)
            UnpackPixel(filtered.pixels[size_t{y} * filtered.width + x], options.layout,
                        row + 3 * x);
    };
    uint32_t width = filtered.width;
    if (options.sideBySide) {
        // The plain enlargement on the left, the filtered frame on the right.
        width *= 2;
        fillRow = [&](uint32_t y, uint8_t *row) {
            const uint16_t *line = &source.pixels[size_t{y / 2} * source.width];
            for (uint32_t x = 0; x < filtered.width; ++x)
                UnpackPixel(line[x / 2], options.layout, row + 3 * x);
            // The right half starts 3 * filtered.width bytes into the row: at byte 1920 for a
            // filtered width of 640.
            for (uint32_t x = 0; x < filtered.width; ++x)
                UnpackPixel(filtered.pixels[size_t{y} * filtered.width + x], options.layout,
                            row + 3 * (filtered.width + x));
        };
    }
    AtomicFile output(path);
    // The chain stops at the first failure and keeps its message; the destructor of output then
    // removes the temporary file, and the path is left as it was.
    return output.Open(error) &&
           WritePng(output.file(), width, filtered.height, fillRow, options.threads, error) &&
           output.Commit(error);
}

// Draws one input (or the test frame, for an empty name) to `output`.
bool Preview(const std::string &input, const std::string &output, const Options &options,
             const FilterInterface &filter, Console &console) {
    const std::string subject = input.empty() ? "test frame" : input;
    std::string error;
    Frame16 source, filtered;
    try {
        if (input.empty()) {
            source = TestFrame(options.layout);
        } else if (!LoadPicture(input, options, source, error)) {
            console.Error(input, error);
            return false;
        }
        if (!FilterFrame(filter, options.layout, source, filtered, error)) {
            console.Error(subject, error);
            return false;
        }
        // From here the trouble lies with the file being written, so the message names the output,
        // not the input.
        if (!WritePicture(output, options, source, filtered, error)) {
            console.Error(output, error);
            return false;
        }
    } catch (const std::bad_alloc &) {
        // Memory running out costs only this picture, as main goes on to the next. The size shown
        // is the source's, even when the filtered frame, with four times the pixels, was what did
        // not fit.
        console.Error(subject, "not enough memory for a " +
                                   Dimensions(source.width, source.height) + " image");
        return false;
    }
    return true;
}

} // namespace

// Sets up once, then draws the inputs one by one, counting failures so that one bad picture does
// not stop the rest. Exits with 0 if all went well, 1 if the set-up or a picture failed, and 2 for
// wrong options.
int main(int argc, char **argv) {
    Options options;
    std::string error;
    switch (ParseOptions(argc, argv, options, error)) {
    case ParseOutcome::Run:
        break;
    case ParseOutcome::Help:
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    case ParseOutcome::Version:
        std::puts("scanline50-preview " SCANLINE50_VERSION);
        return 0;
    case ParseOutcome::UsageError:
        std::fprintf(stderr, "scanline50-preview: %s\nTry 'scanline50-preview --help'.\n",
                     Printable(error).c_str());
        return 2;
    }

    // 0 means one thread for each CPU available.
    if (options.threads == 0) options.threads = AvailableCpus();
    Console console(options.progress);
    const std::string pluginPath = options.plugin.empty() ? DefaultModule() : options.plugin;
    // Must outlive the loop below, which calls into the record on every pass; the record is valid
    // only until the module is unloaded.
    PluginModule plugin;
    if (!plugin.Load(pluginPath, error)) {
        console.Error(pluginPath, error);
        return 1;
    }

    // An existing folder is reused. Only the last component is created, so a missing parent is an
    // error. A plain file of that name also gives EEXIST and passes here; each output then fails
    // to open.
    if (!options.outputFolder.empty() && mkdir(options.outputFolder.c_str(), 0777) != 0 &&
        errno != EEXIST) {
        console.Error(options.outputFolder, std::string("cannot create: ") + std::strerror(errno));
        return 1;
    }

    // No input: the test frame, as the one "input" with an empty name.
    std::vector<std::string> inputs = options.inputs;
    if (inputs.empty()) inputs.emplace_back();
    // Collected before anything is written, so that an early output cannot replace an input still
    // waiting its turn.
    std::vector<FileId> inputIds;
    for (const std::string &input : inputs) {
        struct stat info;
        // An input that stat cannot find is left out here; LoadPicture gets to report it.
        if (!input.empty() && stat(input.c_str(), &info) == 0)
            inputIds.push_back({info.st_dev, info.st_ino});
    }

    std::vector<std::string> outputs; // one per input, in order
    int failures = 0;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::string &input = inputs[i];
        console.ShowProgress(i + 1, inputs.size(), input.empty() ? "test frame" : input);
        const std::string output =
            !options.outputFile.empty()
                ? options.outputFile
                : OutputInFolder(options.outputFolder, input, options.suffix);
        outputs.push_back(output);

        struct stat info;
        bool refused = false;
        // Compared by identity, so an input is recognised under another path or through a link. If
        // stat fails, there is no known file to protect and the check is passed over.
        if (stat(output.c_str(), &info) == 0) {
            for (const FileId &id : inputIds)
                refused = refused || SameFile(id, info);
            if (refused) console.Error(output, "is one of the inputs; not overwritten");
        }
        // Compared as text: a/shot.png and b/shot.jpg, with the same folder and suffix, give one
        // output name, and the second is refused. An earlier entry counts even if its own drawing
        // failed.
        for (size_t earlier = 0; !refused && earlier < i; ++earlier) {
            if (outputs[earlier] == output) {
                console.Error(output,
                              "is also the output of " + inputs[earlier] + "; not overwritten");
                refused = true;
            }
        }
        // A refused output has already been reported and skips Preview, but still counts as a
        // failure.
        if (refused || !Preview(input, output, options, plugin.record(), console)) ++failures;
    }
    return failures == 0 ? 0 : 1;
}
