// 16-bit frames as the host hands them to the filter: packing 8-bit RGB into
// one of the pixel layouts and widening it back.
#pragma once

#include "pixel_layout.h"
#include "rgb_image.h"

#include <cstdint>
#include <vector>

struct Frame16 {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint16_t> pixels; // tightly packed: the pitch is the width
};

// Each field is the nearest of its levels to the 8-bit sample.
uint16_t PackPixel(const uint8_t *rgb, const PixelLayout &layout);

// Each field widened to 8 bits by repeating its top bits below it, so that
// the lowest level is 0 and the highest 255.
void UnpackPixel(uint16_t pixel, const PixelLayout &layout, uint8_t *rgb);

// Throws std::bad_alloc if the frame does not fit in memory.
Frame16 PackImage(const RgbImage &image, const PixelLayout &layout);
