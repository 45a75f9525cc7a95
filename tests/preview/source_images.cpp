/*
 * Builds source pictures in memory as flat lists of samples, row by row with a pixel's channels
 * side by side. Image fills one with seeded noise, Palette reuses that noise as palette indices,
 * and Ramp computes its values without any noise. The remaining helpers take a picture by value
 * and return it altered, so they can be chained.
 */
#include "source_images.h"

#include <png.h>

namespace preview_test {

namespace {

class Random {
  public:
    explicit Random(uint32_t seed) : state_(seed) {}
    uint16_t Below(uint32_t n) {
        state_ = state_ * 1664525u + 1013904223u;
        // The low bits of a generator that wraps at a power of two repeat quickly, so they are
        // dropped. n must be 1 to 65536 for the result to fit.
        return uint16_t((state_ >> 8) % n);
    }

  private:
    uint32_t state_;
};

// 16-bit samples just either side of the halfway points between 8-bit
// levels, where rounding, truncation and taking the high byte all differ.
uint16_t Awkward16(Random &random) {
    static const uint16_t offsets[] = {0, 1, 127, 128, 129, 255, 256};
    // 8-bit level v is 257 * v in 16 bits. For v = 200, offset 128 gives 51528, which rounds to
    // 200 although its high byte is 201. The largest result is 257 * 254 + 256 = 65534.
    return uint16_t(257 * random.Below(255) + offsets[random.Below(7)]);
}

} // namespace

SourceImage Image(int colorType, int bitDepth, uint32_t width, uint32_t height, uint32_t seed) {
    SourceImage image;
    image.width = width;
    image.height = height;
    image.colorType = colorType;
    image.bitDepth = bitDepth;
    Random random(seed);
    const size_t count = size_t(width) * height * size_t(Channels(colorType));
    for (size_t i = 0; i < count; ++i) {
        image.samples.push_back(bitDepth == 16 ? Awkward16(random) : random.Below(1u << bitDepth));
    }
    if (bitDepth == 16 && count >= 2) {
        image.samples[0] = 0;
        // Awkward16 stops at 65534, so full scale has to be placed by hand.
        image.samples[1] = 65535;
    }
    return image;
}

SourceImage Rgb8(uint32_t width, uint32_t height, uint32_t seed) {
    return Image(PNG_COLOR_TYPE_RGB, 8, width, height, seed);
}

SourceImage Palette(int bitDepth, uint32_t width, uint32_t height, size_t colors,
                    std::vector<uint8_t> alpha) {
    SourceImage image = Image(PNG_COLOR_TYPE_PALETTE, bitDepth, width, height, 11);
    Random random(12);
    for (size_t i = 0; i < colors; ++i) {
        image.palette.push_back(
            {uint8_t(random.Below(256)), uint8_t(random.Below(256)), uint8_t(random.Below(256))});
    }
    // Keeps each index inside the palette: with 10 colours, 13 becomes 3. colors must not be 0.
    for (uint16_t &index : image.samples)
        index = uint16_t(index % colors);
    image.paletteAlpha = std::move(alpha);
    return image;
}

// Every 8-bit value in each channel, and fully transparent and opaque alpha.
SourceImage Ramp(int colorType) {
    SourceImage image;
    image.width = 256;
    image.height = 2;
    image.colorType = colorType;
    for (uint32_t y = 0; y < 2; ++y) {
        for (uint32_t x = 0; x < 256; ++x) {
            const uint32_t v = y == 0 ? x : 255 - x;
            // 167 and 89 are odd, so multiplying by them modulo 256 only reorders the 256 values
            // and each row still holds them all.
            const uint32_t samples[4] = {v, 255 - v, (v * 167) & 255, (v * 89) & 255};
            for (int c = 0; c < Channels(colorType); ++c) {
                image.samples.push_back(uint16_t(samples[c]));
            }
        }
    }
    if (colorType & PNG_COLOR_MASK_ALPHA) {
        image.samples[size_t(Channels(colorType)) - 1] = 0;
        image.samples.back() = 255;
    }
    return image;
}

SourceImage WithAlphaExtremes(SourceImage image) {
    const size_t channels = size_t(Channels(image.colorType));
    const uint16_t opaque = uint16_t((1u << image.bitDepth) - 1);
    // Takes the last channel as alpha and needs at least two pixels; with four channels these are
    // samples 3 and 7.
    image.samples[channels - 1] = 0;
    image.samples[2 * channels - 1] = opaque;
    return image;
}

SourceImage Interlaced(SourceImage image) {
    image.interlaced = true;
    return image;
}

// A gAMA chunk far from the usual one, which must change nothing.
SourceImage WithGamma(SourceImage image) {
    image.gamma = 1.0;
    return image;
}

} // namespace preview_test
