#version 130
// scanline50 for RetroArch's GLSL drivers: each source pixel an N x N block,
// its top floor(N / 2) rows dimmed, with the CPU filter's rounding exactly.
// The slang shader beside this one draws the same picture.

#pragma parameter SCANLINE50_BRIGHTNESS "Scanline brightness (%)" 50.0 0.0 100.0 25.0
#pragma parameter SCANLINE50_RGB565 "Core draws RGB565 (0 = no, 1 = yes)" 0.0 0.0 1.0 1.0

#if defined(VERTEX)

in vec4 VertexCoord;
in vec4 TexCoord;
out vec2 vTexCoord;
uniform mat4 MVPMatrix;

void main() {
    gl_Position = MVPMatrix * VertexCoord;
    vTexCoord = TexCoord.xy;
}

#elif defined(FRAGMENT)

// Levels up to 255 and texel positions need every bit of a float.
#ifdef GL_ES
precision highp float;
#endif

in vec2 vTexCoord;
out vec4 FragColor;
uniform sampler2D Texture;
uniform vec2 TextureSize;
uniform vec2 InputSize;
uniform vec2 OutputSize;
#ifdef PARAMETER_UNIFORM
uniform float SCANLINE50_BRIGHTNESS;
uniform float SCANLINE50_RGB565;
#else
#define SCANLINE50_BRIGHTNESS 50.0
#define SCANLINE50_RGB565 0.0
#endif

// Brightness as a step of 25 %, 0 to 4: a value between the steps goes to
// the nearest (halfway up), one outside 0-100 to the end it passed.
float brightness_step() {
    return clamp(floor(SCANLINE50_BRIGHTNESS / 25.0 + 0.5), 0.0, 4.0);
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
    // The frame sits at the origin of a texture that may be larger than it.
    vec2 position = vTexCoord * TextureSize;
    vec2 texel = floor(position);
    vec3 colour = texelFetch(Texture, ivec2(texel), 0).rgb;

    // An RGB565 core's pixels arrive widened to 8 bits; its own 5-6-5
    // levels are what the CPU filter dims.
    vec3 top = SCANLINE50_RGB565 != 0.0 ? vec3(31.0, 63.0, 31.0) : vec3(255.0);
    vec3 level = floor(colour * top + 0.5);

    // The row inside the source pixel's block, from the texture coordinate:
    // fragment centres sit half an output row inside it, far from an edge.
    float scale = OutputSize.y / InputSize.y;
    float row = floor((position.y - texel.y) * scale);
    float step = row < floor(scale * 0.5) ? brightness_step() : 4.0;

    FragColor = vec4(dim(level, step) / top, 1.0);
}

#endif
