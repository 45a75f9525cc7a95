// The frame sizes every part of the benchmark draws.
#pragma once

#include <stdint.h>

#include <string>

struct Size {
    uint32_t width, height;
    std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
};

// Up to 1920 x 1080 the output of a frame is still in the caches (or near
// them) when the next comes; from 2048 x 1152 on it is not.
constexpr Size kSizes[] = {{256, 224},   {320, 240},   {640, 480},   {1280, 720},
                           {1920, 1080}, {2048, 1152}, {2560, 1440}, {3840, 2160}};
