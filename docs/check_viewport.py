#!/usr/bin/env python3
"""Says whether a screenshot of RetroArch's viewport shows even scanlines.

Usage: check_viewport.py PICTURE rows|columns SCALE

The scanlines run along rows (horizontal and paired lines) or along columns
(vertical lines); SCALE is the preset's scale (2, 3 or 4).  Across the
lines, the picture is runs of identical lines, each source line a dimmed run
followed by a full one, the dimmed run no brighter anywhere.  The lines are
even when every dimmed run is as long as every other, every full run too,
and the two share each source line as the preset does (1:1 at 2x and 4x,
1:2 at 3x).  A stretch by an uneven factor shows as runs of two lengths
(2, 3, 2, 2, 3 ...).  Black source lines, the same dimmed or not, and runs
cut by the screen's edge are left out.  The other way, pixel widths are only
reported: all multiples of one length is even.  Exit status 0 when the lines
are even, 1 when not.  Reads the picture with ffmpeg.
"""
import math
import subprocess
import sys


def read_picture(path):
    ppm = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "image2pipe", "-vcodec", "ppm", "-"],
                         check=True, capture_output=True).stdout
    magic, width, height, maxval, pixels = ppm.split(maxsplit=4)
    assert magic == b"P6" and maxval == b"255"
    return int(width), int(height), pixels


def lines_of(width, height, pixels, along):
    """The picture's rows, or its columns, as byte strings of their samples."""
    stride = width * 3
    if along == "rows":
        return [pixels[y * stride:(y + 1) * stride] for y in range(height)]
    return [b"".join(pixels[x * 3 + c::stride] for c in range(3)) for x in range(width)]


def runs(lines):
    """[length, line] of each run of identical lines."""
    found = []
    for line in lines:
        if found and line == found[-1][1]:
            found[-1][0] += 1
        else:
            found.append([1, line])
    return found


def dimmed_of(dim, full):
    return dim != full and all(d <= f for d, f in zip(dim, full))


def source_lines(found):
    """(dimmed length, full length) of each whole source line, or the run
    where the pattern breaks."""
    pairs, i = [], 0
    while i < len(found) - 1:
        if not any(found[i][1]):
            i += 1
        elif dimmed_of(found[i][1], found[i + 1][1]):
            if i > 0 and i + 1 < len(found) - 1:
                pairs.append((found[i][0], found[i + 1][0]))
            i += 2
        elif i == 0:
            i += 1
        else:
            return pairs, sum(n for n, _ in found[:i])
    return pairs, None


def describe(lengths):
    counts = {}
    for n in lengths:
        counts[n] = counts.get(n, 0) + 1
    return ", ".join(f"{n} x{counts[n]}" for n in sorted(counts)) or "none"


def main():
    path, along, scale = sys.argv[1], sys.argv[2], int(sys.argv[3])
    across = "columns" if along == "rows" else "rows"
    width, height, pixels = read_picture(path)
    pairs, broken = source_lines(runs(lines_of(width, height, pixels, along)))
    dimmed, full = [d for d, _ in pairs], [f for _, f in pairs]
    share = all(d * (scale - scale // 2) == f * (scale // 2) for d, f in pairs)
    ok = broken is None and len(set(dimmed)) == 1 and len(set(full)) == 1 and share
    other = [n for n, _ in runs(lines_of(width, height, pixels, across))[1:-1]]
    unit = math.gcd(*other) if other else 0
    print(f"{path}: {width} x {height}; across the {along}: {len(pairs)} source lines,"
          f" dimmed runs of {describe(dimmed)}, full runs of {describe(full)}"
          + (f", no dimmed/full pair at {broken}" if broken is not None else "")
          + ("" if share else f", not the {scale // 2}:{scale - scale // 2} share of {scale}x")
          + f"; across the {across}: pixels all multiples of {unit}")
    print(f"  lines {'even' if ok else 'UNEVEN'}")
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
