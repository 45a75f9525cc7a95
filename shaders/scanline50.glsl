// scanline50 for RetroArch's gl driver: each source pixel an N x N block,
// its top floor(N / 2) rows (or left columns, or as many as asked) dimmed,
// with the CPU filter's rounding exactly, in eighths and optionally hybrid; a
// frame of 400 lines or more may be taken as line-doubled. The slang shader
// beside this one draws the same picture.
//
// One file for every context RetroArch's gl driver makes: it names no GLSL
// level of its own (RetroArch then compiles it as GLSL 1.10 on desktop GL,
// GLSL ES 1.00 on GLES, and at the context's own level in a core context),
// and the few words that differ between those levels are macros below.

#pragma parameter SCANLINE50_BRIGHTNESS "Scanline brightness (%)" 50.0 0.0 100.0 12.5
#pragma parameter SCANLINE50_RGB565 "Core draws RGB565 (0 = no, 1 = yes)" 0.0 0.0 1.0 1.0
#pragma parameter SCANLINE50_LINES "Lines (0 = horizontal, 1 = vertical)" 0.0 0.0 1.0 1.0
#pragma parameter SCANLINE50_TALL_FRAMES "Tall frames (0 = full, 1 = paired)" 0.0 0.0 1.0 1.0
#pragma parameter SCANLINE50_DIMMED_ROWS "Dimmed rows a block (0 = half)" 0.0 0.0 7.0 1.0
#pragma parameter SCANLINE50_HYBRID "Hybrid lines (0 = off, 1 = on)" 0.0 0.0 1.0 1.0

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
uniform float SCANLINE50_DIMMED_ROWS;
uniform float SCANLINE50_HYBRID;
#else
#define SCANLINE50_BRIGHTNESS 50.0
#define SCANLINE50_RGB565 0.0
#define SCANLINE50_LINES 0.0
#define SCANLINE50_TALL_FRAMES 0.0
#define SCANLINE50_DIMMED_ROWS 0.0
#define SCANLINE50_HYBRID 0.0
#endif

// Whether each of a block's scales (in output pixels, `blocks` source pixels
// a block) is a whole number, from whole numbers: exact in highp, and never
// false for a whole scale in mediump.
bvec2 whole_scale(vec2 blocks, vec2 in_size, vec2 out_size) {
    vec2 scale = out_size * blocks;
    return equal(floor(scale / in_size + 0.5) * in_size, scale);
}

// A fragment's centre that lies exactly on the edge between two source
// pixels (at a scale that is not whole, such as 1.5) arrives a hair to one
// side of it, which side depending on the driver's orientation and rounding.
// Such a centre is put on the edge, in the later pixel, as nearest sampling
// rounds. Whole numbers below 2^24 keep the test exact in highp; a whole
// scale has no such centres and skips it, so that mediump's rounded products
// never move a pixel there.
vec2 on_edges(vec2 position, vec2 output_pixel, vec2 in_size, vec2 out_size) {
    vec2 edge = floor(position + 0.5);
    vec2 centred = vec2(equal(2.0 * edge * out_size, (2.0 * output_pixel + 1.0) * in_size));
    vec2 not_whole = vec2(not(whole_scale(vec2(1.0), in_size, out_size)));
    return mix(position, edge, centred * not_whole);
}

// The row (and column) of the block a centre lies in, counted from the
// block's top (left): `position` in blocks of `blocks` source pixels, each
// `scale` output pixels. At a whole scale the centre sits half an output
// pixel inside its row, far from where rounding could move it. At another a
// centre may lie a whole number of rows below the block's edge (at 2.5 rows
// a line, the second row's centre 0.4 of a line down), so there the row is
// worked out from whole numbers, ((2 j + 1) In - 2 b Out) / (2 In) for
// output pixel j in block b at In source and Out output pixels a block,
// exact in highp.
vec2 inside_block(vec2 position, vec2 scale, vec2 output_pixel, vec2 blocks, vec2 in_size,
                  vec2 out_size) {
    vec2 block = floor(position);
    vec2 rounded = floor((position - block) * scale);
    vec2 counted = floor(((2.0 * output_pixel + 1.0) * in_size - 2.0 * block * blocks * out_size +
                          0.5) / (2.0 * in_size));
    bvec2 whole = whole_scale(blocks, in_size, out_size);
    return vec2(whole.x ? rounded.x : counted.x, whole.y ? rounded.y : counted.y);
}

// Brightness in eighths, 0 to 8: a value between the steps goes to the
// nearest (halfway up), one outside 0-100 to the end it passed. Compared,
// not divided, so that no rounding moves a halfway value.
float brightness_eighths(float brightness) {
    vec4 b = vec4(brightness);
    return dot(step(vec4(6.25, 18.75, 31.25, 43.75), b), vec4(1.0)) +
           dot(step(vec4(56.25, 68.75, 81.25, 93.75), b), vec4(1.0));
}

// The CPU filter's rule on whole levels: the eighths as three binary digits,
// worth floor(v / 2), floor(v / 4) and floor(v / 8); all eight the level.
vec3 dim(vec3 level, float eighths) {
    if (eighths >= 8.0)
        return level;
    float halves = step(4.0, eighths);
    float quarters = step(2.0, eighths - 4.0 * halves);
    float eighth = eighths - 4.0 * halves - 2.0 * quarters;
    return halves * floor(level * 0.5) + quarters * floor(level * 0.25) +
           eighth * floor(level * 0.125);
}

// floor(a * c / 2^w) for whole a and c below 2^w, w from 5 to 8, given
// sixteenths = 16 / 2^w: a and c split into sixteens and ones, so that no
// number on the way passes 2047 and mediump keeps it exact too.
vec3 scaled_product(vec3 a, vec3 c, vec3 sixteenths) {
    vec3 a_high = floor(a * 0.0625);
    vec3 a_low = a - 16.0 * a_high;
    vec3 c_high = floor(c * 0.0625);
    vec3 c_low = c - 16.0 * c_high;
    vec3 middle = a_high * c_low + a_low * c_high + floor(a_low * c_low * 0.0625);
    return 16.0 * sixteenths * a_high * c_high + floor(middle * sixteenths);
}

// Hybrid lines: the dimmed level r of level c becomes
// r + floor((c - r) * c / 2^w), so bright pixels keep most of their level.
vec3 hybrid(vec3 level, vec3 dimmed, vec3 sixteenths) {
    return dimmed + scaled_product(level - dimmed, level, sixteenths);
}

// How many of a block's rows (or columns) are dimmed, at the block's top
// (left), for a block `scale` output pixels high (wide): asked for 0,
// floor(scale / 2); else as many as asked, rounded, up to one fewer than the
// block's whole pixels. A scale that mediump's division leaves a hair under
// a whole number still counts as that one.
vec2 dimmed_rows(vec2 scale, float asked) {
    float rows = floor(max(asked, 0.0) + 0.5);
    return rows == 0.0 ? floor(scale * 0.5 + 0.01) : min(vec2(rows), floor(scale + 0.01) - 1.0);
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
    // Fragment centres sit half an output pixel inside their pixel, so its
    // index is safe from rounding whatever the precision.
    vec2 output_pixel = floor(vSourcePosition * OutputSize / InputSize);
    vec2 position = on_edges(vSourcePosition, output_pixel, InputSize, OutputSize);
    vec2 texel = floor(position);
    vec3 colour = SAMPLE(Texture, (texel + 0.5) / TextureSize).rgb;

    // An RGB565 core's pixels arrive widened to 8 bits; its own 5-6-5
    // levels are what the CPU filter dims.
    bool rgb565 = SCANLINE50_RGB565 != 0.0;
    vec3 top = rgb565 ? vec3(31.0, 63.0, 31.0) : vec3(255.0);
    vec3 whole = rgb565 ? vec3(8.0, 4.0, 8.0) : vec3(1.0);
    vec3 sixteenths = rgb565 ? vec3(0.5, 0.25, 0.5) : vec3(0.0625);
    vec3 level = floor(colour * top + 0.5);

    // The column and row inside the source pixel's block. Paired: a frame
    // of 400 lines or more is taken as line-doubled, each pair of its lines
    // one block twice as tall (halving is exact in any precision). Vertical
    // lines dim columns, which this leaves alone.
    vec2 blocks = vec2(1.0);
    if (SCANLINE50_TALL_FRAMES != 0.0 && InputSize.y >= 400.0)
        blocks.y = 2.0;
    vec2 scale = OutputSize / InputSize * blocks;
    vec2 inside = inside_block(position / blocks, scale, output_pixel, blocks, InputSize,
                               OutputSize);
    vec2 dimmed = dimmed_rows(scale, SCANLINE50_DIMMED_ROWS);
    bool in_line = SCANLINE50_LINES != 0.0 ? inside.x < dimmed.x : inside.y < dimmed.y;

    vec3 shaded = level;
    if (in_line) {
        shaded = dim(level, brightness_eighths(SCANLINE50_BRIGHTNESS));
        if (SCANLINE50_HYBRID != 0.0)
            shaded = hybrid(level, shaded, sixteenths);
    }
    FragColor = vec4(to_8bit(shaded, top, whole) / 255.0, 1.0);
}

#endif
