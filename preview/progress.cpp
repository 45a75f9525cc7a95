/*
 * Writes a counter to standard error, redrawn in place on a terminal and one line per item
 * elsewhere, with lineDrawn_ marking a line still to be wiped.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>

Progress::Progress(bool forced)
    : terminal_(isatty(STDERR_FILENO) == 1), shown_(terminal_ || forced) {}

Progress::~Progress() { ClearLine(); }

void Progress::Start(size_t index, size_t count, const std::string &name) {
    if (!shown_) return;
    if (terminal_) {
        std::fprintf(stderr, "\r\033[K[%zu/%zu] %s", index, count, name.c_str());
        lineDrawn_ = true;
    } else {
        std::fprintf(stderr, "[%zu/%zu] %s\n", index, count, name.c_str());
    }
    std::fflush(stderr);
}

void Progress::Error(const std::string &subject, const std::string &reason) {
    // The counter has no newline, so the message would otherwise continue its line.
    ClearLine();
    std::fprintf(stderr, "scanline50-preview: %s: %s\n", subject.c_str(), reason.c_str());
}

void Progress::ClearLine() {
    if (!lineDrawn_) return;
    std::fputs("\r\033[K", stderr);
    lineDrawn_ = false;
}
