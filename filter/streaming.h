// When a frame's stores should stream past the caches.
#pragma once

#include <stddef.h>

#include "rows.h"

#ifdef HAS_SSE2_ROWS
#include <emmintrin.h>

// Source pixels of 16 bits (8 output bytes each, so 18 MiB) from which a
// frame streams.  Below it, measured, the last frame's output is still cached
// when the next comes, and cached stores win.  Overlapping rows stay cached,
// where the later row's stores plainly win.
inline bool StreamsPastCaches16(int width, int height, size_t rowStep) {
    return size_t(width) * size_t(height) >= size_t(2048) * 1152 && rowStep >= 4 * size_t(width);
}

// Orders the streamed stores before anything the caller does next.
inline void FinishStreaming() { _mm_sfence(); }
#endif
