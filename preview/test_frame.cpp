/*
 * Computes each pixel from its coordinates alone: the border is tested first, then the row picks
 * bars, ramps or detail, each 80 rows high. Colours are built from the layout's field maxima, so
 * the same code serves any field widths.
 */
#include "test_frame.h"

namespace {

constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;

uint16_t White(const PixelLayout &l) {
    return l.Pixel(l.fields[0].Max(), l.fields[1].Max(), l.fields[2].Max());
}

uint16_t ColourBar(const PixelLayout &l, uint32_t x) {
    // White, yellow, cyan, green, magenta, red, blue, black.
    const unsigned bar = x / (kWidth / 8);
    const bool r = bar == 0 || bar == 1 || bar == 4 || bar == 5;
    const bool g = bar <= 3;
    const bool b = bar == 0 || bar == 2 || bar == 4 || bar == 6;
    return l.Pixel(r ? l.fields[0].Max() : 0, g ? l.fields[1].Max() : 0, b ? l.fields[2].Max() : 0);
}

uint16_t Ramp(const PixelLayout &l, uint32_t x, uint32_t ramp) {
    // Each level gets an equal stretch of the width: 10 pixels of 32, or 5 of 64.
    unsigned level[3];
    // Multiplying before dividing keeps the fraction: with a maximum of 31, x = 319 gives 319 * 32
    // / 320 = 31, so the top level is reached and never passed.
    for (size_t c = 0; c < 3; ++c)
        level[c] = x * (l.fields[c].Max() + 1) / kWidth;
    switch (ramp) {
    case 0:
        return l.Pixel(level[0], 0, 0);
    case 1:
        return l.Pixel(0, level[1], 0);
    case 2:
        return l.Pixel(0, 0, level[2]);
    default:
        return l.Pixel(level[0], level[1], level[2]);
    }
}

uint16_t Detail(const PixelLayout &l, uint32_t x, uint32_t y) {
    bool lit;
    switch (x / (kWidth / 4)) {
    case 0:
        lit = (x + y) % 2 == 0;
        break; // checkerboard
    case 1:
        lit = x % 2 == 0;
        break; // vertical lines
    case 2:
        lit = y % 2 == 0;
        break; // horizontal lines
    default:
        // The sum stays constant one step right and one up, so the lines rise to the right, four
        // pixels apart.
        lit = (x + y) % 4 == 0;
        break; // diagonals
    }
    return lit ? White(l) : 0;
}

} // namespace

Frame16 TestFrame(const PixelLayout &layout) {
    Frame16 frame{kWidth, kHeight, std::vector<uint16_t>(size_t{kWidth} * kHeight)};
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            uint16_t pixel;
            // The border overwrites the outermost pixels of the patterns, so a 10-pixel first ramp
            // level shows 9.
            if (x == 0 || y == 0 || x == kWidth - 1 || y == kHeight - 1)
                pixel = White(layout);
            else if (y < 80)
                pixel = ColourBar(layout, x);
            else if (y < 160)
                pixel = Ramp(layout, x, (y - 80) / 20);
            else
                pixel = Detail(layout, x, y);
            frame.pixels[size_t{y} * kWidth + x] = pixel;
        }
    }
    return frame;
}
