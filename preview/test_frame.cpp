#include "test_frame.h"

namespace {

constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;

struct Fields {
    unsigned maxGreen;
    uint16_t Pixel(unsigned r, unsigned g, unsigned b) const {
        const unsigned redShift = maxGreen == 63 ? 11 : 10;
        return static_cast<uint16_t>(r << redShift | g << 5 | b);
    }
    uint16_t White() const { return Pixel(31, maxGreen, 31); }
};

uint16_t ColourBar(const Fields &f, uint32_t x) {
    // White, yellow, cyan, green, magenta, red, blue, black.
    const unsigned bar = x / (kWidth / 8);
    const unsigned r = bar == 0 || bar == 1 || bar == 4 || bar == 5 ? 31 : 0;
    const unsigned g = bar <= 3 ? f.maxGreen : 0;
    const unsigned b = bar == 0 || bar == 2 || bar == 4 || bar == 6 ? 31 : 0;
    return f.Pixel(r, g, b);
}

uint16_t Ramp(const Fields &f, uint32_t x, uint32_t ramp) {
    // Each level gets an equal stretch of the width: 10 pixels of 32, or 5 of 64.
    const unsigned five = x * 32 / kWidth;
    const unsigned green = x * (f.maxGreen + 1) / kWidth;
    switch (ramp) {
    case 0:
        return f.Pixel(five, 0, 0);
    case 1:
        return f.Pixel(0, green, 0);
    case 2:
        return f.Pixel(0, 0, five);
    default:
        return f.Pixel(five, green, five);
    }
}

uint16_t Detail(const Fields &f, uint32_t x, uint32_t y) {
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
        lit = (x + y) % 4 == 0;
        break; // diagonals
    }
    return lit ? f.White() : 0;
}

} // namespace

Frame16 TestFrame(PixelLayout layout) {
    const Fields f{layout == PixelLayout::Rgb565 ? 63u : 31u};
    Frame16 frame{kWidth, kHeight, std::vector<uint16_t>(size_t{kWidth} * kHeight)};
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            uint16_t pixel;
            if (x == 0 || y == 0 || x == kWidth - 1 || y == kHeight - 1)
                pixel = f.White();
            else if (y < 80)
                pixel = ColourBar(f, x);
            else if (y < 160)
                pixel = Ramp(f, x, (y - 80) / 20);
            else
                pixel = Detail(f, x, y);
            frame.pixels[size_t{y} * kWidth + x] = pixel;
        }
    }
    return frame;
}
