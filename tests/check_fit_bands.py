#!/usr/bin/env python3
"""That bench/fit_bands.py finds a rule the sweep fits exactly when there is one.

Writes three runs of a band sweep in the benchmark's JSON, in which one band
count and kind of store is fastest at every frame size: those a known rule
picks, every other count slower the further it is from it.  The fitter must
read the rule as built as exact, fit a rule with the fastest count at every
size, and give ranges for its constants that hold the known rule's.
"""

import json
import re
import subprocess
import sys
import tempfile
from pathlib import Path

SIZES = ((256, 224), (320, 240), (640, 480), (1280, 720), (1920, 1080), (2048, 1152),
         (2560, 1440), (3840, 2160))
MIB, KIB = 1 << 20, 1 << 10
KNOWN = {"kMinSplitBytes": 3 * MIB, "kMinBandBytes": 1 * MIB, "kMaxBands": 12,
         "kSplitStreamBytes": 40 * MIB}
THREADS = 15


def known_pick(out):
    bands = 1
    if out >= KNOWN["kMinSplitBytes"]:
        bands = max(1, min(out // KNOWN["kMinBandBytes"], THREADS, KNOWN["kMaxBands"]))
    streams = out >= (1280 * 720 * 16 if bands == 1 else KNOWN["kSplitStreamBytes"])
    return bands, streams


def sweep(noise):
    runs = []
    for width, height in SIZES:
        for fmt, pixel in (("565", 2), ("8888", 4)):
            bands, streams = known_pick(4 * width * height * pixel)
            entry = {"name": f"Bands/{width}x{height}/{fmt}/iterations:25",
                     "threads": THREADS, "best_us": 100.0, "rule_bands": bands,
                     "rule_streams": int(streams), "module/probe": 1.0, "rule/one": 0.5}
            for n in range(1, 17):
                for kind in "cs":
                    slower = 0.05 * abs(n - bands) + (0.2 if (kind == "s") != streams else 0)
                    entry[f"{kind}{n}"] = 1.0 + slower * noise
            runs.append(entry)
    return {"benchmarks": runs}


def main():
    fitter = Path(sys.argv[1])
    with tempfile.TemporaryDirectory() as work:
        paths = []
        for i, noise in enumerate((1.0, 0.8, 1.3)):
            path = Path(work) / f"run{i}.json"
            path.write_text(json.dumps(sweep(noise)))
            paths.append(str(path))
        report = subprocess.run([sys.executable, str(fitter), *paths], check=True,
                                capture_output=True, text=True).stdout
    failures = []
    if "The rule as built: worst 1.000, mean 1.000" not in report:
        failures.append("the rule as built is not read as the fastest everywhere")
    if "Best fit: worst 1.000, mean 1.000" not in report:
        failures.append("the fit is not the fastest everywhere")
    for name, value in KNOWN.items():
        match = re.search(rf"{name} ([0-9.]+) to ([0-9.]+)(?: (MiB|KiB))?", report)
        unit = {"MiB": MIB, "KiB": KIB, None: 1}[match.group(3)] if match else 1
        if not match or not float(match.group(1)) * unit <= value <= float(match.group(2)) * unit:
            failures.append(f"{name}: the fitted range does not hold {value}")
    for failure in failures:
        print(failure)
    if failures:
        print(report)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
