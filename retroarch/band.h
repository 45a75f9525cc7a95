// One work packet's share of a frame, as every band drawer takes it, and the
// drawer's signature: one drawer a pixel format and CPU feature, picked once
// at create.  Plain data with no code, so every translation unit, whatever
// its instruction flags, shares it.
#pragma once

#include <stddef.h>

#include "brightness.h"
#include "scanline_frame.h"

// How the filter draws: each source pixel an N x N block (N = scale), the
// top N / 2 rows of the block dimmed, or with vertical lines its left N / 2
// columns.
struct Look {
    Dimming dimming;
    int scale;
    bool vertical;
};

struct Band {
    const unsigned char *src; // the line output row firstRow shows
    unsigned char *dst;       // output row firstRow
    size_t srcStride;         // bytes, any number of them
    size_t dstStride;         // bytes, any number of them
    unsigned width;
    int firstRow, rows; // output rows, counted from the frame's top
    RowPattern pattern;
    Look look;
    bool streams; // the whole frame is past the caches
};

using BandDrawer = void (*)(const Band &);
