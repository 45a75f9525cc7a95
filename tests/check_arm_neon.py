#!/usr/bin/python3
"""Checks that the 32-bit ARM RetroArch filter keeps its NEON code apart.

A decoder that knows ARMv7 with VFPv3-D16 alone (llvm-objdump without NEON
and without the upper 16 double registers) reads each baseline object: every
instruction of it must decode, or a core without NEON would stop on it. The
NEON object must hold instructions that decoder cannot read, or the check
could not see them, and define no global symbol but its one export: anything
else the linker could merge with the baseline's copy, and run NEON code on
a core without it.
"""

import argparse
import subprocess
import sys

from elftools.elf.elffile import ELFFile

BASELINE = ["--triple=thumbv7a-linux-gnueabihf", "--mattr=-neon,-d32"]


def undecodable(objdump, path):
    listing = subprocess.run([objdump, "-d", *BASELINE, path], check=True,
                             capture_output=True, text=True).stdout
    return [line.strip() for line in listing.splitlines() if "<unknown>" in line]


def global_definitions(path):
    with open(path, "rb") as f:
        symtab = ELFFile(f).get_section_by_name(".symtab")
        return sorted(s.name for s in symtab.iter_symbols()
                      if s["st_shndx"] != "SHN_UNDEF" and s.name
                      and s["st_info"]["bind"] in ("STB_GLOBAL", "STB_WEAK"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--objdump", default="llvm-objdump")
    parser.add_argument("--neon", required=True, help="the object built with -mfpu=neon")
    parser.add_argument("--export", required=True, help="its one global symbol")
    parser.add_argument("baseline", nargs="+", help="the objects built for the baseline")
    args = parser.parse_args()
    failures = []
    for path in args.baseline:
        found = undecodable(args.objdump, path)
        if found:
            failures.append(f"{path}: {len(found)} instructions beyond ARMv7 with VFPv3-D16, "
                            f"the first: {found[0]}")
        else:
            print(f"{path}: every instruction ARMv7 with VFPv3-D16")
    neon = undecodable(args.objdump, args.neon)
    if not neon:
        failures.append(f"{args.neon}: no NEON instruction found")
    defined = global_definitions(args.neon)
    if defined != [args.export]:
        failures.append(f"{args.neon}: defines {defined}, not {args.export} alone")
    if not failures:
        print(f"{args.neon}: {len(neon)} NEON instructions, {args.export} its only global symbol")
    for failure in failures:
        print(failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
