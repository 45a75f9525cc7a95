/*
 * Writes progress and errors to stderr, with lineDrawn_ recording whether an unfinished counter
 * line is on the terminal, so that an error or the destructor erases it first.
 */
#include "console.h"

#include "printable.h"

#include <unistd.h>

#include <cstdio>

Console::Console(bool forced)
    : terminal_(isatty(STDERR_FILENO) == 1), shown_(terminal_ || forced) {}

Console::~Console() { ClearLine(); }

void Console::ShowProgress(size_t index, size_t count, const std::string &name) {
    if (!shown_) return;
    const std::string shownName = Printable(name);
    if (terminal_) {
        // Return to column one and erase to the end, or a shorter name would leave the tail of a
        // longer one.
        std::fprintf(stderr, "\r\033[K[%zu/%zu] %s", index, count, shownName.c_str());
        lineDrawn_ = true;
    } else {
        std::fprintf(stderr, "[%zu/%zu] %s\n", index, count, shownName.c_str());
    }
    std::fflush(stderr);
}

void Console::Error(const std::string &subject, const std::string &reason) {
    ClearLine();
    std::fprintf(stderr, "scanline50-preview: %s: %s\n", Printable(subject).c_str(),
                 Printable(reason).c_str());
}

void Console::ClearLine() {
    if (!lineDrawn_) return;
    std::fputs("\r\033[K", stderr);
    lineDrawn_ = false;
}
