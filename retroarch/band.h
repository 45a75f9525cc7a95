// One work packet's share of a frame, as every band drawer takes it, and the
// drawer's signature: one drawer a pixel format and CPU feature, picked once
// at create.  Plain data with no code, so every translation unit, whatever
// its instruction flags, shares it.
#pragma once

#include <stddef.h>

#include "brightness.h"

struct Band {
    const unsigned char *src;
    unsigned char *dst;
    size_t srcStride, dstStride; // bytes, always whole pixels
    unsigned width, lines;
    Dimming dimming;
    bool streams; // the whole frame is past the caches
};

using BandDrawer = void (*)(const Band &);
