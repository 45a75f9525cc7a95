// When a frame's stores should stream past the caches.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "rows.h"

// Output bytes from which a frame streams: those of 1280 x 720 XRGB8888,
// 14.7 MB, near the 16 MiB L3 of the machine measured, where streaming drew
// it in a third of the time of cached stores (and 1920 x 1080 16-bit frames,
// 16.6 MB, in half).  At 1280 x 720 16-bit (7.4 MB) the last frame's output
// is still cached when the next comes, and cached stores won or tied.
constexpr uint64_t kStreamBytes = uint64_t(1280) * 720 * 16;

// Whether a frame of `frameBytes` of output, in rows `rowBytes` long and
// `rowStep` apart, streams.  Overlapping rows stay cached, where the later
// row's stores plainly win.
inline bool StreamsPastCaches(uint64_t frameBytes, size_t rowBytes, size_t rowStep) {
    return frameBytes >= kStreamBytes && rowStep >= rowBytes;
}

#ifdef HAS_SSE2_ROWS
#include <emmintrin.h>

// Orders the streamed stores before anything the caller does next.
inline void FinishStreaming() { _mm_sfence(); }

// Any row that draws N output pixels a source pixel, streamed: drawn a piece
// at a time into a buffer that stays in the L1 cache, each piece streamed
// out.  A piece of 256 source pixels is a whole number of 16-byte stores, so
// every piece starts as 16-byte aligned as the row does.
template <int N, class Pixel, class Row>
inline void StreamRow(const Pixel *src, Pixel *dst, int width, Row row) {
    constexpr int kPiece = 256;
    alignas(16) Pixel piece[size_t(N) * kPiece];
    for (int x = 0; x < width; x += kPiece) {
        const int n = width - x < kPiece ? width - x : kPiece;
        row(src + x, piece, n);
        StreamBytes_SSE2(piece, dst + N * x, size_t(N * n) * sizeof(Pixel));
    }
}
#endif
