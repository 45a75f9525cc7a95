#!/usr/bin/python3
"""Checks that the x86 RetroArch filter keeps its AVX2 code apart.

No baseline object may use a 32-byte (ymm) register, or a CPU without AVX2
would stop on it. The AVX2 object must hold ymm instructions, or the check
could not see them, and define no global symbol but its one export:
anything else the linker could merge with the baseline's copy, and run AVX2
code on a CPU without it. (GCC's i686 position-independent code helpers,
__x86.get_pc_thunk.*, are the exception: two instructions that load the
return address, the same whatever the flags.)
"""

import argparse
import re
import subprocess
import sys

from elftools.elf.elffile import ELFFile

YMM = re.compile(r"%ymm[0-9]+")


def ymm_instructions(objdump, path):
    listing = subprocess.run([objdump, "-d", "--no-show-raw-insn", path], check=True,
                             capture_output=True, text=True).stdout
    return [line.strip() for line in listing.splitlines() if YMM.search(line)]


def global_definitions(path):
    with open(path, "rb") as f:
        symtab = ELFFile(f).get_section_by_name(".symtab")
        return sorted(s.name for s in symtab.iter_symbols()
                      if s["st_shndx"] != "SHN_UNDEF" and s.name
                      and not s.name.startswith("__x86.get_pc_thunk.")
                      and s["st_info"]["bind"] in ("STB_GLOBAL", "STB_WEAK"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--objdump", default="objdump")
    parser.add_argument("--avx2", required=True, help="the object built with -mavx2")
    parser.add_argument("--export", required=True, help="its one global symbol")
    parser.add_argument("baseline", nargs="+", help="the objects built for the baseline")
    args = parser.parse_args()
    failures = []
    for path in args.baseline:
        found = ymm_instructions(args.objdump, path)
        if found:
            failures.append(f"{path}: {len(found)} ymm instructions, the first: {found[0]}")
        else:
            print(f"{path}: no ymm instruction")
    avx2 = ymm_instructions(args.objdump, args.avx2)
    if not avx2:
        failures.append(f"{args.avx2}: no ymm instruction found")
    defined = global_definitions(args.avx2)
    if defined != [args.export]:
        failures.append(f"{args.avx2}: defines {defined}, not {args.export} alone")
    if not failures:
        print(f"{args.avx2}: {len(avx2)} ymm instructions, {args.export} its only global symbol")
    for failure in failures:
        print(failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
