// A line of pixels that may start at any byte.  libretro gives a frame's
// pitch in bytes, and a pitch that is not a whole number of pixels starts
// every other line off the pixels' alignment, where reading through a
// pointer to the pixel is undefined.  Each pixel is read with memcpy, which
// compiles to one plain load (and, in a loop, to unaligned vector loads) on
// every CPU built for.  It reads as a pointer to pixels does: line[x] is
// pixel x, line + x the line from pixel x on, and line += k steps it k
// pixels on.
//
// `Tag` keeps the instantiations of a translation unit built with other
// instruction flags its own (see retroarch/band_drawing.h).
#pragma once

#include <stddef.h>
#include <string.h>

template <class Pixel, class Tag = void> struct PixelLine {
    const unsigned char *bytes;

    Pixel operator[](ptrdiff_t x) const {
        Pixel p;
        memcpy(&p, bytes + x * ptrdiff_t(sizeof(Pixel)), sizeof p);
        return p;
    }
    PixelLine operator+(ptrdiff_t x) const { return {bytes + x * ptrdiff_t(sizeof(Pixel))}; }
    PixelLine &operator+=(ptrdiff_t x) { return *this = *this + x; }
};
