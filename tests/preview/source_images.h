// The source pictures the tests draw: seeded noise of every colour type and
// depth, ramps through every 8-bit value, and the variations on them.
#ifndef SCANLINE50_TESTS_PREVIEW_SOURCE_IMAGES_H
#define SCANLINE50_TESTS_PREVIEW_SOURCE_IMAGES_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "png_fixture.h"

namespace preview_test {

// Noise of that colour type and depth; 16-bit samples sit either side of the
// halfway points between 8-bit levels, and the first two are 0 and 65535.
SourceImage Image(int colorType, int bitDepth, uint32_t width, uint32_t height, uint32_t seed);
SourceImage Rgb8(uint32_t width, uint32_t height, uint32_t seed);
// Indices into `colors` random colours, with `alpha` as the tRNS entries.
SourceImage Palette(int bitDepth, uint32_t width, uint32_t height, size_t colors,
                    std::vector<uint8_t> alpha);
// Every 8-bit value in each channel, and fully transparent and opaque alpha.
SourceImage Ramp(int colorType);

// The first pixel fully transparent, the second opaque.
SourceImage WithAlphaExtremes(SourceImage image);
SourceImage Interlaced(SourceImage image);
// A gAMA chunk far from the usual one, which must change nothing.
SourceImage WithGamma(SourceImage image);

} // namespace preview_test

#endif
