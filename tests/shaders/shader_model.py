"""What the scanline50 shaders must draw, worked out from the filter's rules
with integers alone: the pattern core's frame, how a frontend hands it to a
shader (8-bit levels), and the picture at any integer scale."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "retroarch"))
from pattern_picture import FORMATS, pattern_word  # noqa: E402,F401

# The pattern core's pixels (its picture: tests/retroarch/pattern_picture.py).
PADDING = 3

BRIGHTNESS_STEPS = (0, 25, 50, 75, 100)


def source_words(fmt, width, height, frame):
    """The core's frame, one pixel word each, top row first."""
    mask = FORMATS[fmt]["mask"]
    return [[pattern_word(x, y, frame) & mask for x in range(width)] for y in range(height)]


def levels(fmt, word):
    """A pixel word as its red, green and blue levels at the format's depths."""
    return tuple((word >> shift) & ((1 << bits) - 1) for shift, bits in FORMATS[fmt]["fields"])


def widen_rounding(level, bits):
    """To 8 bits as RetroArch's gl driver hands RGB565 to a shader."""
    top = (1 << bits) - 1
    return (2 * level * 255 + top) // (2 * top)


def widen_replicating(level, bits):
    """To 8 bits by repeating the top bits, as a frontend converting on the
    CPU does."""
    if bits == 8:
        return level
    return ((level << (8 - bits)) | (level >> (2 * bits - 8))) & 0xFF


def dim(level, brightness):
    """The CPU filter's dimmed row, on a whole level of any depth."""
    return {
        100: level,
        75: (level >> 1) + (level >> 2),
        50: level >> 1,
        25: level >> 2,
        0: 0,
    }[brightness]


def nearest_step(brightness):
    """What the shaders make of any brightness: the nearest step, halfway up,
    0 to 100."""
    step = (brightness + 12.5) // 25
    return int(min(max(step, 0), 4)) * 25


RGB565_DEPTHS = (5, 6, 5)


def shade(value8, brightness, rgb565, channel):
    """One 8-bit channel through the shader: the level recovered at 8 bits,
    or with SCANLINE50_RGB565 at 5-6-5 depths whatever the core drew,
    dimmed, and written back as the GPU rounds it."""
    top = (1 << RGB565_DEPTHS[channel]) - 1 if rgb565 else 255
    level = (2 * value8 * top + 255) // 510
    d = dim(level, brightness)
    return (2 * d * 255 + top) // (2 * top)


def expected_picture(fmt, words, scale, brightness, rgb565, widen=widen_rounding,
                     rows_up=False):
    """The shader's picture at `scale`, as rgb24 bytes, top row first: each
    pixel a scale x scale block, its top scale // 2 rows dimmed; or with
    `rows_up`, for a frame handed over bottom row first, its bottom ones."""
    step = nearest_step(brightness)
    rgb565 = rgb565 != 0
    bits = [b for _, b in FORMATS[fmt]["fields"]]
    out = bytearray()
    for row in words:
        presented = [[widen(c, b) for c, b in zip(levels(fmt, w), bits)] for w in row]
        lines = []
        for dimmed in (True, False):
            line = bytearray()
            for pixel in presented:
                rule = step if dimmed else 100
                rgb = bytes(shade(c, rule, rgb565, channel) for channel, c in enumerate(pixel))
                line += rgb * scale
            lines.append(bytes(line))
        for k in range(scale):
            from_top = scale - 1 - k if rows_up else k
            out += lines[0] if from_top < scale // 2 else lines[1]
    return bytes(out)


def cpu_filter_picture(fmt, words, brightness, scale=2, widen=widen_rounding):
    """The CPU filter's picture at `scale` as the frontend shows it: each
    pixel a scale x scale block, its top scale // 2 rows dimmed in the core's
    own format, then widened to 8 bits."""
    bits = [b for _, b in FORMATS[fmt]["fields"]]
    out = bytearray()
    for row in words:
        pixels = [levels(fmt, w) for w in row]
        for k in range(scale):
            rule = brightness if k < scale // 2 else 100
            for pixel in pixels:
                out += bytes(widen(dim(c, rule), b) for c, b in zip(pixel, bits)) * scale
    return bytes(out)
