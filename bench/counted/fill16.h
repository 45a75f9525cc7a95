// The store limit the counted frames are measured against: one 16-byte NEON
// vector stored over exactly the bytes of a frame's output rows, as
// bench/fill16.h does on x86 (unaligned stores, two a step, the last vector
// of a row redone at its end), and nothing read.
#pragma once

#include <stddef.h>

// `rows` rows of `rowBytes` bytes (at least 16), `rowStep` bytes apart.
void Fill16(unsigned char *dst, size_t rowBytes, size_t rowStep, size_t rows);

// The same, eight vectors a step: the store limit of the modeled cycles.  The
// loop of two a step is bound by its index arithmetic on the in-order models
// (3 cycles a 16-byte store on the A53), not by its stores.
void Fill16Unrolled(unsigned char *dst, size_t rowBytes, size_t rowStep, size_t rows);
