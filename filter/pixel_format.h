// The pixel layout the host has chosen, held as the mask of the halving rule.
#pragma once

#include <stdint.h>

#include "filter_interface.h"

// Every bit but the top bit of each field and bit 15.
constexpr uint16_t Mask555 = 0x3DEF;
constexpr uint16_t Mask565 = 0x7BEF;

extern "C" {

// 0 from load until the first SetFormat, which makes the half rows black.
extern uint16_t HalfMask;

void FILTER_CALL SetFormat(uint32_t unused, uint32_t flag);
}

// Halves every field at once: the shift moves each field down a bit, and the
// mask clears the bit that fell into the top of the field below.
inline uint16_t Half(uint16_t pixel, uint16_t mask) {
    return static_cast<uint16_t>((pixel >> 1) & mask);
}
