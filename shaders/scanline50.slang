#version 450
// scanline50 for RetroArch's slang drivers: each source pixel an N x N
// block, its top floor(N / 2) rows (or left columns) dimmed, with the CPU
// filter's rounding exactly; a frame of 400 lines or more may be taken as
// line-doubled. The GLSL shader beside this one draws the same picture with
// the same arithmetic: the functions below are its own, the parameters read
// from the uniform block.

#pragma parameter SCANLINE50_BRIGHTNESS "Scanline brightness (%)" 50.0 0.0 100.0 25.0
#pragma parameter SCANLINE50_RGB565 "Core draws RGB565 (0 = no, 1 = yes)" 0.0 0.0 1.0 1.0
#pragma parameter SCANLINE50_LINES "Lines (0 = horizontal, 1 = vertical)" 0.0 0.0 1.0 1.0
#pragma parameter SCANLINE50_TALL_FRAMES "Tall frames (0 = full, 1 = paired)" 0.0 0.0 1.0 1.0

layout(std140, set = 0, binding = 0) uniform UBO {
    mat4 MVP;
    vec4 SourceSize;
    vec4 OutputSize;
    float SCANLINE50_BRIGHTNESS;
    float SCANLINE50_RGB565;
    float SCANLINE50_LINES;
    float SCANLINE50_TALL_FRAMES;
} global;

#pragma stage vertex
layout(location = 0) in vec4 Position;
layout(location = 1) in vec2 TexCoord;
layout(location = 0) out vec2 vTexCoord;

void main() {
    gl_Position = global.MVP * Position;
    vTexCoord = TexCoord;
}

#pragma stage fragment
layout(location = 0) in vec2 vTexCoord;
layout(location = 0) out vec4 FragColor;
layout(set = 0, binding = 2) uniform sampler2D Source;

// Brightness as a step of 25 %, 0 to 4: a value between the steps goes to
// the nearest (halfway up), one outside 0-100 to the end it passed. Compared,
// not divided, so that no rounding moves a halfway value.
float brightness_step() {
    return dot(step(vec4(12.5, 37.5, 62.5, 87.5), vec4(global.SCANLINE50_BRIGHTNESS)), vec4(1.0));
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
    vec2 position = vTexCoord * global.SourceSize.xy;
    vec2 texel = floor(position);
    vec3 colour = texelFetch(Source, ivec2(texel), 0).rgb;

    // An RGB565 core's pixels arrive widened to 8 bits; its own 5-6-5
    // levels are what the CPU filter dims.
    bool rgb565 = global.SCANLINE50_RGB565 != 0.0;
    vec3 top = rgb565 ? vec3(31.0, 63.0, 31.0) : vec3(255.0);
    vec3 whole = rgb565 ? vec3(8.0, 4.0, 8.0) : vec3(1.0);
    vec3 level = floor(colour * top + 0.5);

    // The column and row inside the source pixel's block, from the texture
    // coordinate: fragment centres sit half an output pixel inside it, far
    // from an edge. A scale that mediump's division leaves a hair under a
    // whole number still counts as that one.
    vec2 scale = global.OutputSize.xy / global.SourceSize.xy;
    // Paired: a frame of 400 lines or more is taken as line-doubled, each
    // pair of its lines one block twice as tall (halving is exact in any
    // precision). Vertical lines dim columns, which this leaves alone.
    if (global.SCANLINE50_TALL_FRAMES != 0.0 && global.SourceSize.y >= 400.0) {
        position.y *= 0.5;
        scale.y *= 2.0;
    }
    vec2 inside = floor((position - floor(position)) * scale);
    vec2 dimmed = floor(scale * 0.5 + 0.01);
    bool in_line = global.SCANLINE50_LINES != 0.0 ? inside.x < dimmed.x : inside.y < dimmed.y;
    float rule = in_line ? brightness_step() : 4.0;

    FragColor = vec4(to_8bit(dim(level, rule), top, whole) / 255.0, 1.0);
}
