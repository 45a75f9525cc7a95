#include "blit.h"

#include "blit_frame.h"
#include "scanline_rows.h"

uint32_t FILTER_CALL OutputWidth(uint32_t width) { return 2 * (width & 0xFFFF); }

uint32_t FILTER_CALL OutputHeight(uint32_t height) { return 2 * (height & 0xFFFF); }

void FILTER_CALL Blit(uint32_t width, uint32_t height, const uint16_t *src, int32_t srcPitch,
                      uint16_t *dst, uint32_t dstPitch) {
#ifdef HAS_SSE2_ROWS
    BlitFrame<HalfRow_SSE2, FullRow_SSE2>(width, height, src, srcPitch, dst, dstPitch);
#else
    BlitFrame<HalfRow_C, FullRow_C>(width, height, src, srcPitch, dst, dstPitch);
#endif
}
