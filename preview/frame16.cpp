#include "frame16.h"

namespace {

unsigned ToField(uint8_t sample, unsigned maxLevel) { return (sample * maxLevel + 127) / 255; }

uint8_t FromField5(unsigned field) { return static_cast<uint8_t>(field << 3 | field >> 2); }
uint8_t FromField6(unsigned field) { return static_cast<uint8_t>(field << 2 | field >> 4); }

} // namespace

uint16_t PackPixel(const uint8_t *rgb, PixelLayout layout) {
    const unsigned r = ToField(rgb[0], 31), b = ToField(rgb[2], 31);
    if (layout == PixelLayout::Rgb565)
        return static_cast<uint16_t>(r << 11 | ToField(rgb[1], 63) << 5 | b);
    return static_cast<uint16_t>(r << 10 | ToField(rgb[1], 31) << 5 | b);
}

void UnpackPixel(uint16_t pixel, PixelLayout layout, uint8_t *rgb) {
    if (layout == PixelLayout::Rgb565) {
        rgb[0] = FromField5(pixel >> 11 & 31);
        rgb[1] = FromField6(pixel >> 5 & 63);
    } else {
        rgb[0] = FromField5(pixel >> 10 & 31);
        rgb[1] = FromField5(pixel >> 5 & 31);
    }
    rgb[2] = FromField5(pixel & 31);
}

Frame16 PackImage(const RgbImage &image, PixelLayout layout) {
    Frame16 frame{image.width, image.height, {}};
    frame.pixels.resize(size_t{image.width} * image.height);
    for (size_t i = 0; i < frame.pixels.size(); ++i)
        frame.pixels[i] = PackPixel(&image.rgb[3 * i], layout);
    return frame;
}
