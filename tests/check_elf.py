#!/usr/bin/python3
"""Checks a built Linux module with a real ELF parser: its class, machine and
(on 32-bit ARM) float ABI,
its only export, that it needs no other library than those allowed (none,
or the C library), that it keeps its stack and relocated data out of reach
of writes and execution, and that it is stripped."""

import argparse
import sys

from elftools.elf.dynamic import DynamicSection
from elftools.elf.elffile import ELFFile

# Each target's machine, and the ELF class it comes in.
MACHINES = {"EM_386": 32, "EM_X86_64": 64, "EM_ARM": 32, "EM_AARCH64": 64}
# 32-bit ARM: the EABI version 5 and the hard-float calling convention, which
# is the only one an armhf system's loader accepts.
EF_ARM_EABIMASK = 0xFF000000
EF_ARM_EABI_VER5 = 0x05000000
EF_ARM_ABI_FLOAT_HARD = 0x400


def check(path, machine, export, allowed):
    failures = []

    def expect(ok, what):
        if not ok:
            failures.append(what)

    with open(path, "rb") as f:
        elf = ELFFile(f)
        expect(elf.elfclass == MACHINES[machine], f"ELF class is {elf.elfclass}")
        expect(elf["e_machine"] == machine, f"machine is {elf['e_machine']}")
        if machine == "EM_ARM":
            flags = elf["e_flags"]
            expect(flags & EF_ARM_EABIMASK == EF_ARM_EABI_VER5, f"flags {flags:#x}: not EABI 5")
            expect(flags & EF_ARM_ABI_FLOAT_HARD, f"flags {flags:#x}: not hard float")
        expect(elf["e_type"] == "ET_DYN", f"type is {elf['e_type']}")

        dynsym = elf.get_section_by_name(".dynsym")
        exported = sorted(
            s.name for s in dynsym.iter_symbols()
            if s["st_shndx"] != "SHN_UNDEF" and s.name
            and s["st_info"]["bind"] in ("STB_GLOBAL", "STB_WEAK"))
        expect(exported == [export], f"exports {exported}")
        undefined = sorted(s.name for s in dynsym.iter_symbols() if s["st_shndx"] == "SHN_UNDEF" and s.name)
        expect(allowed or not undefined, f"refers to {undefined}")

        dynamic = next(s for s in elf.iter_sections() if isinstance(s, DynamicSection))
        tags = [t.entry.d_tag for t in dynamic.iter_tags()]
        needed = [t.needed for t in dynamic.iter_tags() if t.entry.d_tag == "DT_NEEDED"]
        expect(set(needed) <= set(allowed), f"needs {needed}")
        expect("DT_TEXTREL" not in tags, "has text relocations")
        expect("DT_BIND_NOW" in tags or any(
            t.entry.d_tag == "DT_FLAGS" and t.entry.d_val & 0x8 for t in dynamic.iter_tags()),
            "not linked with -z now")

        # Stripped: no names beyond the dynamic ones, no debugging sections.
        kept = [s.name for s in elf.iter_sections()
                if s.name in (".symtab", ".strtab") or s.name.startswith(".debug")]
        expect(not kept, f"not stripped: has {kept}")

        segments = {s["p_type"]: s for s in elf.iter_segments()}
        stack = segments.get("PT_GNU_STACK")
        expect(stack is not None and not stack["p_flags"] & 0x1, "stack is executable")
        expect("PT_GNU_RELRO" in segments, "no read-only relocations")
        for s in elf.iter_segments():
            if s["p_type"] == "PT_LOAD":
                expect((s["p_flags"] & 0x3) != 0x3, "a segment is writable and executable")

    for failure in failures:
        print(f"{path}: {failure}")
    print(f"{path}: {'FAILED' if failures else 'all ELF checks passed'}")
    return not failures


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("module")
    parser.add_argument("--machine", choices=sorted(MACHINES), required=True)
    parser.add_argument("--export", default="GetInterface", help="the one export's name")
    parser.add_argument("--needs", nargs="*", default=[], help="the libraries it may need")
    args = parser.parse_args()
    sys.exit(0 if check(args.module, args.machine, args.export, args.needs) else 1)


if __name__ == "__main__":
    main()
