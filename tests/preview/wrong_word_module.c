/* A module whose record is complete and callable but carries another
   interface word, so the only reason to refuse it is that word. */
#include "../../plugin/filter_interface.h"

static void FILTER_CALL SetFormat(uint32_t unused, uint32_t flag) {
    (void)unused;
    (void)flag;
}

static uint32_t FILTER_CALL OutputSize(uint32_t size) { return (size & 0xFFFFu) * 2u; }

static void FILTER_CALL Blit(uint32_t width, uint32_t height, const uint16_t *src, int32_t srcPitch,
                             uint16_t *dst, uint32_t dstPitch) {
    (void)width;
    (void)height;
    (void)src;
    (void)srcPitch;
    (void)dst;
    (void)dstPitch;
}

static void FILTER_CALL Close(void) {}

static FilterInterface record = {0x00020000u, "wrong word",
                                 "tests",     "https://example.com/",
                                 1,           1,
                                 SetFormat,   OutputSize,
                                 OutputSize,  Blit,
                                 0,           Close,
                                 0,           0,
                                 0,           0};

FilterInterface *FILTER_CALL GetInterface(void) { return &record; }
