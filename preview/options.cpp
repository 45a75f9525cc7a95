/*
 * Turns argv into an Options record and builds the help text. ParseOptions makes one getopt_long
 * pass, checks each value as it arrives and stops at the first bad one with a message in `error`;
 * --help and --version also end the pass at once, so a mistake later on the line goes unreported.
 * The words left after the options become the input list, and only then are the rules that span
 * several options checked. Messages, help and checks share the layout table and kMaxThreads, so
 * they agree on what is accepted.
 */
#include "options.h"

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace {

// "565 or 555", from the table.
std::string LayoutNames() {
    std::string names;
    const size_t count = std::size(kPixelLayouts);
    // The separator goes in front of each name: none before the first, " or " before the last, a
    // comma before those between, so three entries A, B and C would read "A, B or C".
    for (size_t i = 0; i < count; ++i)
        names += (i == 0 ? "" : i + 1 < count ? ", " : " or ") + std::string(kPixelLayouts[i].name);
    return names;
}

enum LongOnly {
    // Starts above every char value, so that no long option can be mistaken for 'o', 'O', ':' or
    // '?' in what getopt_long returns; OptionName relies on the same boundary.
    kPlugin = 256,
    kFormat,
    kSideBySide,
    kProgress,
    kMaxMegapixels,
    kThreads,
    kBackground,
    kSuffix,
    kHelp,
    kVersion
};

// More threads than this gain nothing on any machine the tool runs on; a
// larger number is more likely a slip, and is refused.
constexpr unsigned long kMaxThreads = 1024;

// With a null third field getopt_long returns the fourth, the enum value; the all-zero entry ends
// the table.
const option kLongOptions[] = {
    {"plugin", required_argument, nullptr, kPlugin},
    {"format", required_argument, nullptr, kFormat},
    {"side-by-side", no_argument, nullptr, kSideBySide},
    {"progress", no_argument, nullptr, kProgress},
    {"max-megapixels", required_argument, nullptr, kMaxMegapixels},
    {"threads", required_argument, nullptr, kThreads},
    {"background", required_argument, nullptr, kBackground},
    {"suffix", required_argument, nullptr, kSuffix},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// The option as the user typed it, for a message.
std::string OptionName(char **argv) {
    // getopt leaves the letter in optopt for a short option, which may sit inside a cluster where
    // no single word of argv names it. For a long option optopt is 0 or 256 and up, and optind has
    // already moved past the word: a final "--plugin" without its value gives 256, so argv[optind
    // - 1] is quoted.
    if (optopt > 0 && optopt < 256) return std::string("-") + static_cast<char>(optopt);
    return argv[optind - 1];
}

bool ParseMegapixels(const char *text, double &value) {
    char *end = nullptr;
    value = std::strtod(text, &end);
    // An empty text leaves end at text, and "12x" leaves it at the 'x'. isfinite refuses "inf",
    // "nan" and an overflow such as 1e999; fractions such as 0.5 pass. `value` is overwritten even
    // on failure.
    return end != text && *end == '\0' && std::isfinite(value) && value > 0;
}

bool ParseThreads(const char *text, unsigned &value) {
    // strtoul alone would skip blanks and accept "-1", wrapping it to a huge number. An empty text
    // fails here too, as its '\0' sorts below '0'.
    if (*text < '0' || *text > '9') return false; // no sign, no blank
    char *end = nullptr;
    // strtoul reports overflow through errno but does not clear it on success, so an old error
    // would otherwise refuse a good number.
    errno = 0;
    const unsigned long count = std::strtoul(text, &end, 10);
    // Zero is refused because Options::threads uses it for "one for each CPU". The upper limit
    // also makes the narrowing cast below lossless.
    if (*end != '\0' || errno != 0 || count == 0 || count > kMaxThreads) return false;
    value = static_cast<unsigned>(count);
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// black, white or #rrggbb.
bool ParseColor(const std::string &text, std::array<uint8_t, 3> &rgb) {
    if (text == "black" || text == "white") {
        rgb.fill(text == "black" ? 0 : 255);
        return true;
    }
    // The length test comes first to keep the indexes below, 1 to 6, inside the text.
    if (text.size() != 7 || text[0] != '#') return false;
    for (size_t c = 0; c < 3; ++c) {
        // Channel c has its digits at 1 + 2c and 2 + 2c: in "#ff8000" green reads '8' and '0',
        // giving 8 << 4 | 0 = 128. A bad digit in a later channel leaves the earlier ones already
        // stored.
        const int high = HexDigit(text[1 + 2 * c]), low = HexDigit(text[2 + 2 * c]);
        if (high < 0 || low < 0) return false;
        rgb[c] = static_cast<uint8_t>(high << 4 | low);
    }
    return true;
}

} // namespace

// The 64 megapixels and the black background are written out here, so a change to those defaults
// in Options needs the same change in this text.
std::string UsageText() {
    return "Usage: scanline50-preview [OPTION]... IN.png -o OUT.png\n"
           "       scanline50-preview [OPTION]... IN.png... -O FOLDER\n"
           "Draws each PNG picture through the scanline50 filter, as a host does: packed\n"
           "into 16-bit pixels, doubled in size, every other row at half brightness.\n"
           "With no input, draws a built-in 320 x 240 test frame.\n"
           "\n"
           "  -o FILE               write the picture to FILE (one input, or none)\n"
           "  -O FOLDER             write FOLDER/NAME.png for each input NAME.*\n"
           "                        (FOLDER/test-frame.png with no input)\n"
           "      --suffix TEXT     with -O, write FOLDER/NAME + TEXT + .png instead; with\n"
           "                        -O ., beside inputs in this folder\n"
           "      --plugin PATH     load the filter from PATH (default: " SCANLINE50_MODULE_FILE
           " beside\n"
           "                        this program, else\n"
           "                        " SCANLINE50_INSTALLED_MODULE ")\n"
           "      --format LAYOUT   pixel layout: " +
           LayoutNames() + " (default " + kPixelLayouts[0].name + ")\n" +
           "      --side-by-side    put the plain 2x enlargement left of the filtered one\n"
           "      --progress        show progress even when stderr is not a terminal\n"
           "      --max-megapixels N  refuse pictures of more than N million pixels\n"
           "                        (default 64)\n"
           "      --background COLOR  put transparent parts on COLOR: black (the\n"
           "                        default), white or #rrggbb\n"
           "      --threads N       encode each picture on N threads, 1 to " +
           std::to_string(kMaxThreads) +
           ", or on\n"
           "                        fewer should memory run short (default: one for each\n"
           "                        CPU this process may use); the file is the same\n"
           "                        whatever the number\n"
           "      --help            show this help and exit\n"
           "      --version         show the version and exit\n"
           "\n"
           "Exit status: 0 if every picture was written, 1 if any failed, 2 for a usage\n"
           "error.\n";
}

// Options not given keep what the caller's `options` held, and one given twice takes its last
// value. After a UsageError the fields set so far stay set.
ParseOutcome ParseOptions(int argc, char **argv, Options &options, std::string &error) {
    opterr = 0; // the messages below say it in this program's words
    // getopt keeps its position in globals, so scanning is set to begin at the first argument
    // whatever ran before.
    optind = 1;
    int option;
    bool hasSuffix = false; // even an empty one, which adds nothing
    // The leading colon makes a missing value come back as ':' instead of '?', which lets the two
    // cases have different messages.
    while ((option = getopt_long(argc, argv, ":o:O:", kLongOptions, nullptr)) != -1) {
        // An empty path names nothing; taken as "not given", it would
        // quietly mean the default.
        const char *pathOption = option == 'o'       ? "-o"
                                 : option == 'O'     ? "-O"
                                 : option == kPlugin ? "--plugin"
                                                     : nullptr;
        // optarg is null for options without a value; pathOption is set only for three that
        // require one, so it is tested first.
        if (pathOption && *optarg == '\0') {
            error = std::string("option '") + pathOption + "' needs a value";
            return ParseOutcome::UsageError;
        }
        switch (option) {
        case 'o':
            options.outputFile = optarg;
            break;
        case 'O':
            options.outputFolder = optarg;
            break;
        case kPlugin:
            options.plugin = optarg;
            break;
        case kFormat:
            if (const PixelLayout *layout = FindPixelLayout(optarg)) {
                options.layout = *layout;
            } else {
                error = "--format takes " + LayoutNames() + ", not '" + optarg + "'";
                return ParseOutcome::UsageError;
            }
            break;
        case kSideBySide:
            options.sideBySide = true;
            break;
        case kProgress:
            options.progress = true;
            break;
        case kMaxMegapixels:
            if (!ParseMegapixels(optarg, options.maxMegapixels)) {
                error =
                    std::string("--max-megapixels takes a number above 0, not '") + optarg + "'";
                return ParseOutcome::UsageError;
            }
            break;
        case kThreads:
            if (!ParseThreads(optarg, options.threads)) {
                error = "--threads takes a whole number from 1 to " + std::to_string(kMaxThreads) +
                        ", not '" + optarg + "'";
                return ParseOutcome::UsageError;
            }
            break;
        case kBackground:
            if (!ParseColor(optarg, options.background)) {
                error =
                    std::string("--background takes black, white or #rrggbb, not '") + optarg + "'";
                return ParseOutcome::UsageError;
            }
            break;
        case kSuffix:
            // Text on a file name: a '/' would put outputs in a folder -O
            // did not name.
            if (std::string(optarg).find('/') != std::string::npos) {
                error = std::string("--suffix takes text without '/', not '") + optarg + "'";
                return ParseOutcome::UsageError;
            }
            options.suffix = optarg;
            hasSuffix = true;
            break;
        case kHelp:
            return ParseOutcome::Help;
        case kVersion:
            return ParseOutcome::Version;
        case ':':
            error = "option '" + OptionName(argv) + "' needs a value";
            return ParseOutcome::UsageError;
        default:
            error = "unknown option '" + OptionName(argv) + "'";
            return ParseOutcome::UsageError;
        }
    }
    // getopt_long has moved the non-option words behind the options by now, so inputs may stand
    // anywhere on the line. With none, the list is empty, which is allowed.
    options.inputs.assign(argv + optind, argv + argc);

    if (!options.outputFile.empty() && !options.outputFolder.empty()) {
        error = "-o and -O do not go together";
        return ParseOutcome::UsageError;
    }
    if (options.outputFile.empty() && options.outputFolder.empty()) {
        error = "say where to write: -o FILE or -O FOLDER";
        return ParseOutcome::UsageError;
    }
    // Past the two checks above exactly one of outputFile and outputFolder is set, so a non-empty
    // outputFile is enough to tell -o from -O here and below.
    if (!options.outputFile.empty() && hasSuffix) {
        error = "--suffix goes with -O FOLDER; -o names its file itself";
        return ParseOutcome::UsageError;
    }
    if (!options.outputFile.empty() && options.inputs.size() > 1) {
        error = "-o takes one input; use -O FOLDER for several";
        return ParseOutcome::UsageError;
    }
    return ParseOutcome::Run;
}
