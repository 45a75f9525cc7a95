/*
 * Stores the mask chosen by the flag's low byte: 0x100 selects Mask565.
 */
#include "pixel_format.h"

uint16_t HalfMask = 0;

void FILTER_CALL SetFormat(uint32_t, uint32_t flag) {
    HalfMask = static_cast<uint8_t>(flag) != 0 ? Mask555 : Mask565;
}
