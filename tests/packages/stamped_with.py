#!/usr/bin/env python3
"""Checks that every entry of every package given carries the time given, in
seconds since 1970 (zip files hold it as a UTC local time, in 2 seconds).

    stamped_with.py SECONDS PACKAGE...
"""
import calendar
import pathlib
import sys

from check_package import read_deb, read_tar, read_zip


def seconds(entry):
    if isinstance(entry.time, tuple):
        return calendar.timegm(entry.time + (0, 0, 0))
    return entry.time


def main():
    want = int(sys.argv[1])
    problems = 0
    for package in map(pathlib.Path, sys.argv[2:]):
        reader = {".deb": read_deb, ".zip": read_zip}.get(package.suffix, read_tar)
        times = sorted({seconds(entry) for entry in reader(package)})
        # A zip entry's time is rounded down to even seconds.
        if times != [want] and not (package.suffix == ".zip" and times == [want & ~1]):
            print(f"{package}: entries stamped {times}, not {want}")
            problems += 1
    if problems or len(sys.argv) < 3:
        return 1
    print(f"every entry of {len(sys.argv) - 2} packages stamped {want}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
