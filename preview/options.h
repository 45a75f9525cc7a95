// The command line.
#pragma once

#include "pixel_layout.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct Options {
    std::vector<std::string> inputs; // none: the built-in test frame
    std::string outputFile;          // -o, for one input or none
    std::string outputFolder;        // -O
    std::string suffix;              // --suffix: after NAME in -O's names
    std::string plugin;              // empty: the module beside the program
    PixelLayout layout = kPixelLayouts[0];
    bool sideBySide = false;
    bool progress = false;
    double maxMegapixels = 64;
    unsigned threads = 0;                // 0: as many as the CPUs this process may use
    std::array<uint8_t, 3> background{}; // behind transparent pixels; black
};

enum class ParseOutcome { Run, Help, Version, UsageError };

// Fills `options`; on UsageError, `error` says what is wrong.
ParseOutcome ParseOptions(int argc, char **argv, Options &options, std::string &error);

// The --help text.
std::string UsageText();
