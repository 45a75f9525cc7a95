"""The picture the pattern core (pattern_core.c) draws, for the checks that
work out what RetroArch must show of it: keep in step with pattern_word.h."""


def pattern_word(x, y, frame):
    """The core's pixel word at (x, y) of frame `frame`, before the format's
    mask."""
    m = 0xFFFFFFFF
    h = ((x * 0x9E3779B1) ^ (y * 0x85EBCA77) ^ (frame * 0xC2B2AE3D)) & m
    h ^= h >> 15
    h = (h * 0x2C1B3C6D) & m
    h ^= h >> 12
    h = (h * 0x297A2D39) & m
    h ^= h >> 15
    return h


# Each format: RetroArch's name for it, the pixel word's bits, and each
# channel's shift and bits (red, green, blue).
FORMATS = {
    "rgb565": {"logged": "RGB565", "mask": 0xFFFF, "fields": ((11, 5), (5, 6), (0, 5))},
    "xrgb8888": {"logged": "XRGB8888", "mask": 0xFFFFFFFF, "fields": ((16, 8), (8, 8), (0, 8))},
}
