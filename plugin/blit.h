// The output-size entries and the blit, as the record hands them to the host.
#pragma once

#include <stdint.h>

#include "filter_interface.h"

extern "C" {
uint32_t FILTER_CALL OutputWidth(uint32_t width);
uint32_t FILTER_CALL OutputHeight(uint32_t height);
void FILTER_CALL Blit(uint32_t width, uint32_t height, const uint16_t *src, int32_t srcPitch,
                      uint16_t *dst, uint32_t dstPitch);
}
