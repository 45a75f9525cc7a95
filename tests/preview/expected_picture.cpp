/*
 * Computes what the tool's output should be and compares PNG files with it. Expected first turns
 * the source into 8-bit RGB over the background, then doubles it, cuts each channel to its field's
 * width and halves the even rows; HoldsPicture reads a file back and compares it with such a
 * picture. IsFilteredFrame has no source to start from and checks the same rules on the output
 * alone. Both ways rest on FieldBits and Widen, so a change to either moves the expected pictures
 * and the frame check together.
 */
#include "expected_picture.h"

#include <png.h>

#include <array>
#include <set>
#include <vector>

namespace preview_test {

namespace {

std::array<int, 3> FieldBits(const PixelLayout &layout) {
    return {int(layout.fields[0].bits), int(layout.fields[1].bits), int(layout.fields[2].bits)};
}

// The nearest of the field's levels.
int ToField(int c, int bits) { return (c * ((1 << bits) - 1) + 127) / 255; }

// The field's bits repeated until they fill the byte, cut to 8.
int Widen(int f, int bits) {
    // Whole copies are appended until there are at least 8 bits, and the surplus goes from the low
    // end, so the field stays in the top bits: 16 in 5 bits becomes 528 in 10 bits, then 528 >> 2
    // = 132. Bits must be at least 1, or length would never grow.
    int repeated = 0;
    int length = 0;
    for (; length < 8; length += bits)
        repeated = repeated << bits | f;
    return repeated >> (length - 8);
}

int To8Bits(int v, int depth) {
    // Each factor is 255 divided by the depth's top level, so that level lands on 255: 3 * 85 and
    // 15 * 17.
    switch (depth) {
    case 1:
        return v * 255;
    case 2:
        return v * 85;
    case 4:
        return v * 17;
    case 16:
        return (2 * v * 255 + 65535) / (2 * 65535); // round(v * 255 / 65535)
    default:
        return v;
    }
}

uint8_t Over(int c, int a, int background) {
    // Adding 127 rounds to the nearest value. Alpha 255 returns c unchanged and alpha 0 the
    // background.
    return uint8_t((c * a + background * (255 - a) + 127) / 255);
}

// The source as the filter sees it: 8-bit RGB, alpha already over the
// background.
std::vector<Rgb> Reduce(const SourceImage &image, const Rgb &bg) {
    const size_t channels = size_t(Channels(image.colorType));
    const bool color = (image.colorType & PNG_COLOR_MASK_COLOR) != 0;
    const bool alpha = (image.colorType & PNG_COLOR_MASK_ALPHA) != 0;
    std::vector<Rgb> out;
    for (size_t i = 0; i < size_t(image.width) * image.height; ++i) {
        const uint16_t *s = &image.samples[i * channels];
        std::array<int, 4> v = {};
        int a = 255;
        if (image.colorType == PNG_COLOR_TYPE_PALETTE) {
            for (size_t c = 0; c < 3; ++c)
                v[c] = image.palette[s[0]][c];
            // Palette entries past the end of the alpha list stay opaque.
            if (s[0] < image.paletteAlpha.size()) a = image.paletteAlpha[s[0]];
        } else {
            for (size_t c = 0; c < channels; ++c)
                v[c] = To8Bits(s[c], image.bitDepth);
            // Alpha has to be read before grey is spread: with grey and alpha it sits in v[1],
            // which the next line overwrites.
            if (alpha) a = v[channels - 1];
            if (!color) v[1] = v[2] = v[0];
        }
        out.push_back({Over(v[0], a, bg[0]), Over(v[1], a, bg[1]), Over(v[2], a, bg[2])});
    }
    return out;
}

Picture Expected(const std::vector<Rgb> &source, uint32_t width, uint32_t height,
                 const PixelLayout &layout, bool sideBySide) {
    const std::array<int, 3> bits = FieldBits(layout);
    Picture picture;
    picture.width = (sideBySide ? 4 : 2) * width;
    picture.height = 2 * height;
    for (uint32_t y = 0; y < picture.height; ++y) {
        for (uint32_t x = 0; x < picture.width; ++x) {
            const bool plain = sideBySide && x < 2 * width;
            // Both halves sample the same source columns. At width 3, output column 7 is column 1
            // of the right half and so shows source column 0.
            const uint32_t sx = sideBySide && !plain ? x - 2 * width : x;
            const Rgb &pixel = source[size_t(y / 2) * width + sx / 2];
            for (size_t c = 0; c < 3; ++c) {
                int f = ToField(pixel[c], bits[c]);
                // Halving acts on the field, not on the byte: 31 in 5 bits becomes 15, which
                // widens to 123, while 255 >> 1 would be 127.
                if (!plain && y % 2 == 0) f >>= 1;
                picture.rgb.push_back(uint8_t(Widen(f, bits[c])));
            }
        }
    }
    return picture;
}

} // namespace

Picture Expected(const SourceImage &image, const PixelLayout &layout, bool sideBySide,
                 const Rgb &background) {
    return Expected(Reduce(image, background), image.width, image.height, layout, sideBySide);
}

testing::AssertionResult HoldsPicture(const std::string &path, const Picture &expected) {
    Picture actual;
    std::string error;
    if (!ReadRgbPng(path, actual, error)) {
        return testing::AssertionFailure() << path << ": " << error;
    }
    // The sizes must agree first, since the loop below uses one index for both pictures.
    if (actual.width != expected.width || actual.height != expected.height) {
        return testing::AssertionFailure()
               << path << " is " << actual.width << " x " << actual.height << ", expected "
               << expected.width << " x " << expected.height;
    }
    for (size_t i = 0; i < expected.rgb.size(); ++i) {
        if (actual.rgb[i] == expected.rgb[i]) continue;
        const size_t pixel = i / 3;
        return testing::AssertionFailure()
               << path << ": first difference at (" << pixel % expected.width << ", "
               << pixel / expected.width << ") channel " << i % 3 << ": " << int(actual.rgb[i])
               << ", expected " << int(expected.rgb[i]);
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult IsFilteredFrame(const Picture &picture, const PixelLayout &layout) {
    const std::array<int, 3> bits = FieldBits(layout);
    std::array<std::set<int>, 3> levels;
    const size_t stride = size_t(picture.width) * 3;
    // Odd rows carry full brightness, and the row above each is its halved twin.
    for (size_t y = 1; y < picture.height; y += 2) {
        const uint8_t *full = &picture.rgb[y * stride];
        const uint8_t *half = full - stride;
        for (size_t i = 0; i < stride; ++i) {
            const size_t c = i % 3;
            const int value = full[i];
            // Widen leaves the field in the top bits, so a shift gets it back; widening it again
            // shows whether the low bits fit.
            const int field = value >> (8 - bits[c]);
            const char *fault = nullptr;
            if (Widen(field, bits[c]) != value) fault = "is no widened field";
            if ((i / 3) % 2 == 1 && value != full[i - 3]) fault = "differs from its left twin";
            if (half[i] != Widen(field >> 1, bits[c])) fault = "is not halved in the row above";
            if (fault) {
                return testing::AssertionFailure()
                       << "pixel (" << i / 3 << ", " << y << ") channel " << c << " value " << value
                       << " " << fault;
            }
            levels[c].insert(field);
        }
    }
    for (size_t c = 0; c < 3; ++c) {
        // A field of 5 bits must have shown 32 different values, one of 6 bits 64.
        if (levels[c].size() != size_t(1) << bits[c]) {
            return testing::AssertionFailure()
                   << "channel " << c << " shows only " << levels[c].size() << " levels";
        }
    }
    return testing::AssertionSuccess();
}

} // namespace preview_test
