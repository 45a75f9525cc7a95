/* A libretro core that needs no content and draws a known picture every
 * frame, software-rendered, in the pixel format it is built for: the input
 * a video filter sees inside the real host.
 *
 * Every pixel is a hash of (x, y, frame) (pattern_word.h), so each bit of
 * every field takes both values many times over and every frame differs
 * from the last. Each row is followed by padding pixels of all ones, so a
 * filter that steps rows by width instead of by pitch shows it.
 *
 * SCANLINE50_PATTERN_MAX_SIZE=WxH makes the core announce frames of up to
 * W x H, whatever it draws: RetroArch gives a filter that largest size at
 * create, and a filter may size its threads by it.  A core may also send
 * more than it announced, as some do.
 *
 * SCANLINE50_PATTERN_SIZE=WxH draws every frame at W x H instead of
 * 203 x 97, and SCANLINE50_PATTERN_SIZES=WxH,WxH,... draws frame n at the
 * (n mod count)th size, as a game that switches modes does; each at least
 * 2 x 2 and at most a million pixels.
 *
 * SCANLINE50_PATTERN_PICTURE=1 draws colour bars over a brightness ramp
 * instead, for a picture a person can read (docs/make_retroarch_picture.sh). */
#include "core_entry_points.h"
#include "pattern_word.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef PATTERN_XRGB8888
typedef uint32_t pixel_t;
#define PATTERN_FORMAT RETRO_PIXEL_FORMAT_XRGB8888
#define PATTERN_NAME "scanline50 pattern (XRGB8888)"
#else
typedef uint16_t pixel_t;
#define PATTERN_FORMAT RETRO_PIXEL_FORMAT_RGB565
#define PATTERN_NAME "scanline50 pattern (RGB565)"
#endif

/* Odd in both directions, so no band or row pair divides it evenly. */
enum { WIDTH = 203, HEIGHT = 97, PADDING = 3, MAX_SIZES = 8, MAX_PIXELS = 1 << 20 };

static pixel_t frame_buffer[MAX_PIXELS];
static unsigned frame_number;
static unsigned sizes[MAX_SIZES][2] = {{WIDTH, HEIGHT}};
static unsigned size_count = 1;

/* Eight bars of the primaries and their mixes, from full brightness at the
 * top to black at the bottom. */
static pixel_t picture_pixel(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    const uint32_t bar = 7 - x * 8 / width;
    const uint32_t level = 255 - y * 255 / (height - 1);
    const uint32_t r = bar & 4 ? level : 0, g = bar & 2 ? level : 0, b = bar & 1 ? level : 0;
#ifdef PATTERN_XRGB8888
    return (pixel_t)(r << 16 | g << 8 | b);
#else
    return (pixel_t)((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
#endif
}

/* Reads SCANLINE50_PATTERN_SIZES, or else SCANLINE50_PATTERN_SIZE; a size
 * list that does not parse, or a frame too small or too large for the
 * buffer, stops the core before it draws. */
static void read_sizes(void) {
    const char *text = getenv("SCANLINE50_PATTERN_SIZES");
    if (text == NULL) text = getenv("SCANLINE50_PATTERN_SIZE");
    if (text == NULL) return;
    size_count = 0;
    int used = 0;
    while (size_count < MAX_SIZES &&
           sscanf(text, "%ux%u%n", &sizes[size_count][0], &sizes[size_count][1], &used) == 2) {
        const unsigned w = sizes[size_count][0], h = sizes[size_count][1];
        if (w < 2 || h < 2 || w > MAX_PIXELS || (w + PADDING) * h > MAX_PIXELS) break;
        size_count++;
        text += used;
        if (*text != ',') break;
        text++;
    }
    if (size_count == 0 || *text != '\0') {
        fprintf(stderr, "pattern core: bad SCANLINE50_PATTERN_SIZE(S)\n");
        exit(2);
    }
}

static void draw(unsigned frame, unsigned width, unsigned height) {
    const int picture = getenv("SCANLINE50_PATTERN_PICTURE") != NULL;
    const unsigned stride = width + PADDING;
    for (uint32_t y = 0; y < height; y++) {
        pixel_t *row = frame_buffer + y * stride;
        for (uint32_t x = 0; x < width; x++)
            row[x] =
                picture ? picture_pixel(x, y, width, height) : (pixel_t)pattern_word(x, y, frame);
        memset(row + width, 0xFF, PADDING * sizeof(pixel_t));
    }
}

RETRO_API void retro_init(void) {
    frame_number = 0;
    read_sizes();
}

RETRO_API void retro_get_system_info(struct retro_system_info *info) {
    memset(info, 0, sizeof(*info));
    info->library_name = PATTERN_NAME;
    info->library_version = "1";
    info->need_fullpath = false;
}

RETRO_API void retro_get_system_av_info(struct retro_system_av_info *info) {
    memset(info, 0, sizeof(*info));
    info->geometry.base_width = sizes[0][0];
    info->geometry.base_height = sizes[0][1];
    info->geometry.max_width = sizes[0][0];
    info->geometry.max_height = sizes[0][1];
    const char *max_size = getenv("SCANLINE50_PATTERN_MAX_SIZE");
    unsigned max_width, max_height;
    if (max_size && sscanf(max_size, "%ux%u", &max_width, &max_height) == 2) {
        info->geometry.max_width = max_width;
        info->geometry.max_height = max_height;
    }
    info->timing.fps = 60.0;
    info->timing.sample_rate = 48000.0;
}

RETRO_API void retro_reset(void) { frame_number = 0; }

RETRO_API void retro_run(void) {
    const unsigned *size = sizes[frame_number % size_count];
    draw(frame_number++, size[0], size[1]);
    core_video_refresh(frame_buffer, size[0], size[1], (size[0] + PADDING) * sizeof(pixel_t));
}

RETRO_API bool retro_load_game(const struct retro_game_info *game) {
    (void)game;
    enum retro_pixel_format format = PATTERN_FORMAT;
    return core_environment(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format);
}
