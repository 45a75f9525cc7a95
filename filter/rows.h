// Row functions.  Each draws one output row of 2 * width pixels from `width`
// source pixels, every pixel twice, left to right, and finishes the row
// before it returns.  The _C rows define the result; the streaming rows
// match them byte for byte.
//
//   Copy  the pixel unchanged
//   Half  (p >> 1) & mask: with a mask that clears the top bit of each field,
//         every field halved
//   Dim   ((p >> 1) & half) + ((p >> 2) & quarter): a half, a quarter, or
//         three quarters of every field, or black, by the masks given
#pragma once

#include <stdint.h>

#include "pixel_line.h"
#include "row_common.h"

#if defined(__SSE2__) && !defined(SCANLINE50_SCALAR_ONLY)
#define HAS_SSE2_ROWS 1
// Non-temporal stores, for frames larger than the caches (see streaming.h).
// The caller fences once after the frame.
void CopyRow16_SSE2_Stream(const uint16_t *src, uint16_t *dst, int width);
void HalfRow16_SSE2_Stream(const uint16_t *src, uint16_t *dst, int width, uint16_t mask);
void DimRow16_SSE2_Stream(const uint16_t *src, uint16_t *dst, int width, uint16_t half,
                          uint16_t quarter);
void CopyRow32_SSE2_Stream(const uint32_t *src, uint32_t *dst, int width);
void HalfRow32_SSE2_Stream(const uint32_t *src, uint32_t *dst, int width, uint32_t mask);
void DimRow32_SSE2_Stream(const uint32_t *src, uint32_t *dst, int width, uint32_t half,
                          uint32_t quarter);
// The same rows from a PixelLine, a line that starts at any byte.
void CopyRow16_SSE2_StreamLine(PixelLine<uint16_t> src, uint16_t *dst, int width);
void HalfRow16_SSE2_StreamLine(PixelLine<uint16_t> src, uint16_t *dst, int width, uint16_t mask);
void DimRow16_SSE2_StreamLine(PixelLine<uint16_t> src, uint16_t *dst, int width, uint16_t half,
                              uint16_t quarter);
void CopyRow32_SSE2_StreamLine(PixelLine<uint32_t> src, uint32_t *dst, int width);
void HalfRow32_SSE2_StreamLine(PixelLine<uint32_t> src, uint32_t *dst, int width, uint32_t mask);
void DimRow32_SSE2_StreamLine(PixelLine<uint32_t> src, uint32_t *dst, int width, uint32_t half,
                              uint32_t quarter);
#endif

// The rows every build draws with when the stores are cached: the scalar
// rows, which the compiler vectorises.
inline void CopyRow16(const uint16_t *src, uint16_t *dst, int width) {
    CopyRow16_C(src, dst, width);
}
inline void HalfRow16(const uint16_t *src, uint16_t *dst, int width, uint16_t mask) {
    HalfRow16_C(src, dst, width, mask);
}
inline void DimRow16(const uint16_t *src, uint16_t *dst, int width, uint16_t half,
                     uint16_t quarter) {
    DimRow16_C(src, dst, width, half, quarter);
}
inline void CopyRow32(const uint32_t *src, uint32_t *dst, int width) {
    CopyRow32_C(src, dst, width);
}
inline void HalfRow32(const uint32_t *src, uint32_t *dst, int width, uint32_t mask) {
    HalfRow32_C(src, dst, width, mask);
}
inline void DimRow32(const uint32_t *src, uint32_t *dst, int width, uint32_t half,
                     uint32_t quarter) {
    DimRow32_C(src, dst, width, half, quarter);
}

// The same 16-bit rows from a PixelLine, a line that starts at any byte.
inline void CopyRow16_Line(PixelLine<uint16_t> src, uint16_t *dst, int width) {
    scalar_rows::DrawRow(src, dst, width, [](uint16_t p) { return p; });
}
inline void HalfRow16_Line(PixelLine<uint16_t> src, uint16_t *dst, int width, uint16_t mask) {
    scalar_rows::DrawRow(src, dst, width, [mask](uint16_t p) { return uint16_t((p >> 1) & mask); });
}
