#!/usr/bin/env python3
"""The preview tool's whole run on photo-like pictures (and flat art) beside
the nearest 2x enlargement of ffmpeg and ImageMagick, which users have to
hand: each program reads the PNG picture, doubles it and writes a PNG.

Every round runs each contestant once on each picture, in a new order each
round, so that the shared machine's swings fall on all of them alike; the
report gives the median wall time of each and the ratios of those medians
to the tool's, measured in the one run.  No time is asserted anywhere.

  preview_bench.py TOOL [--rounds N] [--baseline TOOL2] [--keep DIR]

--baseline adds another build of the tool (an earlier commit's, say), with
its file sizes beside the tool's.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# Photo-like: smooth shading and fine detail with a light grain, as a
# camera's picture has; flat art: large areas of one colour and sharp edges.
PICTURES = [
    ("photo", 320, 240),
    ("photo", 1920, 1080),
    ("photo", 3840, 2160),
    ("flat", 1920, 1080),
]
SOURCES = {
    "photo": "mandelbrot=s={w}x{h}:end_pts=1,format=rgb24,noise=alls=6:allf=u",
    "flat": "testsrc2=s={w}x{h},format=rgb24",
}
# Debian's ImageMagick, by its own path: not whatever `convert` comes first.
IMAGEMAGICK = "/usr/bin/convert"


def make_picture(kind, width, height, path):
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                    SOURCES[kind].format(w=width, h=height), "-frames:v", "1", path],
                   check=True)


def contestants(tool, baseline):
    entries = [
        ("tool", lambda i, o: [tool, i, "-o", o]),
        ("tool 1 thread", lambda i, o: [tool, "--threads", "1", i, "-o", o]),
        ("ffmpeg", lambda i, o: ["ffmpeg", "-v", "error", "-y", "-i", i, "-vf",
                                 "scale=iw*2:ih*2:flags=neighbor", o]),
        ("ImageMagick", lambda i, o: [IMAGEMAGICK, i, "-sample", "200%", o]),
    ]
    if baseline:
        entries.append(("baseline", lambda i, o: [baseline, i, "-o", o]))
    return entries


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("tool")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--baseline")
    parser.add_argument("--keep", help="make the pictures in DIR and leave them there")
    args = parser.parse_args()
    for program in ("ffmpeg", IMAGEMAGICK):
        if not shutil.which(program):
            sys.exit(f"preview_bench.py: {program} is not installed")

    work = args.keep or tempfile.mkdtemp(prefix="preview-bench-")
    os.makedirs(work, exist_ok=True)
    entries = contestants(os.path.abspath(args.tool), args.baseline)
    pictures = []
    for kind, width, height in PICTURES:
        path = os.path.join(work, f"{kind}-{width}x{height}.png")
        make_picture(kind, width, height, path)
        pictures.append((f"{kind} {width} x {height}", path))

    times = {(p, e): [] for p, _ in pictures for e, _ in entries}
    sizes = {}
    for round_number in range(args.rounds):
        shift = round_number % len(entries)
        order = entries[shift:] + entries[:shift]
        for name, path in pictures:
            for entry, command in order:
                out = os.path.join(work, "out.png")
                start = time.perf_counter()
                subprocess.run(command(path, out), check=True)
                times[(name, entry)].append(time.perf_counter() - start)
                sizes[(name, entry)] = os.path.getsize(out)
                os.remove(out)
        print(f"round {round_number + 1} of {args.rounds} done", file=sys.stderr)

    print(f"{len(os.sched_getaffinity(0))} CPUs offered; medians of {args.rounds} rounds; "
          "time / tool's time, and the file's size")
    names = [e for e, _ in entries]
    print("| picture | tool (s) | " + " | ".join(f"{n} / tool" for n in names[1:]) +
          " | tool's file | " + " | ".join(f"{n}'s file / tool's" for n in names[1:]) + " |")
    print("|---" * (2 * len(names) + 1) + "|")
    for name, _ in pictures:
        medians = {e: statistics.median(times[(name, e)]) for e in names}
        tool_time, tool_size = medians["tool"], sizes[(name, "tool")]
        cells = [name, f"{tool_time:.3f}"]
        cells += [f"{medians[e] / tool_time:.2f}" for e in names[1:]]
        cells += [f"{tool_size}"]
        cells += [f"{sizes[(name, e)] / tool_size:.3f}" for e in names[1:]]
        print("| " + " | ".join(cells) + " |")
    if not args.keep:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
