// Writes an 8-bit RGB PNG, its rows filled, filtered and deflated in bands
// on threads, and joined in order into one zlib stream: the file is the
// same whatever the number of threads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

// Fills `row` (width * 3 bytes) with output row `y`.  Called from several
// threads at once, each for rows of its own.
using FillRgbRow = std::function<void(uint32_t y, uint8_t *row)>;

// Encodes on up to `threads` threads (the calling one waits and writes), and
// on fewer, down to the calling one alone, when memory runs short.  On
// failure returns false with `error` set, such as "cannot write: No space
// left on device".  The file is left open either way.  Throws std::bad_alloc
// if a band does not fit in memory even on one thread.
bool WritePng(std::FILE *file, uint32_t width, uint32_t height, const FillRgbRow &fillRow,
              unsigned threads, std::string &error);
