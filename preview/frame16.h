// 16-bit frames as the host hands them to the filter: packing 8-bit RGB into
// the 5-6-5 or 5-5-5 layout and widening it back.  Red takes the high field,
// blue the low one.
#pragma once

#include "png_reader.h"

#include <cstdint>
#include <vector>

enum class PixelLayout { Rgb565, Rgb555 };

struct Frame16 {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint16_t> pixels; // tightly packed: the pitch is the width
};

// Each field is the nearest of its levels to the 8-bit sample.
uint16_t PackPixel(const uint8_t *rgb, PixelLayout layout);

// Each field widened to 8 bits by repeating its top bits below it, so that
// the lowest level is 0 and the highest 255.
void UnpackPixel(uint16_t pixel, PixelLayout layout, uint8_t *rgb);

// Throws std::bad_alloc if the frame does not fit in memory.
Frame16 PackImage(const RgbImage &image, PixelLayout layout);
