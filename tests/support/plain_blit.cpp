/*
 * Turns each source pixel into a 2x2 block, with the halved, masked value on the upper row and the
 * unchanged one below.
 */
#include "plain_blit.h"

#include <stddef.h>

void PlainBlit(uint32_t width, uint32_t height, const uint16_t *src, int32_t srcPitch,
               uint16_t *dst, uint32_t dstPitch, uint16_t halfMask) {
    const uint32_t w = width & 0xFFFF;
    const uint32_t h = height & 0xFFFF;
    const size_t pitch = dstPitch & ~1u;
    for (uint32_t r = 0; r < 2 * h; ++r) {
        // srcPitch counts pixels and is signed, whereas dstPitch counts bytes, hence the byte
        // pointer for the output row.
        const uint16_t *line = src + ptrdiff_t(r / 2) * srcPitch;
        uint16_t *out = reinterpret_cast<uint16_t *>(reinterpret_cast<unsigned char *>(dst) +
                                                     size_t(r) * pitch);
        for (uint32_t j = 0; j < w; ++j) {
            const uint16_t p = line[j];
            const uint16_t v = (r % 2 == 0) ? static_cast<uint16_t>((p >> 1) & halfMask) : p;
            out[2 * j] = v;
            out[2 * j + 1] = v;
        }
    }
}
