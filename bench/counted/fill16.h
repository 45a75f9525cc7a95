// The store limit the counted frames are measured against: one 16-byte NEON
// vector stored over exactly the bytes of a frame's output rows, as
// bench/fill16.h does on x86 (unaligned stores, two a step, the last vector
// of a row redone at its end), and nothing read.
#pragma once

#include <stddef.h>

// `rows` rows of `rowBytes` bytes (at least 16), `rowStep` bytes apart.
void Fill16(unsigned char *dst, size_t rowBytes, size_t rowStep, size_t rows);
