// The blit written pixel by pixel, straight from its definition, with no rows
// and no vectors: an oracle for the tests and the "typical plug-in" contestant
// of the benchmark.
#pragma once

#include <stdint.h>

void PlainBlit(uint32_t width, uint32_t height, const uint16_t *src, int32_t srcPitch,
               uint16_t *dst, uint32_t dstPitch, uint16_t halfMask);
// The same, built at -O3 (scanline50_plain_blit_o3).
void PlainBlitO3(uint32_t width, uint32_t height, const uint16_t *src, int32_t srcPitch,
                 uint16_t *dst, uint32_t dstPitch, uint16_t halfMask);
