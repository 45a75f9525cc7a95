"""What the scanline50 shaders must draw, worked out from the filter's rules
with integers and fractions alone: the pattern core's frame, how a frontend
hands it to a shader (8-bit levels), the pass at any size, and the viewport
that shows it."""

import functools
import math
import sys
from fractions import Fraction
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "retroarch"))
from pattern_picture import FORMATS, pattern_word  # noqa: E402,F401

# The pattern core's pixels (its picture: tests/retroarch/pattern_picture.py).
PADDING = 3

BRIGHTNESS_STEPS = (0, 25, 50, 75, 100)
# The eighths between them.
BRIGHTNESS_EIGHTHS = (12.5, 37.5, 62.5, 87.5)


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


# The rules below are called for every channel of every pixel: each answer
# is worked out once.
@functools.lru_cache(maxsize=None)
def dim(level, brightness):
    """The CPU filter's dimmed row, on a whole level of any depth: the
    brightness in eighths as three binary digits, the first worth
    floor(level / 2), the second floor(level / 4), the third floor(level / 8);
    100 the level itself."""
    eighths = Fraction(brightness) / Fraction(25, 2)
    if eighths.denominator != 1 or not 0 <= eighths <= 8:
        raise ValueError(f"brightness {brightness} is not a whole number of eighths")
    if eighths == 8:
        return level
    return sum(level >> shift for digit, shift in ((4, 1), (2, 2), (1, 3)) if int(eighths) & digit)


def hybrid(level, dimmed, bits):
    """A hybrid line's level: the dimmed level r of level c, in a channel of
    `bits`, raised by (c - r) * c / 2^bits, rounded down."""
    return dimmed + (((level - dimmed) * level) >> bits)


def nearest_step(brightness):
    """What the shaders make of any brightness: the nearest eighth (halfway
    up), 0 to 100."""
    step = math.floor(Fraction(brightness) / Fraction(25, 2) + Fraction(1, 2))
    return Fraction(25, 2) * min(max(step, 0), 8)


RGB565_DEPTHS = (5, 6, 5)


@functools.lru_cache(maxsize=None)
def shade(value8, brightness, rgb565, channel, hybrid_lines=False):
    """One 8-bit channel through the shader: the level recovered at 8 bits,
    or with SCANLINE50_RGB565 at 5-6-5 depths whatever the core drew,
    dimmed (and with `hybrid_lines` raised), and written back as the GPU
    rounds it."""
    bits = RGB565_DEPTHS[channel] if rgb565 else 8
    top = (1 << bits) - 1
    level = (2 * value8 * top + 255) // 510
    d = dim(level, brightness)
    if hybrid_lines:
        d = hybrid(level, d, bits)
    return (2 * d * 255 + top) // (2 * top)


# A frame of this many lines or more is paired by SCANLINE50_TALL_FRAMES.
PAIRED_FROM_LINES = 400


def dimmed_rows(block, asked):
    """How many rows (or columns) at the top (left) of a block of `block`
    output pixels are dimmed: asked for 0, floor(block / 2 + 0.01); else the
    number asked (rounded, halfway up), at most one fewer than the block's
    whole pixels (floor(block + 0.01))."""
    rows = max(math.floor(Fraction(asked) + Fraction(1, 2)), 0)
    if rows == 0:
        return math.floor(block / 2 + Fraction(1, 100))
    return min(rows, math.floor(block + Fraction(1, 100)) - 1)


def in_line(index, frame_side, out_side, paired=False, asked_rows=0):
    """Whether output row (or column) `index` of `out_side` is a dimmed one:
    its centre in the first dimmed_rows / s of its block, s the output
    pixels a block; a block is a source pixel, or with `paired` two source
    lines. A centre exactly on the edge of two source pixels lies in the
    later one."""
    position = Fraction(2 * index + 1, 2) * frame_side / out_side
    block = Fraction(out_side, frame_side)
    if paired:
        position /= 2
        block *= 2
    inside = math.floor((position - math.floor(position)) * block)
    return inside < dimmed_rows(block, asked_rows)


def nearest(index, side, source_side):
    """The source pixel nearest sampling takes for output pixel `index`."""
    return (2 * index + 1) * source_side // (2 * side)


def shown(picture, size, viewport):
    """An rgb24 picture of `size` as a viewport of another size shows it,
    by nearest sampling."""
    width, height = size
    columns = [nearest(x, viewport[0], width) for x in range(viewport[0])]
    out = bytearray()
    for y in range(viewport[1]):
        row = nearest(y, viewport[1], height) * width * 3
        out += b"".join(picture[row + 3 * x:row + 3 * x + 3] for x in columns)
    return bytes(out)


def expected_picture(fmt, words, scale, brightness, rgb565, widen=widen_rounding,
                     rows_up=False, lines=0, tall_frames=0, pass_size=None, viewport=None,
                     asked_rows=0, hybrid_lines=0):
    """The shader's picture as rgb24 bytes, top row first: its pass at
    `pass_size` (the frame times `scale` unless given), each source pixel a
    block whose first rows (or with `lines`, columns) are dimmed; with
    `tall_frames`, a frame of 400 lines or more in blocks of two lines, unless
    `lines`; `asked_rows` (SCANLINE50_DIMMED_ROWS) of a block dimmed, 0 for
    half; then shown in `viewport` (the pass's size unless given) by
    nearest sampling. With `rows_up`, for a frame handed over bottom row
    first, the rows are counted from the bottom."""
    step = nearest_step(brightness)
    rgb565 = rgb565 != 0
    vertical = lines != 0
    height, width = len(words), len(words[0])
    pass_width, pass_height = pass_size or (width * scale, height * scale)
    view_width, view_height = viewport or (pass_width, pass_height)
    paired = tall_frames != 0 and height >= PAIRED_FROM_LINES and not vertical
    bits = [b for _, b in FORMATS[fmt]["fields"]]

    columns = []
    for x in range(view_width):
        column = nearest(x, view_width, pass_width)
        columns.append((nearest(column, pass_width, width),
                        vertical and in_line(column, width, pass_width, asked_rows=asked_rows)))
    rows = []
    for y in range(view_height):
        row = nearest(y, view_height, pass_height)
        counted = pass_height - 1 - row if rows_up else row
        rows.append((nearest(row, pass_height, height),
                     not vertical and in_line(counted, height, pass_height, paired, asked_rows)))

    drawn = {}
    out = bytearray()
    for source_row, row_dimmed in rows:
        if (source_row, row_dimmed) not in drawn:
            pixels = []
            for word in words[source_row]:
                presented = [widen(c, b) for c, b in zip(levels(fmt, word), bits)]
                pixels.append([bytes(shade(c, rule, rgb565, channel, hybrid_lines != 0)
                                     for channel, c in enumerate(presented))
                               for rule in (step, 100)])
            drawn[source_row, row_dimmed] = b"".join(
                pixels[x][0 if row_dimmed or column_dimmed else 1] for x, column_dimmed in columns)
        out += drawn[source_row, row_dimmed]
    return bytes(out)


def cpu_filter_picture(fmt, words, brightness, scale=2, widen=widen_rounding, lines=0,
                       tall_frames=0, largest_height=None, dimmed=None, hybrid_lines=False):
    """The CPU filter's picture at `scale` as the frontend shows it: each
    pixel a scale x scale block, its top `dimmed` rows (scale // 2 unless
    given; or with `lines` its left columns) dimmed in the core's own format,
    hybrid with `hybrid_lines`, then widened to 8 bits. With `tall_frames`,
    when the core's largest frame has 400 lines or more, a frame of more than
    half that height has scale // 2 rows a line, the dimmed rows running on
    every `scale` rows."""
    bits = [b for _, b in FORMATS[fmt]["fields"]]
    largest_height = largest_height or len(words)
    paired = (tall_frames != 0 and largest_height >= PAIRED_FROM_LINES
              and 2 * len(words) > largest_height)
    rows_a_line = scale // 2 if paired else scale
    dimmed = scale // 2 if dimmed is None else dimmed
    out = bytearray()
    for y, row in enumerate(words):
        pixels = [levels(fmt, w) for w in row]
        for k in range(rows_a_line):
            row_dimmed = not lines and (y * rows_a_line + k) % scale < dimmed
            for pixel in pixels:
                line = bytes(widen(hybrid(c, dim(c, brightness), b) if hybrid_lines
                                   else dim(c, brightness), b) for c, b in zip(pixel, bits))
                full = bytes(widen(c, b) for c, b in zip(pixel, bits))
                for column in range(scale):
                    column_dimmed = lines and column < dimmed
                    out += line if row_dimmed or column_dimmed else full
    return bytes(out)
