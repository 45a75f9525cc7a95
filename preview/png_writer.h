// Writes an 8-bit RGB PNG a row at a time, so that no picture of the whole
// output needs to exist in memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

// Fills `row` (width * 3 bytes) with output row `y`.
using FillRgbRow = std::function<void(uint32_t y, uint8_t *row)>;

// On failure returns false with `error` set, such as "cannot write: No space
// left on device".  The file is left open either way.  Throws std::bad_alloc
// if a row does not fit in memory.
bool WritePng(std::FILE *file, uint32_t width, uint32_t height, const FillRgbRow &fillRow,
              std::string &error);
