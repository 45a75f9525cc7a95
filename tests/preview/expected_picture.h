// The model of a correct output picture, worked out field by field from the
// filter's rules and the layout's field widths, with no code of the tool's.
#ifndef SCANLINE50_TESTS_PREVIEW_EXPECTED_PICTURE_H
#define SCANLINE50_TESTS_PREVIEW_EXPECTED_PICTURE_H

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "pixel_layout.h"
#include "png_fixture.h"

namespace preview_test {

using Rgb = std::array<uint8_t, 3>;

// The 2w x 2h output (4w x 2h side by side, the plain enlargement on the
// left), with transparent pixels over `background`.
Picture Expected(const SourceImage &image, const PixelLayout &layout, bool sideBySide = false,
                 const Rgb &background = {0, 0, 0});

// The PNG file at `path` holds exactly `expected`; else the first difference.
testing::AssertionResult HoldsPicture(const std::string &path, const Picture &expected);

// For a picture whose source is unknown (the built-in test frame): pairs of
// rows from one source row, the first at half brightness, and every level of
// every field somewhere at full brightness.
testing::AssertionResult IsFilteredFrame(const Picture &picture, const PixelLayout &layout);

} // namespace preview_test

#endif
