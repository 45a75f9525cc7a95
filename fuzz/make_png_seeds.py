#!/usr/bin/env python3
"""Writes the PNG reader fuzzer's seeds into fuzz/png_corpus: one small file
for each colour type and bit depth, with transparency, 16-bit samples, an
interlaced picture and the ancillary chunks screenshots carry."""
import pathlib
import struct
import zlib

GREY, RGB, PALETTE, GREY_ALPHA, RGBA = 0, 2, 3, 4, 6
CHANNELS = {GREY: 1, RGB: 3, PALETTE: 1, GREY_ALPHA: 2, RGBA: 4}
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
         (0, 1, 1, 2)]


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def packed_row(samples, depth):
    """Samples packed big-endian at `depth` bits, after a filter byte of 0."""
    if depth == 16:
        return b"\0" + b"".join(struct.pack(">H", s) for s in samples)
    if depth == 8:
        return b"\0" + bytes(samples)
    bits = "".join(format(s, f"0{depth}b") for s in samples)
    bits += "0" * (-len(bits) % 8)
    return b"\0" + bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def png(width, height, colour, depth, sample, extra=b"", interlaced=False, idat_parts=1):
    """`sample(x, y, c)` gives channel c of pixel (x, y)."""
    n = CHANNELS[colour]
    passes = ADAM7 if interlaced else [(0, 0, 1, 1)]
    raw = b""
    for x0, y0, dx, dy in passes:
        xs = range(x0, width, dx)
        if not xs:
            continue
        for y in range(y0, height, dy):
            raw += packed_row([sample(x, y, c) for x in xs for c in range(n)], depth)
    data = zlib.compress(raw, 9)
    step = -(-len(data) // idat_parts)
    idats = b"".join(chunk(b"IDAT", data[i:i + step]) for i in range(0, len(data), step))
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, int(interlaced))
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + idats + chunk(b"IEND", b"")


def level(depth):
    top = (1 << depth) - 1
    return lambda x, y, c: (x * 7 + y * 3 + c * 5) % (top + 1)


palette = chunk(b"PLTE", b"".join(bytes((i * 40 % 256, i * 90 % 256, (255 - i * 30) % 256))
                                  for i in range(16)))
transparency = chunk(b"tRNS", bytes([0, 128, 255, 64]))
SEEDS = {
    "rgb8": png(5, 4, RGB, 8, level(8)),
    "rgba8": png(5, 4, RGBA, 8, level(8)),
    "rgb16": png(3, 3, RGB, 16, level(16)),
    "rgba16": png(3, 3, RGBA, 16, level(16)),
    "grey1": png(9, 3, GREY, 1, level(1)),
    "grey2": png(7, 3, GREY, 2, level(2)),
    "grey4": png(5, 3, GREY, 4, level(4)),
    "grey8_trns": png(4, 4, GREY, 8, level(8), chunk(b"tRNS", struct.pack(">H", 7))),
    "grey16": png(3, 2, GREY, 16, level(16)),
    "grey_alpha8": png(4, 3, GREY_ALPHA, 8, level(8)),
    "grey_alpha16": png(3, 2, GREY_ALPHA, 16, level(16)),
    "palette1": png(9, 2, PALETTE, 1, level(1), palette),
    "palette4_trns": png(6, 3, PALETTE, 4, level(4), palette + transparency),
    "palette8": png(4, 4, PALETTE, 8, lambda x, y, c: (x + y) % 16, palette + transparency),
    "rgb8_trns": png(4, 3, RGB, 8, level(8), chunk(b"tRNS", struct.pack(">HHH", 0, 3, 6))),
    "interlaced": png(11, 9, RGB, 8, level(8), interlaced=True),
    "ancillary": png(6, 5, RGB, 8, level(8),
                     chunk(b"gAMA", struct.pack(">I", 45455)) + chunk(b"sRGB", b"\0") +
                     chunk(b"pHYs", struct.pack(">IIB", 2835, 2835, 1)) +
                     chunk(b"tEXt", b"Software\0scanline50"), idat_parts=3),
}

corpus = pathlib.Path(__file__).resolve().parent / "png_corpus"
corpus.mkdir(exist_ok=True)
for name, data in SEEDS.items():
    (corpus / name).write_bytes(data)
