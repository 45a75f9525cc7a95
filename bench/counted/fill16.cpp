#include "fill16.h"

#include <arm_neon.h>
#include <stdint.h>

void Fill16(unsigned char *dst, size_t rowBytes, size_t rowStep, size_t rows) {
    for (size_t r = 0; r < rows; ++r, dst += rowStep) {
        // A new vector every row, behind an empty asm, so that the compiler
        // cannot turn the loop into memset.
        uint8x16_t v = vreinterpretq_u8_u32(vdupq_n_u32(static_cast<uint32_t>(r)));
        asm volatile("" : "+w"(v));
        size_t x = 0;
        for (; x + 32 <= rowBytes; x += 32) {
            vst1q_u8(dst + x, v);
            vst1q_u8(dst + x + 16, v);
        }
        if (x + 16 <= rowBytes) {
            vst1q_u8(dst + x, v);
            x += 16;
        }
        if (x < rowBytes) vst1q_u8(dst + rowBytes - 16, v);
    }
}

void Fill16Unrolled(unsigned char *dst, size_t rowBytes, size_t rowStep, size_t rows) {
    for (size_t r = 0; r < rows; ++r, dst += rowStep) {
        uint8x16_t v = vreinterpretq_u8_u32(vdupq_n_u32(static_cast<uint32_t>(r)));
        asm volatile("" : "+w"(v));
        // A pointer to an end, for one pointer update a step.
        unsigned char *p = dst;
        for (unsigned char *const end = dst + rowBytes / 128 * 128; p != end; p += 128)
            for (size_t i = 0; i < 128; i += 16)
                vst1q_u8(p + i, v);
        size_t x = size_t(p - dst);
        for (; x + 16 <= rowBytes; x += 16)
            vst1q_u8(dst + x, v);
        if (x < rowBytes) vst1q_u8(dst + rowBytes - 16, v);
    }
}
