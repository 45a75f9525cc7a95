#!/usr/bin/env python3
"""Checks that Debian packages of one name for several architectures, each
Multi-Arch: same, can be installed side by side: every file they share a path
for (all but those under their own /usr/lib/<triplet>/) has the same bytes in
each, as dpkg requires.

    multiarch_same.py PACKAGE.deb...
"""
import sys

from check_package import deb_field, read_deb


def main():
    debs = sys.argv[1:]
    problems = []
    for field in ("Package", "Version", "Multi-Arch"):
        values = {deb_field(deb, field) for deb in debs}
        if len(values) != 1:
            problems.append(f"{field} differs between the packages: {sorted(values)}")
    if deb_field(debs[0], "Multi-Arch") != "same":
        problems.append(f"Multi-Arch is {deb_field(debs[0], 'Multi-Arch')!r}, not 'same'")

    shared = {}  # path -> {deb: data}
    for deb in debs:
        for entry in read_deb(deb):
            if entry.data is not None:
                shared.setdefault(entry.name, {})[deb] = entry.data
    for name, copies in sorted(shared.items()):
        if len(copies) > 1 and len(set(copies.values())) > 1:
            problems.append(f"{name}: differs between {sorted(copies)}")

    for problem in problems:
        print(problem)
    if problems or len(debs) < 2:
        return 1
    print(f"{len(debs)} packages install side by side; the files they share are the same")
    return 0


if __name__ == "__main__":
    sys.exit(main())
