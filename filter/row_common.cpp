/*
 * Draws one output row from one source row, writing each pixel twice side by side, so `dst` needs
 * room for 2 * width pixels. The row functions differ only in the per-pixel rule they hand to the
 * shared loop.
 */
#include "rows.h"

namespace {

template <class Pixel, class Draw>
void DrawRow(const Pixel *src, Pixel *dst, int width, Draw draw) {
    for (int x = 0; x < width; ++x) {
        const Pixel p = draw(src[x]);
        dst[2 * x] = p;
        dst[2 * x + 1] = p;
    }
}

} // namespace

void CopyRow16_C(const uint16_t *src, uint16_t *dst, int width) {
    DrawRow(src, dst, width, [](uint16_t p) { return p; });
}

void HalfRow16_C(const uint16_t *src, uint16_t *dst, int width, uint16_t mask) {
    DrawRow(src, dst, width, [mask](uint16_t p) { return uint16_t((p >> 1) & mask); });
}

// Each shift truncates before the sum, so with masks that keep fields apart a field of 31 gives 15
// + 7 = 22, and no carry reaches its neighbour.
void DimRow16_C(const uint16_t *src, uint16_t *dst, int width, uint16_t half, uint16_t quarter) {
    DrawRow(src, dst, width,
            [=](uint16_t p) { return uint16_t(((p >> 1) & half) + ((p >> 2) & quarter)); });
}

void CopyRow32_C(const uint32_t *src, uint32_t *dst, int width) {
    DrawRow(src, dst, width, [](uint32_t p) { return p; });
}

void HalfRow32_C(const uint32_t *src, uint32_t *dst, int width, uint32_t mask) {
    DrawRow(src, dst, width, [mask](uint32_t p) { return (p >> 1) & mask; });
}

void DimRow32_C(const uint32_t *src, uint32_t *dst, int width, uint32_t half, uint32_t quarter) {
    DrawRow(src, dst, width, [=](uint32_t p) { return ((p >> 1) & half) + ((p >> 2) & quarter); });
}
