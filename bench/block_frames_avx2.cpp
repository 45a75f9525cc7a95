// The scalar block rows compiled with -mavx2, as the AVX2 drawer compiled
// them before it had rows of its own.
#include "block_frames.h"

void DrawScalarBlocksAvx2(const BlockFrame &f, int scale, bool vertical, bool is565) {
    if (is565)
        DrawBlockLook<uint16_t>(f, scale, vertical, 0x7BEF);
    else
        DrawBlockLook<uint32_t>(f, scale, vertical, 0x7F7F7F7F);
}
