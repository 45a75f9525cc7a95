// An 8-bit RGB picture, as read from a file and before it is packed.
#pragma once

#include <cstdint>
#include <vector>

// Rows top to bottom, three bytes a pixel.
struct RgbImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;
};
