// What the user sees on stderr: a counter with the current file, redrawn in
// place on a terminal, and one line per error.  Names and reasons are shown
// through Printable, so that no name can break a line or reach the terminal
// as a control sequence.
#pragma once

#include <cstddef>
#include <string>

class Console {
  public:
    // Shows the counter on a terminal, or as plain lines when `forced`.
    explicit Console(bool forced);
    ~Console(); // clears the counter

    void ShowProgress(size_t index, size_t count, const std::string &name);
    // One line: "scanline50-preview: SUBJECT: REASON".
    void Error(const std::string &subject, const std::string &reason);

  private:
    void ClearLine();

    bool terminal_;
    bool shown_;
    bool lineDrawn_ = false;
};
