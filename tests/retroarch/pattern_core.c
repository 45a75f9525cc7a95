/* A libretro core that needs no content and draws a known picture every
 * frame, software-rendered, in the pixel format it is built for: the input
 * a video filter sees inside the real host.
 *
 * Every pixel is a hash of (x, y, frame), so each bit of every field takes
 * both values many times over and every frame differs from the last. Each
 * row is followed by padding pixels of all ones, so a filter that steps
 * rows by width instead of by pitch shows it. The runner recomputes the
 * same hash (pattern_word in run_retroarch.py).
 *
 * SCANLINE50_PATTERN_MAX_SIZE=WxH makes the core announce frames of up to
 * W x H while drawing the same small ones: RetroArch gives a filter that
 * largest size at create, and a filter may size its threads by it.
 *
 * SCANLINE50_PATTERN_SIZE=WxH draws frames of W x H (at most 512 x 512)
 * instead of 203 x 97.
 *
 * SCANLINE50_PATTERN_PICTURE=1 draws colour bars over a brightness ramp
 * instead, for a picture a person can read (docs/make_retroarch_picture.sh). */
#include <libretro.h>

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
enum { DEFAULT_WIDTH = 203, DEFAULT_HEIGHT = 97, MAX_SIZE = 512, PADDING = 3 };

static unsigned width = DEFAULT_WIDTH, height = DEFAULT_HEIGHT;
static pixel_t frame_buffer[MAX_SIZE * (MAX_SIZE + PADDING)];
static unsigned frame_number;

static retro_environment_t environment;
static retro_video_refresh_t video_refresh;

static uint32_t pattern_word(uint32_t x, uint32_t y, uint32_t frame) {
    uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ frame * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

/* Eight bars of the primaries and their mixes, from full brightness at the
 * top to black at the bottom. */
static pixel_t picture_pixel(uint32_t x, uint32_t y) {
    const uint32_t bar = 7 - x * 8 / width;
    const uint32_t level = 255 - y * 255 / (height - 1);
    const uint32_t r = bar & 4 ? level : 0, g = bar & 2 ? level : 0, b = bar & 1 ? level : 0;
#ifdef PATTERN_XRGB8888
    return (pixel_t)(r << 16 | g << 8 | b);
#else
    return (pixel_t)((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
#endif
}

static void draw(unsigned frame) {
    const int picture = getenv("SCANLINE50_PATTERN_PICTURE") != NULL;
    for (uint32_t y = 0; y < height; y++) {
        pixel_t *row = frame_buffer + y * (width + PADDING);
        for (uint32_t x = 0; x < width; x++)
            row[x] = picture ? picture_pixel(x, y) : (pixel_t)pattern_word(x, y, frame);
        memset(row + width, 0xFF, PADDING * sizeof(pixel_t));
    }
}

RETRO_API unsigned retro_api_version(void) { return RETRO_API_VERSION; }

RETRO_API void retro_set_environment(retro_environment_t callback) {
    environment = callback;
    bool no_game = true;
    environment(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &no_game);
}

RETRO_API void retro_set_video_refresh(retro_video_refresh_t callback) { video_refresh = callback; }
RETRO_API void retro_set_audio_sample(retro_audio_sample_t callback) { (void)callback; }
RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t callback) { (void)callback; }
RETRO_API void retro_set_input_poll(retro_input_poll_t callback) { (void)callback; }
RETRO_API void retro_set_input_state(retro_input_state_t callback) { (void)callback; }

RETRO_API void retro_init(void) {
    frame_number = 0;
    const char *size = getenv("SCANLINE50_PATTERN_SIZE");
    unsigned w, h;
    if (size && sscanf(size, "%ux%u", &w, &h) == 2 && w >= 2 && h >= 2 && w <= MAX_SIZE &&
        h <= MAX_SIZE) {
        width = w;
        height = h;
    }
}
RETRO_API void retro_deinit(void) {}

RETRO_API void retro_get_system_info(struct retro_system_info *info) {
    memset(info, 0, sizeof(*info));
    info->library_name = PATTERN_NAME;
    info->library_version = "1";
    info->need_fullpath = false;
}

RETRO_API void retro_get_system_av_info(struct retro_system_av_info *info) {
    memset(info, 0, sizeof(*info));
    info->geometry.base_width = width;
    info->geometry.base_height = height;
    info->geometry.max_width = width;
    info->geometry.max_height = height;
    const char *max_size = getenv("SCANLINE50_PATTERN_MAX_SIZE");
    unsigned max_width, max_height;
    if (max_size && sscanf(max_size, "%ux%u", &max_width, &max_height) == 2 && max_width >= width &&
        max_height >= height) {
        info->geometry.max_width = max_width;
        info->geometry.max_height = max_height;
    }
    info->timing.fps = 60.0;
    info->timing.sample_rate = 48000.0;
}

RETRO_API void retro_set_controller_port_device(unsigned port, unsigned device) {
    (void)port;
    (void)device;
}

RETRO_API void retro_reset(void) { frame_number = 0; }

RETRO_API void retro_run(void) {
    draw(frame_number++);
    video_refresh(frame_buffer, width, height, (width + PADDING) * sizeof(pixel_t));
}

RETRO_API size_t retro_serialize_size(void) { return 0; }
RETRO_API bool retro_serialize(void *data, size_t size) {
    (void)data;
    (void)size;
    return false;
}
RETRO_API bool retro_unserialize(const void *data, size_t size) {
    (void)data;
    (void)size;
    return false;
}
RETRO_API void retro_cheat_reset(void) {}
RETRO_API void retro_cheat_set(unsigned index, bool enabled, const char *code) {
    (void)index;
    (void)enabled;
    (void)code;
}

RETRO_API bool retro_load_game(const struct retro_game_info *game) {
    (void)game;
    enum retro_pixel_format format = PATTERN_FORMAT;
    return environment(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format);
}

RETRO_API bool retro_load_game_special(unsigned type, const struct retro_game_info *info,
                                       size_t count) {
    (void)type;
    (void)info;
    (void)count;
    return false;
}
RETRO_API void retro_unload_game(void) {}
RETRO_API unsigned retro_get_region(void) { return RETRO_REGION_NTSC; }
RETRO_API void *retro_get_memory_data(unsigned id) {
    (void)id;
    return NULL;
}
RETRO_API size_t retro_get_memory_size(unsigned id) {
    (void)id;
    return 0;
}
