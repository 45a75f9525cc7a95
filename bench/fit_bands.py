#!/usr/bin/env python3
"""Fits the RetroArch filter's thread rule (retroarch/bands.h) to the band sweep.

Reads several runs of the sweep, each the JSON output of
    blit_bench --benchmark_filter='^Bands/' --benchmark_format=json
pools them (for every frame size, format, band count and kind of store, the
median over the runs of its time against that run's fastest), and prints:
the rule as built against the pooled sweep (where every run's build picked
alike), the constants of the rule's shape that fit the sweep best, each as
the range of values that pick the same, and the table for docs/speed.md.
The band counts and stores do not depend on the rule, so runs of different
builds pool.

The rule's shape, as bands.h draws it: one band below MIN_SPLIT bytes of
output, then a band per MIN_BAND bytes, at most min(threads offered,
MAX_BANDS); a frame on one band streams from STREAM_BYTES
(filter/streaming.h), one in bands from SPLIT_STREAM bytes.  The best fit
is the one whose worst size is least slower than the fastest count there,
then whose mean is lowest.
"""

import argparse
import itertools
import json
import statistics

STREAM_BYTES = 1280 * 720 * 16  # kStreamBytes in filter/streaming.h
KIB = 1024
MIB = 1024 * 1024


def pooled(paths):
    """{(width, height, format, threads): {"rule", "ratios", "module/probe", ...}}"""
    entries = {}
    for path in paths:
        with open(path) as f:
            for b in json.load(f)["benchmarks"]:
                _, size, fmt = b["name"].split("/")[:3]
                width, height = map(int, size.split("x"))
                key = (width, height, fmt, int(b["threads"]))
                entries.setdefault(key, []).append(b)
    pool = {}
    for key, runs in entries.items():
        names = [k for k in runs[0] if k[:1] in "cs" and k[1:].isdigit()]
        ratios = {k: statistics.median(r[k] for r in runs) for k in names}
        fastest = min(ratios.values())
        pool[key] = {
            "runs": len(runs),
            "rule": the_rule(runs),
            "ratios": {k: v / fastest for k, v in ratios.items()},
            "one_us": statistics.median(r["c1"] * r["best_us"] for r in runs),
            "spread": {k: (min(r[k] for r in runs), max(r[k] for r in runs)) for k in names},
            "module/probe": statistics.median(r["module/probe"] for r in runs),
            "rule/one": statistics.median(r["rule/one"] for r in runs),
        }
    return pool


def the_rule(runs):
    """The count and kind of store the built rule picked, or None where the
    runs are of different builds whose rules picked differently."""
    picks = {("s" if r["rule_streams"] else "c") + str(int(r["rule_bands"])) for r in runs}
    return picks.pop() if len(picks) == 1 else None


def output_bytes(key):
    width, height, fmt, _ = key
    return 4 * width * height * (2 if fmt == "565" else 4)


def rule(params, threads, out):
    min_split, min_band, max_bands, split_stream = params
    bands = 1 if out < min_split else max(1, min(out // min_band, threads, max_bands))
    streams = out >= (STREAM_BYTES if bands == 1 else split_stream)
    return ("s" if streams else "c") + str(bands)


def score(pool, pick):
    """The worst and the mean of the picks' times against the fastest."""
    ratios = [entry["ratios"][pick(key, entry)] for key, entry in pool.items()]
    return max(ratios), statistics.mean(ratios)


GRID = (
    range(MIB, 8 * MIB + 1, MIB // 2),  # MIN_SPLIT
    range(256 * KIB, 2 * MIB + 1, 64 * KIB),  # MIN_BAND
    range(8, 17),  # MAX_BANDS
    range(16 * MIB, 128 * MIB + 1, 4 * MIB),  # SPLIT_STREAM
)


def picker(params):
    """The rule with `params` as a pick(key, entry), as score and table take it."""
    return lambda key, e: rule(params, key[3], output_bytes(key))


def fit(pool):
    return min(itertools.product(*GRID), key=lambda p: score(pool, picker(p)))


def plateaus(pool, params):
    """For each constant, the range of its grid values that pick the same
    band counts and stores as `params` at every measured size."""
    picks = lambda p: [picker(p)(k, e) for k, e in sorted(pool.items())]
    same = picks(params)
    ranges = []
    for i, values in enumerate(GRID):
        kept = [v for v in values if picks(params[:i] + (v,) + params[i + 1:]) == same]
        ranges.append((min(kept), max(kept)))
    return ranges


def table(pool, pick):
    print("| threads | frame | format | output MB | 1 band, µs | fastest | 1 band / fastest | rule "
          "| rule / fastest | within 1.05 of the fastest | module / sweep | rule / 1 band |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|")
    order = lambda k: (k[3], k[0] * k[1], k[2] != "565")
    for key in sorted(pool, key=order):
        e = pool[key]
        r = e["ratios"]
        fastest = min(r, key=r.get)
        chosen = pick(key, e)
        near = sorted((k for k in r if r[k] <= 1.05), key=lambda k: (k[0], int(k[1:])))
        near_text = "; ".join(
            f"{'cached' if kind == 'c' else 'streamed'} "
            + ", ".join(k[1:] for k in near if k[0] == kind)
            for kind in "cs"
            if any(k[0] == kind for k in near))
        spell = lambda k: f"{k[1:]} {'cached' if k[0] == 'c' else 'streamed'}"
        lo, hi = e["spread"][chosen]
        print(f"| {key[3]} | {key[0]} × {key[1]} | {'RGB565' if key[2] == '565' else 'XRGB8888'} "
              f"| {output_bytes(key) / 1e6:.1f} | {e['one_us']:.0f} | {spell(fastest)} "
              f"| {r['c1']:.2f} | {spell(chosen)} | {r[chosen]:.2f} ({lo:.2f}–{hi:.2f}) "
              f"| {near_text} | {e['module/probe']:.2f} | {e['rule/one']:.2f} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("runs", nargs="+", help="JSON output of the Bands/ sweep, one per run")
    args = parser.parse_args()
    pool = pooled(args.runs)
    runs = min(e["runs"] for e in pool.values())
    threads = {key[3] for key in pool}
    print(f"{len(pool)} frames, {runs} runs or more each, {sorted(threads)} threads offered\n")

    if all(e["rule"] for e in pool.values()):
        built = lambda key, e: e["rule"]
        worst, mean = score(pool, built)
        print(f"The rule as built: worst {worst:.3f}, mean {mean:.3f} of the fastest\n")
        table(pool, built)
    else:
        print("The runs are of rules that picked differently: the rule as built is left out.")

    params = fit(pool)
    fitted = picker(params)
    worst, mean = score(pool, fitted)
    print(f"\nBest fit: worst {worst:.3f}, mean {mean:.3f} of the fastest, with any of")
    names = ("kMinSplitBytes", "kMinBandBytes", "kMaxBands", "kSplitStreamBytes")
    units = ((MIB, " MiB"), (KIB, " KiB"), (1, ""), (MIB, " MiB"))
    for name, (unit, text), (lo, hi) in zip(names, units, plateaus(pool, params)):
        print(f"  {name} {lo / unit:g} to {hi / unit:g}{text}")
    print()
    table(pool, fitted)


if __name__ == "__main__":
    main()
