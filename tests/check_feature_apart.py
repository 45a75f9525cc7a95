#!/usr/bin/python3
"""Checks that the RetroArch filter keeps the code of one CPU feature apart.

Each baseline object is read for instructions of the feature (AVX2's 32-byte
ymm registers and the instructions SSSE3 added on x86; on 32-bit ARM, anything a decoder for ARMv7 with
VFPv3-D16 alone cannot read): there must be none, or a CPU without the
feature would stop on them. The feature's own object must hold some, or the
check could not see them, and define no global symbol but its one export:
anything else the linker could merge with the baseline's copy, and run the
feature's code on a CPU without it. (GCC's i686 position-independent code
helpers, __x86.get_pc_thunk.*, are the exception: two instructions that load
the return address, the same whatever the flags.)
"""

import argparse
import re
import subprocess
import sys

from elftools.elf.elffile import ELFFile

YMM = re.compile(r"%ymm[0-9]+")
# The instructions SSSE3 added to SSE3, in their SSE (not VEX) encoding.
SSSE3 = re.compile(r"\t(pshufb|palignr|pabs[bwd]|phadds?w|phaddd|phsubs?w|phsubd|pmaddubsw|"
                   r"pmulhrsw|psign[bwd]) ")


def listing(objdump, path, *flags):
    return subprocess.run([objdump, "-d", *flags, path], check=True,
                          capture_output=True, text=True).stdout.splitlines()


def ymm_instructions(objdump, path):
    return [line.strip() for line in listing(objdump, path, "--no-show-raw-insn")
            if YMM.search(line)]


def ssse3_instructions(objdump, path):
    return [line.strip() for line in listing(objdump, path, "--no-show-raw-insn")
            if SSSE3.search(line)]


def beyond_vfpv3_d16(objdump, path):
    return [line.strip() for line in
            listing(objdump, path, "--triple=thumbv7a-linux-gnueabihf", "--mattr=-neon,-d32")
            if "<unknown>" in line]


FEATURES = {
    "avx2": (ymm_instructions, "ymm instructions"),
    "ssse3": (ssse3_instructions, "SSSE3 instructions"),
    "neon": (beyond_vfpv3_d16, "instructions beyond ARMv7 with VFPv3-D16"),
}


def global_definitions(path):
    with open(path, "rb") as f:
        symtab = ELFFile(f).get_section_by_name(".symtab")
        return sorted(s.name for s in symtab.iter_symbols()
                      if s["st_shndx"] != "SHN_UNDEF" and s.name
                      and not s.name.startswith("__x86.get_pc_thunk.")
                      and s["st_info"]["bind"] in ("STB_GLOBAL", "STB_WEAK"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--feature", required=True, choices=sorted(FEATURES))
    parser.add_argument("--objdump", default="objdump")
    parser.add_argument("--object", required=True, help="the object built for the feature")
    parser.add_argument("--export", required=True, help="its one global symbol")
    parser.add_argument("baseline", nargs="+", help="the objects built for the baseline")
    args = parser.parse_args()
    find, what = FEATURES[args.feature]
    failures = []
    for path in args.baseline:
        found = find(args.objdump, path)
        if found:
            failures.append(f"{path}: {len(found)} {what}, the first: {found[0]}")
        else:
            print(f"{path}: no {what}")
    own = find(args.objdump, args.object)
    if not own:
        failures.append(f"{args.object}: no {what} found")
    defined = global_definitions(args.object)
    if defined != [args.export]:
        failures.append(f"{args.object}: defines {defined}, not {args.export} alone")
    if not failures:
        print(f"{args.object}: {len(own)} {what}, {args.export} its only global symbol")
    for failure in failures:
        print(failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
