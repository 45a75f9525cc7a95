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
// `rowStep` apart, streams: from `streamBytes` on.  Overlapping rows stay
// cached, where the later row's stores plainly win.
inline bool StreamsPastCaches(uint64_t frameBytes, size_t rowBytes, size_t rowStep,
                              uint64_t streamBytes = kStreamBytes) {
    return frameBytes >= streamBytes && rowStep >= rowBytes;
}

#ifdef HAS_SSE2_ROWS
#include <emmintrin.h>

// Orders the streamed stores before anything the caller does next.
inline void FinishStreaming() { _mm_sfence(); }
#endif
