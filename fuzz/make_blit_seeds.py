#!/usr/bin/env python3
"""Writes the fuzzer's seeds into fuzz/blit_corpus (input layout: blit_fuzzer.cpp)."""
import pathlib
import struct

SMALL, WIDE, LARGE = 0, ord("W"), ord("L")
SRC_W_PLUS, SRC_MINUS_W, SRC_RAW = 0, 1, 2
DST_4W_PLUS, DST_OVERLAP = 0, 1


def seed(shape, src_start, dst_start, width, height, src_kind, d, dst_kind, e,
         set_format, flag, start, pixels):
    header = struct.pack("<BBIIBhBHBIH", shape, src_start | dst_start << 4, width, height,
                         src_kind, d, dst_kind, e & 0xFFFF, set_format, flag, start)
    return header + struct.pack(f"<{len(pixels)}H", *pixels)


ramp = [(i * 0x1235 + 7) & 0xFFFF for i in range(40)]
SEEDS = {
    # Aligned, exact pitches, 5-6-5.
    "exact_565": seed(SMALL, 0, 0, 16, 3, SRC_W_PLUS, 0, DST_4W_PLUS, 0, 1, 0, 0x1111, ramp),
    # One past a step of eight, odd destination pitch, bottom-up, 5-5-5.
    "bottom_up_555": seed(SMALL, 1, 3, 9, 5, SRC_MINUS_W, 3, DST_4W_PLUS, 5, 1, 0x100FF, 0x2222,
                          ramp),
    # Rows overlapping by 10 bytes, every line the same, no SetFormat yet.
    "overlap_unset": seed(SMALL, 7, 1, 24, 4, SRC_RAW, 0, DST_4W_PLUS, -10, 0, 0, 0x3333, ramp),
    # Narrower than one step; pitch 3 bytes, so rows 2 bytes apart.
    "narrow_tiny_pitch": seed(SMALL, 2, 5, 7, 6, SRC_W_PLUS, 1, DST_OVERLAP, 3, 1, 2, 0x4444, ramp),
    # Nothing to draw: no lines, with high bits set in both sizes.
    "empty": seed(SMALL, 3, 7, 0x5A5A0011, 0x12340000, SRC_MINUS_W, 0, DST_4W_PLUS, 0, 1, 1,
                  0x5555, ramp),
    # The widest lines, with high bits set in the width.
    "widest": seed(WIDE, 4, 6, 0xFFFFFFFF, 3, SRC_W_PLUS, 5, DST_4W_PLUS, 3, 1, 0xFF, 0x6666,
                   ramp[:5]),
    # The widest lines, 1000 bytes apart.
    "widest_overlap": seed(WIDE, 6, 1, 0xFFFF, 4, SRC_RAW, -3, DST_OVERLAP, 1000, 1, 0, 0x8888,
                           ramp[:3]),
    # 2048 x 1152 pixels from a pattern of four: as large as a frame must be
    # for the blit to stream its stores past the caches.
    "large": seed(LARGE, 0, 2, 2048, 1152, SRC_W_PLUS, 0, DST_4W_PLUS, 0, 1, 0, 0x7777,
                  ramp[:4]),
}

corpus = pathlib.Path(__file__).resolve().parent / "blit_corpus"
corpus.mkdir(exist_ok=True)
for name, data in SEEDS.items():
    (corpus / name).write_bytes(data)
