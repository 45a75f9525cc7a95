// The picture drawn when no input is given: something to look at without
// files, and a check of every level the layout has.
#pragma once

#include "frame16.h"

// 320 x 240: eight colour bars; ramps through every level of the red, green
// and blue fields and of all three together (each level an equal stretch); and one-pixel detail
// (checkerboard, vertical and horizontal lines, diagonals) that shows how the
// scanlines fall on it.  A one-pixel white border marks the edges.
Frame16 TestFrame(const PixelLayout &layout);
