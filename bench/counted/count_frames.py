#!/usr/bin/env python3
"""Instructions per frame of the ARM RetroArch modules, counted under
qemu-user, beside a loop that only stores the same output bytes and
Debian's own Scanline2x filter of the same architecture.

    count_frames.py BUILD/bench/counted/counted.json...

Each contestant draws the same frame 1, 2 and 3 times, each in a process of
its own under qemu with the counting plugin (insn_count.c).  Start-up is the
same in all three, so the differences are one frame's work; they must be
equal, or the count is not of the frames alone.  Prints a Markdown table a
build: each look's count against the store loop's, and the count.
"""
import argparse
import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile

FORMATS = ("rgb565", "xrgb8888")
FORMAT_NAMES = {"rgb565": "RGB565", "xrgb8888": "XRGB8888"}
DRAWER_NAMES = {"neon": "NEON drawer", "none": "baseline drawer"}


def looks(width, height):
    """Each look: its name, its settings, its source frame and the scale of
    the store loop it is set against (that of its output)."""
    frame = (width, height)
    return [(f"2x, brightness {b}", [f"brightness={b}"], frame, 2) for b in (0, 25, 50, 75, 100)] + [
        ("2x vertical", ["lines=vertical"], frame, 2),
        # A tall frame, each line one output row: the output of 2x above.
        (f"2x paired, a {width} × {2 * height} frame", ["tall_frames=paired"], (width, 2 * height),
         2),
        ("3x", ["scale=3"], frame, 3),
        ("3x vertical", ["scale=3", "lines=vertical"], frame, 3),
        ("4x", ["scale=4"], frame, 4),
        ("4x vertical", ["scale=4", "lines=vertical"], frame, 4),
    ] + [
        # The line controls: strength in eighths, dimmed rows and columns
        # other than half of a block's, and hybrid lines.
        (f"{n}x{lines}, {what}", [f"scale={n}", *vertical, setting], frame, n)
        for n in (2, 3, 4)
        for lines, vertical in (("", []), (" vertical", ["lines=vertical"]))
        for what, setting in [("brightness 62.5", "brightness=62.5"), ("hybrid", "hybrid=on")] + [
            (f"{d} of {n} {'columns' if vertical else 'rows'} dimmed", f"dimmed_rows={d}")
            for d in range(1, n) if d != n // 2]
    ]


def count(build, words, folder):
    """The instructions qemu executes for count_frames WORDS."""
    handle, log = tempfile.mkstemp(suffix=".log", dir=folder)
    os.close(handle)
    subprocess.run([*build["emulator"], "-plugin", build["plugin"], "-d", "plugin", "-D", log,
                    build["count_frames"], *words], check=True)
    with open(log, encoding="ascii") as lines:
        for line in lines:
            if line.startswith("insns "):
                return int(line.split()[1])
    sys.exit(f"no count in {log}: {' '.join(words)}")


def per_frame(build, words, folder):
    """One frame's count: that of 2 frames less 1, and of 3 less 2, alike.
    `words` are count_frames's words before the number of frames and after."""
    before, after = words
    counts = [count(build, [*before, str(frames), *after], folder) for frames in (1, 2, 3)]
    steps = {counts[1] - counts[0], counts[2] - counts[1]}
    if len(steps) != 1:
        sys.exit(f"frames of {' '.join(before + after)} counted {counts}: "
                 "not one frame's work each")
    return steps.pop()


def contestants(build, width, height):
    """Each contestant's key, and its words to count_frames around FRAMES."""
    entries = {}
    for fmt in FORMATS:
        for scale in (2, 3, 4):
            entries[("fill16", fmt, scale)] = (
                ["fill16", fmt, str(width * scale), str(height * scale)], [])
        if os.path.exists(build["scanline2x"]):
            entries[("Scanline2x", fmt)] = (
                ["filter", build["scanline2x"], "none", fmt, str(width), str(height)], [])
        for drawer in build["drawers"]:
            for name, settings, (w, h), _ in looks(width, height):
                entries[(name, fmt, drawer)] = (
                    ["filter", build["module"], drawer, fmt, str(w), str(h)], settings)
    return entries


def table(build, counts, width, height):
    drawers = build["drawers"]
    columns = [(d, f) for d in drawers for f in FORMATS]
    head = ["look"] + [f"{DRAWER_NAMES[d]}, {FORMAT_NAMES[f]}" if len(drawers) > 1
                       else FORMAT_NAMES[f] for d, f in columns]
    rows = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]

    def cell(key, fmt, scale):
        if key not in counts:
            return "–"
        fill = counts[("fill16", fmt, scale)]
        return f"{counts[key] / fill:.2f} ({counts[key] / 1000:,.0f} k)"

    for name, _, _, scale in looks(width, height):
        rows.append(f"| {name} | " + " | ".join(cell((name, f, d), f, scale) for d, f in columns)
                    + " |")
    rows.append("| Debian's Scanline2x | " + " | ".join(cell(("Scanline2x", f), f, 2)
                                                        for _, f in columns) + " |")
    for scale in (2, 3, 4):
        rows.append(f"| store loop, {scale}x output | " + " | ".join(
            cell(("fill16", f, scale), f, scale) for _, f in columns) + " |")
    return "\n".join(rows)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("builds", nargs="+", help="counted.json of each ARM build")
    parser.add_argument("--jobs", type=int, default=4, help="qemu runs at a time (4)")
    parser.add_argument("--size", default="320x240", help="the source frame, WxH (320x240)")
    args = parser.parse_args()
    try:
        width, height = (int(n) for n in args.size.split("x"))
    except ValueError:
        parser.error(f"--size {args.size}: not WxH")
    if not (8 <= width <= 4096 and 1 <= height <= 4096):
        parser.error(f"--size {args.size}: from 8x1 to 4096x4096")
    with tempfile.TemporaryDirectory() as folder:
        for path in args.builds:
            with open(path, encoding="utf-8") as description:
                build = json.load(description)
            entries = contestants(build, width, height)
            with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
                futures = {key: pool.submit(per_frame, build, words, folder)
                           for key, words in entries.items()}
                counts = {key: future.result() for key, future in futures.items()}
            print(f"{build['architecture']}: instructions per {width} × {height} frame against "
                  "the store loop's for the same output bytes (and the count):\n")
            print(table(build, counts, width, height))
            print()
            if not os.path.exists(build["scanline2x"]):
                print(f"(no Scanline2x: {build['scanline2x']} is missing)\n")
            sys.stdout.flush()


if __name__ == "__main__":
    main()
