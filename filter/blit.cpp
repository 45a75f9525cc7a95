#include "blit.h"

#include "blit_frame.h"
#include "scanline_rows.h"

#ifdef HAS_SSE2_ROWS
#include <emmintrin.h>

// Source pixels (8 output bytes each, so 18 MiB) from which a frame streams
// its stores past the caches.  Below it, measured, the last frame's output is
// still cached when the next comes and cached stores win.
constexpr uint32_t kStreamPixels = 2048 * 1152;
#endif

uint32_t FILTER_CALL OutputWidth(uint32_t width) { return 2 * (width & 0xFFFF); }

uint32_t FILTER_CALL OutputHeight(uint32_t height) { return 2 * (height & 0xFFFF); }

void FILTER_CALL Blit(uint32_t width, uint32_t height, const uint16_t *src, int32_t srcPitch,
                      uint16_t *dst, uint32_t dstPitch) {
#ifdef HAS_SSE2_ROWS
    const uint32_t w = width & 0xFFFF;
    // Overlapping rows stay cached, where the later row's stores plainly win.
    if (w * (height & 0xFFFF) >= kStreamPixels && (dstPitch & ~1u) >= 4 * w) {
        BlitFrame<HalfRow_SSE2_Stream, FullRow_SSE2_Stream>(width, height, src, srcPitch, dst,
                                                            dstPitch);
        _mm_sfence();
        return;
    }
    BlitFrame<HalfRow_SSE2, FullRow_SSE2>(width, height, src, srcPitch, dst, dstPitch);
#else
    BlitFrame<HalfRow_C, FullRow_C>(width, height, src, srcPitch, dst, dstPitch);
#endif
}
