#!/usr/bin/env python3
"""Instructions and modeled cycles per frame of the ARM RetroArch modules,
counted under qemu-user, beside a loop that only stores the same output
bytes and Debian's own Scanline2x filter of the same architecture.

    count_frames.py BUILD/bench/counted/counted.json...

Each contestant draws the same frame 1, 2 and 3 times, each in a process of
its own under qemu with the counting plugin (insn_count.c), which also
counts each translated block's runs.  Start-up is the same in all three, so
the differences are one frame's work; they must be equal, block by block,
or the count is not of the frames alone.  Prints Markdown tables a build:
each look's instructions against the store loop's, and the count; then,
for each drawer and format, its instructions and its cycles on each CPU
model (block_cycles.py) against the store loop's cycles on that model, and
the resource bound, every latency hidden, against the same.
"""
import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile

import block_cycles

FORMATS = ("rgb565", "xrgb8888")
FORMAT_NAMES = {"rgb565": "RGB565", "xrgb8888": "XRGB8888"}
DRAWER_NAMES = {"neon": "NEON drawer", "none": "baseline drawer"}


def looks(width, height, chosen=None):
    """Each look: its name, its settings, its source frame and the scale of
    the store loop it is set against (that of its output); only those whose
    name `chosen` (a compiled pattern) finds, if given."""
    return [look for look in every_look(width, height) if chosen is None or chosen.search(look[0])]


def every_look(width, height):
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


def per_frame(build, words, folder):
    """One frame's count and the runs of each block in it: those of 2 frames
    less 1, and of 3 less 2, alike.  `words` are count_frames's words before
    the number of frames and after."""
    before, after = words
    counts = [block_cycles.count_blocks(build["emulator"], build["plugin"],
                                        [build["count_frames"], *before, str(frames), *after],
                                        folder) for frames in (1, 2, 3)]
    totals = [total for _, total in counts]
    runs = [runs for runs, _ in counts]
    steps = [{block: later.get(block, 0) - earlier.get(block, 0)
              for block in later.keys() | earlier.keys()} for earlier, later in zip(runs, runs[1:])]
    if totals[1] - totals[0] != totals[2] - totals[1] or steps[0] != steps[1]:
        sys.exit(f"frames of {' '.join(before + after)} counted {totals}: "
                 "not one frame's work each")
    return totals[1] - totals[0], {block: n for block, n in steps[0].items() if n}


def contestants(build, width, height, chosen):
    """Each contestant's key, and its words to count_frames around FRAMES."""
    entries = {}
    for fmt in FORMATS:
        for scale in (2, 3, 4):
            for fill in ("fill16", "fill16-unrolled"):
                entries[(fill, fmt, scale)] = (
                    [fill, fmt, str(width * scale), str(height * scale)], [])
        if os.path.exists(build["scanline2x"]):
            entries[("Scanline2x", fmt)] = (
                ["filter", build["scanline2x"], "none", fmt, str(width), str(height)], [])
        for drawer in build["drawers"]:
            for name, settings, (w, h), _ in looks(width, height, chosen):
                entries[(name, fmt, drawer)] = (
                    ["filter", build["module"], drawer, fmt, str(w), str(h)], settings)
    return entries


def table(build, counts, width, height, chosen):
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

    for name, _, _, scale in looks(width, height, chosen):
        rows.append(f"| {name} | " + " | ".join(cell((name, f, d), f, scale) for d, f in columns)
                    + " |")
    rows.append("| Debian's Scanline2x | " + " | ".join(cell(("Scanline2x", f), f, 2)
                                                        for _, f in columns) + " |")
    for scale in (2, 3, 4):
        rows.append(f"| store loop, {scale}x output | " + " | ".join(
            cell(("fill16", f, scale), f, scale) for _, f in columns) + " |")
    return "\n".join(rows)


def cycles_table(counts, cycles, references, models, drawer, fmt, width, height, chosen):
    """One drawer's looks in one format: instructions against the store
    loop's, then on each model the modeled cycles and, in brackets, the
    resource bound, each against the unrolled store loop's modeled cycles for
    the same output bytes (`references`, by model, format and scale)."""
    head = ["look", "instructions"] + models
    rows = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    entries = [(name, (name, fmt, drawer), scale)
               for name, _, _, scale in looks(width, height, chosen)]
    if ("Scanline2x", fmt) in counts:
        entries.append(("Debian's Scanline2x", ("Scanline2x", fmt), 2))
    for name, key, scale in entries:
        cells = [f"{counts[key] / counts[('fill16', fmt, scale)]:.2f}"]
        for model in models:
            frame, bound = cycles[model][key]
            store = references[model][(fmt, scale)]
            cells.append(f"{frame / store:.2f} ({bound / store:.2f})")
        rows.append(f"| {name} | " + " | ".join(cells) + " |")
    return "\n".join(rows)


def per_store(cycles, width, height):
    """The range of a store loop's modeled cycles for each 16 bytes it
    stores, from its cycles by format and scale."""
    each = [cycles[(f, scale)] / (width * scale * height * scale * (2 if f == "rgb565" else 4) / 16)
            for f in FORMATS for scale in (2, 3, 4)]
    return f"{min(each):.2f}–{max(each):.2f}"


def store_loops(build, cycles, models, a64_loops):
    """Each model's store limit for this build: the modeled cycles of the
    unrolled store loop, by format and scale, in the instruction set the
    model runs the build's code in: the build's own, or the arm64 build's
    (`a64_loops`, by model) where the model runs armhf code as A64, since
    the AArch32 loop stores with writeback, which the A53 and A55 models
    take 4 cycles over.  Also each model's note on which it is."""
    references, notes = {}, {}
    for model in models:
        own = {(f, scale): cycles[model][("fill16-unrolled", f, scale)][0]
               for f in FORMATS for scale in (2, 3, 4)}
        if build["architecture"] == "arm64" or not block_cycles.runs_as_a64("armhf", model):
            references[model], notes[model] = own, "its own"
        elif model in a64_loops:
            references[model], notes[model] = a64_loops[model], "arm64's"
        else:
            references[model], notes[model] = own, "its own (no arm64 build given)"
    return references, notes


def modeled(build, frame_runs, jobs):
    """Each contestant's modeled (cycles, bound) a frame on each model, by
    model, and the models, and the AArch32 instructions left untranslated
    with their share of the frames' instructions."""
    blocks = sorted({block for runs in frame_runs.values() for block in runs})
    by_block, unknown = block_cycles.block_models(build["architecture"], blocks, jobs)
    models = [name for name, _, _ in block_cycles.available_models()]
    cycles = {model: {key: block_cycles.weigh(runs, by_block[model])
                      for key, runs in frame_runs.items()} for model in models}
    executed = sum(n * len(b.insns) for runs in frame_runs.values() for b, n in runs.items())
    shares = {mnemonic: sum(runs.get(b, 0) for runs in frame_runs.values() for b in blocks_in)
              / executed for mnemonic, blocks_in in unknown.items()}
    return cycles, models, shares


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("builds", nargs="+", help="counted.json of each ARM build")
    parser.add_argument("--jobs", type=int, default=4, help="qemu runs at a time (4)")
    parser.add_argument("--size", default="320x240", help="the source frame, WxH (320x240)")
    parser.add_argument("--no-cycles", action="store_true",
                        help="count instructions only, without modeling cycles")
    parser.add_argument("--looks", metavar="PATTERN", type=re.compile,
                        help="only the looks whose name this regular expression finds")
    args = parser.parse_args()
    try:
        width, height = (int(n) for n in args.size.split("x"))
    except ValueError:
        parser.error(f"--size {args.size}: not WxH")
    if not (8 <= width <= 4096 and 1 <= height <= 4096):
        parser.error(f"--size {args.size}: from 8x1 to 4096x4096")
    builds = []
    for path in args.builds:
        with open(path, encoding="utf-8") as description:
            builds.append(json.load(description))
    # arm64 first: its store loop is the limit of armhf's code run as A64.
    builds.sort(key=lambda build: build["architecture"] != "arm64")
    a64_loops = {}
    with tempfile.TemporaryDirectory() as folder:
        for build in builds:
            entries = contestants(build, width, height, args.looks)
            with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
                futures = {key: pool.submit(per_frame, build, words, folder)
                           for key, words in entries.items()}
                results = {key: future.result() for key, future in futures.items()}
            counts = {key: instructions for key, (instructions, _) in results.items()}
            print(f"{build['architecture']}: instructions per {width} × {height} frame against "
                  "the store loop's for the same output bytes (and the count):\n")
            print(table(build, counts, width, height, args.looks))
            print()
            if not os.path.exists(build["scanline2x"]):
                print(f"(no Scanline2x: {build['scanline2x']} is missing)\n")
            sys.stdout.flush()
            if args.no_cycles:
                continue
            cycles, models, shares = modeled(
                build, {key: runs for key, (_, runs) in results.items()}, args.jobs)
            references, notes = store_loops(build, cycles, models, a64_loops)
            if build["architecture"] == "arm64":
                a64_loops = references
            for drawer in build["drawers"]:
                for fmt in FORMATS:
                    print(f"{build['architecture']}, {DRAWER_NAMES[drawer]}, {FORMAT_NAMES[fmt]}: "
                          f"per {width} × {height} frame, instructions against the store loop's "
                          "and modeled cycles (resource bound) against the unrolled store "
                          "loop's, for the same output bytes:\n")
                    print(cycles_table(counts, cycles, references, models, drawer, fmt, width,
                                       height, args.looks))
                    print()
            print("The unrolled store loop's modeled cycles a 16-byte store: " + "; ".join(
                f"{model} {per_store(references[model], width, height)} ({notes[model]})"
                for model in models) + ".")
            for model in block_cycles.missing_models():
                print(f"(no model {model})")
            for mnemonic, share in sorted(shares.items(), key=lambda item: -item[1]):
                print(f"(not modeled as itself: {mnemonic}, {100 * share:.3f} % of the "
                      "instructions)")
            print()
            sys.stdout.flush()


if __name__ == "__main__":
    main()
