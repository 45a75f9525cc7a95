#!/usr/bin/env python3
"""Writes the fuzzer's seeds into fuzz/blit_corpus (input layout: blit_fuzzer.cpp)."""
import pathlib
import struct

SMALL, WIDE, LARGE = 0, ord("W"), ord("L")
SRC_W_PLUS, SRC_MINUS_W, SRC_RAW = 0, 1, 2
DST_ROW_PLUS, DST_OVERLAP = 0, 1
# The frames, and the bytes of their pixels.
BLIT_LOADED, BLIT_SET, COPY16, HALF16, DIM16, COPY32, HALF32, DIM32 = range(8)
PIXEL_BYTES = {BLIT_LOADED: 2, BLIT_SET: 2, COPY16: 2, HALF16: 2, DIM16: 2,
               COPY32: 4, HALF32: 4, DIM32: 4}


def seed(shape, src_start, dst_start, width, height, src_kind, d, dst_kind, e,
         frame, flag_or_half, start, quarter, pixels):
    header = struct.pack("<BBIIBhBHBIHI", shape, src_start | dst_start << 4, width, height,
                         src_kind, d, dst_kind, e & 0xFFFF, frame, flag_or_half, start, quarter)
    code = "H" if PIXEL_BYTES[frame] == 2 else "I"
    return header + struct.pack(f"<{len(pixels)}{code}", *pixels)


ramp = [(i * 0x1235 + 7) & 0xFFFF for i in range(40)]
ramp32 = [(i * 0x12345679 + 7) & 0xFFFFFFFF for i in range(20)]
SEEDS = {
    # Aligned, exact pitches, 5-6-5.
    "exact_565": seed(SMALL, 0, 0, 16, 3, SRC_W_PLUS, 0, DST_ROW_PLUS, 0, BLIT_SET, 0, 0x1111,
                      0, ramp),
    # One past a step of eight, odd destination pitch, bottom-up, 5-5-5.
    "bottom_up_555": seed(SMALL, 1, 3, 9, 5, SRC_MINUS_W, 3, DST_ROW_PLUS, 5, BLIT_SET, 0x100FF,
                          0x2222, 0, ramp),
    # Rows overlapping by 10 bytes, every line the same, no SetFormat yet.
    "overlap_unset": seed(SMALL, 7, 1, 24, 4, SRC_RAW, 0, DST_ROW_PLUS, -10, BLIT_LOADED, 0,
                          0x3333, 0, ramp),
    # Narrower than one step; pitch 3 bytes, so rows 2 bytes apart.
    "narrow_tiny_pitch": seed(SMALL, 2, 5, 7, 6, SRC_W_PLUS, 1, DST_OVERLAP, 3, BLIT_SET, 2,
                              0x4444, 0, ramp),
    # Nothing to draw: no lines, with high bits set in both sizes.
    "empty": seed(SMALL, 3, 7, 0x5A5A0011, 0x12340000, SRC_MINUS_W, 0, DST_ROW_PLUS, 0, BLIT_SET,
                  1, 0x5555, 0, ramp),
    # The widest lines, with high bits set in the width.
    "widest": seed(WIDE, 4, 6, 0xFFFFFFFF, 3, SRC_W_PLUS, 5, DST_ROW_PLUS, 3, BLIT_SET, 0xFF,
                   0x6666, 0, ramp[:5]),
    # The widest lines, 1000 bytes apart.
    "widest_overlap": seed(WIDE, 6, 1, 0xFFFF, 4, SRC_RAW, -3, DST_OVERLAP, 1000, BLIT_SET, 0,
                           0x8888, 0, ramp[:3]),
    # 2048 x 1152 pixels from a pattern of four: large enough for the blit to
    # stream its stores past the caches.
    "large": seed(LARGE, 0, 2, 2048, 1152, SRC_W_PLUS, 0, DST_ROW_PLUS, 0, BLIT_SET, 0, 0x7777,
                  0, ramp[:4]),
    # The RetroArch filter's rules: 5-6-5 at 75 and 25 per cent, 8-8-8 at
    # 50, 75 and 25 per cent and black, and full brightness.
    "dim16_75": seed(SMALL, 1, 3, 17, 5, SRC_W_PLUS, 3, DST_ROW_PLUS, 6, DIM16, 0x7BEF, 0x1212,
                     0x39E7, ramp),
    "dim16_25_bottom_up": seed(SMALL, 0, 5, 33, 3, SRC_MINUS_W, 0, DST_ROW_PLUS, 2, DIM16, 0,
                               0x2323, 0x39E7, ramp),
    "half16_overlap": seed(SMALL, 6, 2, 24, 4, SRC_W_PLUS, 0, DST_ROW_PLUS, -14, HALF16, 0x7BEF,
                           0x3434, 0, ramp),
    # Output rows one pixel past a 16-byte boundary, as the streaming rows
    # split a pixel's two copies there.
    "copy16_odd_start": seed(SMALL, 0, 1, 40, 3, SRC_W_PLUS, 1, DST_ROW_PLUS, 2, COPY16, 0,
                             0x4545, 0, ramp),
    "half32_50": seed(SMALL, 2, 4, 13, 4, SRC_W_PLUS, 2, DST_ROW_PLUS, 8, HALF32, 0x7F7F7F7F,
                      0x5656, 0, ramp32),
    "dim32_75_bottom_up": seed(SMALL, 4, 2, 9, 6, SRC_MINUS_W, 1, DST_ROW_PLUS, 4, DIM32,
                               0x7F7F7F7F, 0x6767, 0x3F3F3F3F, ramp32),
    "dim32_25_overlap": seed(SMALL, 0, 6, 21, 3, SRC_W_PLUS, 0, DST_OVERLAP, 100, DIM32, 0,
                             0x7878, 0x3F3F3F3F, ramp32),
    "black32_same_lines": seed(SMALL, 6, 0, 7, 5, SRC_RAW, 0, DST_ROW_PLUS, 0, HALF32, 0, 0x8989,
                               0, ramp32),
    "copy32": seed(SMALL, 0, 0, 8, 2, SRC_W_PLUS, 0, DST_ROW_PLUS, 0, COPY32, 0, 0x9A9A, 0,
                   ramp32),
}

corpus = pathlib.Path(__file__).resolve().parent / "blit_corpus"
corpus.mkdir(exist_ok=True)
for name, data in SEEDS.items():
    (corpus / name).write_bytes(data)
