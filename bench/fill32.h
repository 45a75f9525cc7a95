// The store limit of the AVX2 rows: Fill16 (fill16.h) with 32-byte stores,
// from a translation unit of its own built with -mavx2.  Call it only where
// the CPU has AVX2.
#pragma once

#include <stddef.h>

void Fill32(unsigned char *dst, size_t rowBytes, size_t rowStep, size_t rows);
