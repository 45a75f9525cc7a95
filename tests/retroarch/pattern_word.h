/* The pattern cores' pixel at (x, y) in frame `frame`, as a hash: the same
 * pixels from every core that draws it, and from run_retroarch.py's
 * pattern_word. */
#ifndef SCANLINE50_PATTERN_WORD_H
#define SCANLINE50_PATTERN_WORD_H

#include <stdint.h>

static inline uint32_t pattern_word(uint32_t x, uint32_t y, uint32_t frame) {
    uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ frame * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

#endif
