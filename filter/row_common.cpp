#include "pixel_format.h"
#include "scanline_rows.h"

void HalfRow_C(const uint16_t *src, uint16_t *dst, int width, uint16_t mask) {
    for (int x = 0; x < width; ++x) {
        const uint16_t half = Half(src[x], mask);
        dst[2 * x] = half;
        dst[2 * x + 1] = half;
    }
}

void FullRow_C(const uint16_t *src, uint16_t *dst, int width) {
    for (int x = 0; x < width; ++x) {
        dst[2 * x] = src[x];
        dst[2 * x + 1] = src[x];
    }
}
