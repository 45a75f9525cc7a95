// The host's rules on top of the filter core: only the low 16 bits of a size
// count, the destination pitch is in bytes and rounded down to even, and the
// half rows follow HalfMask.
#include "blit.h"

#include <stddef.h>

#include "pixel_format.h"
#include "rows.h"
#include "scanline_frame.h"
#include "streaming.h"

namespace {

// Read afresh for every half row, never once a frame: a host that changes the
// layout while a frame is drawn sees the change from the next half row on.
uint16_t CurrentHalfMask() { return *static_cast<const volatile uint16_t *>(&HalfMask); }

// The source may start at any byte (a host's frame at an odd address), so
// its lines are read as PixelLines: plain loads, as fast as through a
// pointer to pixels, and defined at any address.
using Line = PixelLine<uint16_t>;

void HalfRow(Line src, uint16_t *dst, int width) {
    HalfRow16_Line(src, dst, width, CurrentHalfMask());
}

#ifdef HAS_SSE2_ROWS
void HalfRowStream(Line src, uint16_t *dst, int width) {
    HalfRow16_SSE2_StreamLine(src, dst, width, CurrentHalfMask());
}
#endif

} // namespace

uint32_t FILTER_CALL OutputWidth(uint32_t width) { return 2 * (width & 0xFFFF); }

uint32_t FILTER_CALL OutputHeight(uint32_t height) { return 2 * (height & 0xFFFF); }

void FILTER_CALL Blit(uint32_t width, uint32_t height, const uint16_t *src, int32_t srcPitch,
                      uint16_t *dst, uint32_t dstPitch) {
    const int w = static_cast<uint16_t>(width);
    const int h = static_cast<uint16_t>(height);
    // Rows start on 2-byte boundaries: an odd pitch loses its low bit.
    const size_t rowStep = dstPitch & ~1u;
    const Line first{reinterpret_cast<const unsigned char *>(src)};
#ifdef HAS_SSE2_ROWS
    // Streamed stores are weakly ordered, so the frame streams only when its
    // rows share no byte: rows at least 4 * w bytes apart, one whole output
    // row, and every later row further still.  Stores to separate bytes give
    // the same frame in any order, and the fence puts them all before the
    // host's next access.  A refusal only sends a frame to the cached rows,
    // which draw any geometry, and draw a frame that could have streamed to
    // the same bytes; so no test can see which way a frame went (only the
    // benchmark's times can), and a check that refused too often would cost
    // speed, never a pixel.
    const uint64_t frameBytes = 8 * uint64_t(w) * uint64_t(h);
    if (StreamsPastCaches(frameBytes, 4 * size_t(w), rowStep)) {
        DrawScanlines(first, srcPitch, dst, rowStep, w, h, HalfRowStream,
                      CopyRow16_SSE2_StreamLine);
        FinishStreaming();
        return;
    }
#endif
    DrawScanlines(first, srcPitch, dst, rowStep, w, h, HalfRow, CopyRow16_Line);
}
