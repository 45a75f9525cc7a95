#!/usr/bin/python3
"""Checks a built DLL with a real PE parser: the machine and format, the one
export, the import table (empty, or only the C runtime's DLLs), the hardening
flags a shipped binary needs and the version resource."""

import argparse
import sys

import pefile

MACHINES = {
    "i386": (pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"], pefile.OPTIONAL_HEADER_MAGIC_PE),
    "amd64": (pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"], pefile.OPTIONAL_HEADER_MAGIC_PE_PLUS),
}

SCN = pefile.SECTION_CHARACTERISTICS
DLL = pefile.DLL_CHARACTERISTICS


def check(path, machine, version, export, ordinal, imports):
    pe = pefile.PE(path)
    failures = []

    def expect(ok, what):
        if not ok:
            failures.append(what)

    want_machine, want_magic = MACHINES[machine]
    expect(pe.FILE_HEADER.Machine == want_machine, f"machine is {pe.FILE_HEADER.Machine:#x}")
    expect(pe.OPTIONAL_HEADER.Magic == want_magic, f"optional header magic is {pe.OPTIONAL_HEADER.Magic:#x}")
    expect(pe.FILE_HEADER.Characteristics & pefile.IMAGE_CHARACTERISTICS["IMAGE_FILE_DLL"], "not a DLL")

    exports = [(s.name, s.ordinal) for s in getattr(pe, "DIRECTORY_ENTRY_EXPORT", None).symbols] \
        if hasattr(pe, "DIRECTORY_ENTRY_EXPORT") else []
    if ordinal is None:
        expect([name for name, _ in exports] == [export.encode()], f"exports are {exports}")
    else:
        expect(exports == [(export.encode(), ordinal)], f"exports are {exports}")

    imported = sorted(e.dll.decode().lower() for e in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []))
    expect(not hasattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT"), "has delay-load imports")
    if not imports:
        # The linker keeps only the import table's terminator: no DLL, no function.
        expect(not imported, "imports " + ", ".join(imported))
        iat = pe.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IAT"]]
        expect(iat.Size == 0, "has an import address table")
        tls = pe.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_TLS"]]
        expect(tls.Size == 0, "has TLS callbacks")
    else:
        # Nothing a user would have to ship beside it.
        extra = sorted(set(imported) - {name.lower() for name in imports})
        expect(not extra, "imports " + ", ".join(extra))

    flags = pe.OPTIONAL_HEADER.DllCharacteristics
    wanted = ["IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE", "IMAGE_DLLCHARACTERISTICS_NX_COMPAT"]
    # Without a C runtime there are no exception handlers at all.
    if not imports:
        wanted.append("IMAGE_DLLCHARACTERISTICS_NO_SEH")
    if machine == "amd64":
        wanted.append("IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA")
    for name in wanted:
        expect(flags & DLL[name], f"{name} is not set")
    # ASLR is only real if the image can be relocated.
    expect(not pe.FILE_HEADER.Characteristics & pefile.IMAGE_CHARACTERISTICS["IMAGE_FILE_RELOCS_STRIPPED"],
           "relocations stripped")
    expect(hasattr(pe, "DIRECTORY_ENTRY_BASERELOC"), "no base relocations")

    for section in pe.sections:
        name = section.Name.rstrip(b"\0").decode()
        c = section.Characteristics
        expect(not (c & SCN["IMAGE_SCN_MEM_WRITE"] and c & SCN["IMAGE_SCN_MEM_EXECUTE"]),
               f"section {name} is writable and executable")
        expect(not c & SCN["IMAGE_SCN_MEM_SHARED"], f"section {name} is shared")

    strings = {}
    for info in getattr(pe, "FileInfo", []):
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    expect(strings.get("FileVersion") == version, f"FileVersion is {strings.get('FileVersion')}")
    expect(strings.get("ProductVersion") == version, f"ProductVersion is {strings.get('ProductVersion')}")
    expect(strings.get("ProductName") == "scanline50", f"ProductName is {strings.get('ProductName')}")
    expect(bool(strings.get("FileDescription")), "no FileDescription")
    fixed = getattr(pe, "VS_FIXEDFILEINFO", [None])[0]
    expect(fixed is not None, "no fixed version information")
    if fixed is not None:
        numbers = [int(n) for n in version.split(".")] + [0]
        packed = ((numbers[0] << 16 | numbers[1]), (numbers[2] << 16 | numbers[3]))
        expect((fixed.FileVersionMS, fixed.FileVersionLS) == packed, "fixed file version differs")

    for failure in failures:
        print(f"{path}: {failure}")
    print(f"{path}: {'FAILED' if failures else 'all header checks passed'}")
    return not failures


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("dll")
    parser.add_argument("--machine", choices=sorted(MACHINES), required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--export", default="GetInterface", help="the one export's name")
    parser.add_argument("--ordinal", type=int, help="the one export's ordinal, if it is fixed")
    parser.add_argument("--imports", nargs="*", default=[], help="the DLLs it may import")
    args = parser.parse_args()
    sys.exit(0 if check(args.dll, args.machine, args.version, args.export, args.ordinal,
                        args.imports) else 1)


if __name__ == "__main__":
    main()
