// The scalar rows, which define the result.  Inline, so that the frame loop
// that draws with them inlines them: at -O3 the compiler vectorises them, and
// a call and its set-up per row cost as much as a few dozen stores, which is
// all a row of a small frame is.
#pragma once

#include <stdint.h>

namespace scalar_rows {

// `src` is a pointer to the pixels or a PixelLine.
template <class Line, class Pixel, class Draw>
inline void DrawRow(Line src, Pixel *dst, int width, Draw draw) {
    for (int x = 0; x < width; ++x) {
        const Pixel p = draw(src[x]);
        dst[2 * x] = p;
        dst[2 * x + 1] = p;
    }
}

} // namespace scalar_rows

inline void CopyRow16_C(const uint16_t *src, uint16_t *dst, int width) {
    scalar_rows::DrawRow(src, dst, width, [](uint16_t p) { return p; });
}

inline void HalfRow16_C(const uint16_t *src, uint16_t *dst, int width, uint16_t mask) {
    scalar_rows::DrawRow(src, dst, width, [mask](uint16_t p) { return uint16_t((p >> 1) & mask); });
}

inline void DimRow16_C(const uint16_t *src, uint16_t *dst, int width, uint16_t half,
                       uint16_t quarter) {
    scalar_rows::DrawRow(src, dst, width, [=](uint16_t p) {
        return uint16_t(((p >> 1) & half) + ((p >> 2) & quarter));
    });
}

inline void CopyRow32_C(const uint32_t *src, uint32_t *dst, int width) {
    scalar_rows::DrawRow(src, dst, width, [](uint32_t p) { return p; });
}

inline void HalfRow32_C(const uint32_t *src, uint32_t *dst, int width, uint32_t mask) {
    scalar_rows::DrawRow(src, dst, width, [mask](uint32_t p) { return (p >> 1) & mask; });
}

inline void DimRow32_C(const uint32_t *src, uint32_t *dst, int width, uint32_t half,
                       uint32_t quarter) {
    scalar_rows::DrawRow(src, dst, width,
                         [=](uint32_t p) { return ((p >> 1) & half) + ((p >> 2) & quarter); });
}
