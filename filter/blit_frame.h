// The frame loop shared by every set of rows: it owns both pitches and the
// order of the rows, so each set of rows gives the same frame.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "pixel_format.h"
#include "scanline_rows.h"

template <HalfRowFn halfRow, FullRowFn fullRow>
inline void BlitFrame(uint32_t width, uint32_t height, const uint16_t *src, int32_t srcPitch,
                      uint16_t *dst, uint32_t dstPitch) {
    const int w = static_cast<uint16_t>(width);
    const int h = static_cast<uint16_t>(height);
    // Rows start on 2-byte boundaries: an odd pitch loses its low bit.
    const size_t rowStep = dstPitch & ~1u;
    unsigned char *row = reinterpret_cast<unsigned char *>(dst);
    for (int line = 0; line < h; ++line) {
        halfRow(src, reinterpret_cast<uint16_t *>(row), w, HalfMask);
        row += rowStep;
        fullRow(src, reinterpret_cast<uint16_t *>(row), w);
        row += rowStep;
        src += srcPitch;
    }
}
