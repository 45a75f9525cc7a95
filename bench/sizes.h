// The frame sizes every part of the benchmark draws.
#pragma once

#include <stdint.h>

#include <string>

struct Size {
    uint32_t width, height;
    std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
};

// From consoles' frames to 4K.  Blit streams from 1920 x 1080 on, whose
// 16.6 MB of output no longer fits the 16 MiB L3 of the machine measured
// (see filter/streaming.h).
constexpr Size kSizes[] = {{256, 224},   {320, 240},   {640, 480},   {1280, 720},
                           {1920, 1080}, {2048, 1152}, {2560, 1440}, {3840, 2160}};
