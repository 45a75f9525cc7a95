// Row functions: each writes one output row of 2 * width pixels, every source
// pixel twice, left to right.  The _C rows define the result; the faster rows
// must match them byte for byte and hand their tails to them.
#pragma once

#include <stdint.h>

using HalfRowFn = void (*)(const uint16_t *src, uint16_t *dst, int width, uint16_t mask);
using FullRowFn = void (*)(const uint16_t *src, uint16_t *dst, int width);

void HalfRow_C(const uint16_t *src, uint16_t *dst, int width, uint16_t mask);
void FullRow_C(const uint16_t *src, uint16_t *dst, int width);

#if defined(__SSE2__) && !defined(SCANLINE50_SCALAR_ONLY)
#define HAS_SSE2_ROWS 1
void HalfRow_SSE2(const uint16_t *src, uint16_t *dst, int width, uint16_t mask);
void FullRow_SSE2(const uint16_t *src, uint16_t *dst, int width);
// The same with non-temporal stores: the caller fences once after the frame.
void HalfRow_SSE2_Stream(const uint16_t *src, uint16_t *dst, int width, uint16_t mask);
void FullRow_SSE2_Stream(const uint16_t *src, uint16_t *dst, int width);
#endif
