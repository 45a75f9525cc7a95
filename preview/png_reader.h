// Reads a PNG file of any colour type and bit depth into 8-bit RGB: palette
// and grey are expanded, 16-bit samples rounded to the nearest 8-bit value,
// and alpha composited over a background colour.  Gamma chunks are ignored: samples are
// used as stored, as a screenshot's are.
#pragma once

#include "rgb_image.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

struct PngReadState; // libpng's, kept out of this header

// Reads in two steps, so that the caller can refuse a size from the header
// before any pixel memory is allocated.  Each step returns false on failure
// and sets `error` to a short reason, such as "not a PNG file".
class PngReader {
  public:
    explicit PngReader(std::FILE *file);
    ~PngReader();
    PngReader(const PngReader &) = delete;
    PngReader &operator=(const PngReader &) = delete;

    // Reads from the file's current position up to the image data.
    bool ReadHeader(std::string &error);
    uint32_t width() const;
    uint32_t height() const;

    // Reads the image data and the chunks after it, to the end, with any
    // transparency over `background` (RGB).  Throws std::bad_alloc if the
    // picture does not fit in memory.
    bool ReadPixels(RgbImage &image, const std::array<uint8_t, 3> &background, std::string &error);

  private:
    std::unique_ptr<PngReadState> state_;
};
