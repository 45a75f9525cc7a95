#version 450
// scanline50 for RetroArch's slang drivers: each source pixel an N x N
// block, its top floor(N / 2) rows dimmed, with the CPU filter's rounding
// exactly. The GLSL shader beside this one draws the same picture.

#pragma parameter SCANLINE50_BRIGHTNESS "Scanline brightness (%)" 50.0 0.0 100.0 25.0
#pragma parameter SCANLINE50_RGB565 "Core draws RGB565 (0 = no, 1 = yes)" 0.0 0.0 1.0 1.0

layout(std140, set = 0, binding = 0) uniform UBO {
    mat4 MVP;
    vec4 SourceSize;
    vec4 OutputSize;
    float SCANLINE50_BRIGHTNESS;
    float SCANLINE50_RGB565;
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
// the nearest (halfway up), one outside 0-100 to the end it passed.
float brightness_step() {
    return clamp(floor(global.SCANLINE50_BRIGHTNESS / 25.0 + 0.5), 0.0, 4.0);
}

// The CPU filter's rule on whole levels: 50 % is floor(v / 2), 25 % is
// floor(v / 4), 75 % their sum.
vec3 dim(vec3 level, float step) {
    vec3 half_level = floor(level * 0.5);
    vec3 quarter_level = floor(level * 0.25);
    if (step >= 4.0)
        return level;
    if (step == 3.0)
        return half_level + quarter_level;
    if (step == 2.0)
        return half_level;
    if (step == 1.0)
        return quarter_level;
    return vec3(0.0);
}

void main() {
    vec2 position = vTexCoord * global.SourceSize.xy;
    vec2 texel = floor(position);
    vec3 colour = texelFetch(Source, ivec2(texel), 0).rgb;

    // An RGB565 core's pixels arrive widened to 8 bits; its own 5-6-5
    // levels are what the CPU filter dims.
    vec3 top = global.SCANLINE50_RGB565 != 0.0 ? vec3(31.0, 63.0, 31.0) : vec3(255.0);
    vec3 level = floor(colour * top + 0.5);

    // The row inside the source pixel's block, from the texture coordinate:
    // fragment centres sit half an output row inside it, far from an edge.
    float scale = global.OutputSize.y / global.SourceSize.y;
    float row = floor((position.y - texel.y) * scale);
    float step = row < floor(scale * 0.5) ? brightness_step() : 4.0;

    FragColor = vec4(dim(level, step) / top, 1.0);
}
