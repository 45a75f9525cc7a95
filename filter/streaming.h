// When a frame's stores should stream past the caches.
#pragma once

#include <stddef.h>

#include "rows.h"

#ifdef HAS_SSE2_ROWS
#include <emmintrin.h>

// Source pixels of 16 bits from which a frame streams: 1920 x 1080, whose
// 16.6 MB of output is more than the 16 MiB L3 of the machine measured, where
// streaming drew it in half the time of cached stores; at 1280 x 720 (7.4 MB)
// the last frame's output is still cached when the next comes, and cached
// stores won or tied.  Overlapping rows stay cached, where the later row's
// stores plainly win.
inline bool StreamsPastCaches16(int width, int height, size_t rowStep) {
    return size_t(width) * size_t(height) >= size_t(1920) * 1080 && rowStep >= 4 * size_t(width);
}

// Orders the streamed stores before anything the caller does next.
inline void FinishStreaming() { _mm_sfence(); }
#endif
