/* A libretro core that draws the pattern core's picture (XRGB8888, see
 * tests/retroarch/pattern_core.c) with the GPU, as a hardware-rendered core
 * does: it asks RetroArch for a GL context and copies each frame into the
 * frame buffer RetroArch gives it, so that a shader reads what such a core
 * hands it.  The gl driver makes a core profile only for a core like this.
 *
 * SCANLINE50_PATTERN_GL=core asks for a GL 3.1 core context, anything else
 * for a compatibility one; SCANLINE50_PATTERN_SIZE=WxH draws at W x H
 * instead of 203 x 97.  For a core context RetroArch 1.14 compiles shaders
 * at the context's own GLSL level (1.40 for 3.1) and draws through vertex
 * arrays; Mesa makes a 3.1 context that keeps the compatibility calls.  For
 * 3.2 and later Mesa makes a core profile, where that RetroArch stops at
 * start-up whatever the shader ("[GL]: GL: Invalid value."). */
#include "core_entry_points.h"
#include "pattern_word.h"

#include <GL/glcorearb.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { MAX_PIXELS = 1 << 20 };

static unsigned width = 203, height = 97;
static unsigned frame_number;
static uint8_t frame_rgba[MAX_PIXELS * 4];
static struct retro_hw_render_callback hw_render;

static PFNGLGENTEXTURESPROC gen_textures;
static PFNGLBINDTEXTUREPROC bind_texture;
static PFNGLTEXIMAGE2DPROC tex_image_2d;
static PFNGLGENFRAMEBUFFERSPROC gen_framebuffers;
static PFNGLBINDFRAMEBUFFERPROC bind_framebuffer;
static PFNGLFRAMEBUFFERTEXTURE2DPROC framebuffer_texture_2d;
static PFNGLBLITFRAMEBUFFERPROC blit_framebuffer;
static GLuint frame_texture, read_framebuffer;

/* As the frontend's type, a function pointer that each GL type is cast from. */
static retro_proc_address_t gl_function(const char *name) {
    const retro_proc_address_t function = hw_render.get_proc_address(name);
    if (function == NULL) {
        fprintf(stderr, "gl pattern core: no %s\n", name);
        exit(2);
    }
    return function;
}

static void context_reset(void) {
    gen_textures = (PFNGLGENTEXTURESPROC)gl_function("glGenTextures");
    bind_texture = (PFNGLBINDTEXTUREPROC)gl_function("glBindTexture");
    tex_image_2d = (PFNGLTEXIMAGE2DPROC)gl_function("glTexImage2D");
    gen_framebuffers = (PFNGLGENFRAMEBUFFERSPROC)gl_function("glGenFramebuffers");
    bind_framebuffer = (PFNGLBINDFRAMEBUFFERPROC)gl_function("glBindFramebuffer");
    framebuffer_texture_2d = (PFNGLFRAMEBUFFERTEXTURE2DPROC)gl_function("glFramebufferTexture2D");
    blit_framebuffer = (PFNGLBLITFRAMEBUFFERPROC)gl_function("glBlitFramebuffer");
    gen_textures(1, &frame_texture);
    gen_framebuffers(1, &read_framebuffer);
}

static void context_destroy(void) {}

RETRO_API void retro_init(void) {
    const char *size = getenv("SCANLINE50_PATTERN_SIZE");
    if (size && (sscanf(size, "%ux%u", &width, &height) != 2 || width < 2 || height < 2 ||
                 width * height > MAX_PIXELS)) {
        fprintf(stderr, "gl pattern core: bad SCANLINE50_PATTERN_SIZE\n");
        exit(2);
    }
    frame_number = 0;
}

RETRO_API void retro_get_system_info(struct retro_system_info *info) {
    memset(info, 0, sizeof(*info));
    info->library_name = "scanline50 pattern (GL)";
    info->library_version = "1";
}

RETRO_API void retro_get_system_av_info(struct retro_system_av_info *info) {
    memset(info, 0, sizeof(*info));
    info->geometry.base_width = info->geometry.max_width = width;
    info->geometry.base_height = info->geometry.max_height = height;
    info->timing.fps = 60.0;
    info->timing.sample_rate = 48000.0;
}

RETRO_API void retro_reset(void) { frame_number = 0; }

RETRO_API void retro_run(void) {
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            const uint32_t word = pattern_word(x, y, frame_number);
            uint8_t *pixel = frame_rgba + (y * width + x) * 4;
            pixel[0] = (uint8_t)(word >> 16);
            pixel[1] = (uint8_t)(word >> 8);
            pixel[2] = (uint8_t)word;
            pixel[3] = 255;
        }
    }
    frame_number++;
    bind_texture(GL_TEXTURE_2D, frame_texture);
    tex_image_2d(GL_TEXTURE_2D, 0, GL_RGBA8, (GLsizei)width, (GLsizei)height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, frame_rgba);
    bind_framebuffer(GL_READ_FRAMEBUFFER, read_framebuffer);
    framebuffer_texture_2d(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frame_texture,
                           0);
    bind_framebuffer(GL_DRAW_FRAMEBUFFER, (GLuint)hw_render.get_current_framebuffer());
    /* The picture's top row first in memory; GL's origin is the bottom left. */
    blit_framebuffer(0, 0, (GLint)width, (GLint)height, 0, (GLint)height, (GLint)width, 0,
                     GL_COLOR_BUFFER_BIT, GL_NEAREST);
    bind_framebuffer(GL_FRAMEBUFFER, 0);
    core_video_refresh(RETRO_HW_FRAME_BUFFER_VALID, width, height, 0);
}

RETRO_API bool retro_load_game(const struct retro_game_info *game) {
    (void)game;
    enum retro_pixel_format format = RETRO_PIXEL_FORMAT_XRGB8888;
    if (!core_environment(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format)) return false;
    const char *kind = getenv("SCANLINE50_PATTERN_GL");
    const bool core_context = kind && strcmp(kind, "core") == 0;
    memset(&hw_render, 0, sizeof(hw_render));
    hw_render.context_type = core_context ? RETRO_HW_CONTEXT_OPENGL_CORE : RETRO_HW_CONTEXT_OPENGL;
    hw_render.version_major = core_context ? 3 : 0;
    hw_render.version_minor = core_context ? 1 : 0;
    hw_render.bottom_left_origin = true;
    hw_render.context_reset = context_reset;
    hw_render.context_destroy = context_destroy;
    return core_environment(RETRO_ENVIRONMENT_SET_HW_RENDER, &hw_render);
}
