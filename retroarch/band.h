// One work packet's share of a frame, as every band drawer takes it, and the
// drawer's signature: one drawer a pixel format and CPU feature, picked once
// at create.  Plain data with no code, so every translation unit, whatever
// its instruction flags, shares it.
#pragma once

#include <stddef.h>

#include "scanline_frame.h"

// How the filter draws: each source pixel an N x N block (N = scale), the
// top `dimmed` rows of the block dimmed, or with vertical lines its left
// `dimmed` columns, by the rule of filter/dim_rule.h.
struct Look {
    int eighths; // the dimmed pixels' brightness: 0 (black) to 8 (unchanged)
    bool hybrid; // bright channels dimmed less
    int scale;
    int dimmed; // 1 to scale - 1
    bool vertical;
};

struct Band {
    const unsigned char *src; // the line output row firstRow shows
    unsigned char *dst;       // output row firstRow
    size_t srcStride;         // bytes, any number of them
    size_t dstStride;         // bytes, whole pixels: RetroArch's own buffer
    unsigned width;
    int firstRow, rows; // output rows, counted from the frame's top
    RowPattern pattern;
    Look look;
    bool streams; // the whole frame is past the caches
};

using BandDrawer = void (*)(const Band &);
