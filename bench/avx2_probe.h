// Frames drawn with 32-byte stores, from a translation unit of their own
// built with -mavx2: the compiler's rows and rows written by hand, at the
// default brightness, and the store limit for 32-byte stores (fill32).  Call
// them only where the CPU has AVX2.
#pragma once

#include <stddef.h>
#include <stdint.h>

void DrawFrame16_Avx2Compiler(const uint16_t *src, uint16_t *dst, int width, int height);
void DrawFrame16_Avx2Hand(const uint16_t *src, uint16_t *dst, int width, int height);
void DrawFrame32_Avx2Compiler(const uint32_t *src, uint32_t *dst, int width, int height);
void DrawFrame32_Avx2Hand(const uint32_t *src, uint32_t *dst, int width, int height);
void Fill32(unsigned char *dst, size_t rowBytes, size_t rowStep, size_t rows);
