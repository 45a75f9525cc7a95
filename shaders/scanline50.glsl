// scanline50 for RetroArch's gl driver: each source pixel an N x N block,
// its top floor(N / 2) rows (or left columns) dimmed, with the CPU filter's
// rounding exactly; a frame of 400 lines or more may be taken as
// line-doubled. The slang shader beside this one draws the same picture.
//
// One file for every context RetroArch's gl driver makes: it names no GLSL
// level of its own (RetroArch then compiles it as GLSL 1.10 on desktop GL,
// GLSL ES 1.00 on GLES, and at the context's own level in a core context),
// and the few words that differ between those levels are macros below.

#pragma parameter SCANLINE50_BRIGHTNESS "Scanline brightness (%)" 50.0 0.0 100.0 25.0
#pragma parameter SCANLINE50_RGB565 "Core draws RGB565 (0 = no, 1 = yes)" 0.0 0.0 1.0 1.0
#pragma parameter SCANLINE50_LINES "Lines (0 = horizontal, 1 = vertical)" 0.0 0.0 1.0 1.0
#pragma parameter SCANLINE50_TALL_FRAMES "Tall frames (0 = full, 1 = paired)" 0.0 0.0 1.0 1.0

// highp where the GPU has it in fragment shaders; many GLES 2.0 GPUs have
// only mediump, where every step below stays exact within the frame sizes
// docs/shaders.md gives. Uniforms both stages use must agree on it.
#if defined(GL_ES) && defined(GL_FRAGMENT_PRECISION_HIGH)
#define FRAGMENT_PRECISION highp
#elif defined(GL_ES)
#define FRAGMENT_PRECISION mediump
#else
#define FRAGMENT_PRECISION
#endif

#if __VERSION__ >= 130
#define STAGE_INPUT in
#define STAGE_OUTPUT out
#define SAMPLE texture
#else
#define STAGE_INPUT attribute
#define STAGE_OUTPUT varying
#define SAMPLE texture2D
#endif

uniform FRAGMENT_PRECISION vec2 TextureSize;

#if defined(VERTEX)

STAGE_INPUT vec4 VertexCoord;
STAGE_INPUT vec4 TexCoord;
// The position in source pixels, worked out here at full precision: small
// numbers keep their fractions in mediump, a texture coordinate in 0-1 would
// not.
STAGE_OUTPUT vec2 vSourcePosition;
uniform mat4 MVPMatrix;

void main() {
    gl_Position = MVPMatrix * VertexCoord;
    vSourcePosition = TexCoord.xy * TextureSize;
}

#elif defined(FRAGMENT)

#ifdef GL_ES
precision FRAGMENT_PRECISION float;
precision FRAGMENT_PRECISION sampler2D;
#endif

#if __VERSION__ >= 130
in vec2 vSourcePosition;
out vec4 FragColor;
#else
varying vec2 vSourcePosition;
#define FragColor gl_FragColor
#endif
uniform sampler2D Texture;
uniform vec2 InputSize;
uniform vec2 OutputSize;
#ifdef PARAMETER_UNIFORM
uniform float SCANLINE50_BRIGHTNESS;
uniform float SCANLINE50_RGB565;
uniform float SCANLINE50_LINES;
uniform float SCANLINE50_TALL_FRAMES;
#else
#define SCANLINE50_BRIGHTNESS 50.0
#define SCANLINE50_RGB565 0.0
#define SCANLINE50_LINES 0.0
#define SCANLINE50_TALL_FRAMES 0.0
#endif

// Brightness as a step of 25 %, 0 to 4: a value between the steps goes to
// the nearest (halfway up), one outside 0-100 to the end it passed. Compared,
// not divided, so that no rounding moves a halfway value.
float brightness_step() {
    return dot(step(vec4(12.5, 37.5, 62.5, 87.5), vec4(SCANLINE50_BRIGHTNESS)), vec4(1.0));
}

// The CPU filter's rule on whole levels: 50 % is floor(v / 2), 25 % is
// floor(v / 4), 75 % their sum.
vec3 dim(vec3 level, float rule) {
    vec3 half_level = floor(level * 0.5);
    vec3 quarter_level = floor(level * 0.25);
    if (rule >= 4.0)
        return level;
    if (rule == 3.0)
        return half_level + quarter_level;
    if (rule == 2.0)
        return half_level;
    if (rule == 1.0)
        return quarter_level;
    return vec3(0.0);
}

// round(level * 255 / top) with whole numbers below 512 alone, exact in
// mediump: 255 / top is `whole` (8, 4 or 1) plus a remainder over top, and
// only that part is rounded.
vec3 to_8bit(vec3 level, vec3 top, vec3 whole) {
    vec3 remainder = 255.0 - whole * top;
    return level * whole + floor((2.0 * level * remainder + top) / (2.0 * top));
}

void main() {
    // The frame sits at the origin of a texture that may be larger than it;
    // the texel's centre reads it whatever its filtering.
    vec2 texel = floor(vSourcePosition);
    vec3 colour = SAMPLE(Texture, (texel + 0.5) / TextureSize).rgb;

    // An RGB565 core's pixels arrive widened to 8 bits; its own 5-6-5
    // levels are what the CPU filter dims.
    bool rgb565 = SCANLINE50_RGB565 != 0.0;
    vec3 top = rgb565 ? vec3(31.0, 63.0, 31.0) : vec3(255.0);
    vec3 whole = rgb565 ? vec3(8.0, 4.0, 8.0) : vec3(1.0);
    vec3 level = floor(colour * top + 0.5);

    // The column and row inside the source pixel's block: fragment centres
    // sit half an output pixel inside it, far from an edge. A scale that
    // mediump's division leaves a hair under a whole number still counts as
    // that one.
    vec2 scale = OutputSize / InputSize;
    vec2 position = vSourcePosition;
    // Paired: a frame of 400 lines or more is taken as line-doubled, each
    // pair of its lines one block twice as tall (halving is exact in any
    // precision). Vertical lines dim columns, which this leaves alone.
    if (SCANLINE50_TALL_FRAMES != 0.0 && InputSize.y >= 400.0) {
        position.y *= 0.5;
        scale.y *= 2.0;
    }
    vec2 inside = floor((position - floor(position)) * scale);
    vec2 dimmed = floor(scale * 0.5 + 0.01);
    bool in_line = SCANLINE50_LINES != 0.0 ? inside.x < dimmed.x : inside.y < dimmed.y;
    float rule = in_line ? brightness_step() : 4.0;

    FragColor = vec4(to_8bit(dim(level, rule), top, whole) / 255.0, 1.0);
}

#endif
