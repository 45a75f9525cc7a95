/*
 * Converts colours one field at a time using the layout's widths and shifts; PackImage runs
 * PackPixel over a whole picture.
 */
#include "frame16.h"

#include "checked_size.h"

namespace {

// Adding 127 rounds to nearest: sample 128 at maximum 31 gives 4095 / 255 = 16, where plain
// division gives 15.
unsigned ToField(uint8_t sample, unsigned maxLevel) { return (sample * maxLevel + 127) / 255; }

// The field's bits, then as many of its top bits as the byte has room for.
uint8_t FromField(unsigned level, unsigned bits) {
    // Five bits: 31 becomes 248 | 7 = 255. Fewer than 4 bits would wrap the unsigned right shift
    // count.
    return static_cast<uint8_t>(level << (8 - bits) | level >> (2 * bits - 8));
}

} // namespace

uint16_t PackPixel(const uint8_t *rgb, const PixelLayout &layout) {
    const PixelField *f = layout.fields;
    return layout.Pixel(ToField(rgb[0], f[0].Max()), ToField(rgb[1], f[1].Max()),
                        ToField(rgb[2], f[2].Max()));
}

void UnpackPixel(uint16_t pixel, const PixelLayout &layout, uint8_t *rgb) {
    for (size_t c = 0; c < 3; ++c) {
        const PixelField &field = layout.fields[c];
        rgb[c] = FromField(field.Of(pixel), field.bits);
    }
}

Frame16 PackImage(const RgbImage &image, const PixelLayout &layout) {
    Frame16 frame{image.width, image.height, {}};
    frame.pixels.resize(PictureElements(image.width, image.height, sizeof(uint16_t)));
    for (size_t i = 0; i < frame.pixels.size(); ++i)
        frame.pixels[i] = PackPixel(&image.rgb[3 * i], layout);
    return frame;
}
