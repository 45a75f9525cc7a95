// The pixel layout the host has chosen, held as the mask of the halving rule.
#pragma once

#include <stdint.h>

#include "filter_interface.h"

// Every bit but the top bit of each field and bit 15.
constexpr uint16_t Mask555 = 0x3DEF;
constexpr uint16_t Mask565 = 0x7BEF;

extern "C" {

// 0 from load until the first SetFormat, which makes the half rows black.
// The module's one mutable value.
extern uint16_t HalfMask;

void FILTER_CALL SetFormat(uint32_t unused, uint32_t flag);
}
