#!/usr/bin/env python3
"""Unpacks one release package, with Python's own zip and tar readers, and
checks that it holds exactly the files it should: each one byte for byte the
file in the source tree or the module the build made and tested, a Linux
module stripped, every entry owned by root and stamped with one and the same
time.

    check_package.py PACKAGE --source DIR (--module FILE | --retroarch-module FILE)
"""
import argparse
import io
import pathlib
import struct
import sys
import tarfile
import zipfile

from elftools.elf.elffile import ELFFile


class Entry:
    def __init__(self, name, data, owner, time):
        self.name = name  # folders end with "/"
        self.data = data  # None for a folder
        self.owner = owner  # (uid, gid), or None if the zip entry records none
        self.time = time


def zip_owner(extra):
    """The uid and gid of Info-ZIP's Unix extra field (0x7875), if present."""
    while len(extra) >= 4:
        tag, size = struct.unpack_from("<HH", extra)
        body = extra[4 : 4 + size]
        if tag == 0x7875 and body[0] == 1:
            uid_size = body[1]
            uid = int.from_bytes(body[2 : 2 + uid_size], "little")
            gid_size = body[2 + uid_size]
            gid = int.from_bytes(body[3 + uid_size : 3 + uid_size + gid_size], "little")
            return uid, gid
        extra = extra[4 + size :]
    return None


def read_zip(path):
    with zipfile.ZipFile(path) as archive:
        for info in archive.infolist():
            data = None if info.is_dir() else archive.read(info)
            yield Entry(info.filename, data, zip_owner(info.extra), info.date_time)


def read_tar(path):
    with tarfile.open(path, "r:gz") as archive:
        for info in archive.getmembers():
            if info.isdir():
                yield Entry(info.name + "/", None, (info.uid, info.gid), info.mtime)
            elif info.isfile():
                data = archive.extractfile(info).read()
                yield Entry(info.name, data, (info.uid, info.gid), info.mtime)
            else:
                yield Entry(info.name, b"not a plain file", None, info.mtime)


def unstripped(data):
    """What a Linux module keeps that stripping removes: the symbol table and
    debugging sections."""
    elf = ELFFile(io.BytesIO(data))
    return [s.name for s in elf.iter_sections()
            if s.name in (".symtab", ".strtab") or s.name.startswith(".debug")]


def expected_files(args):
    """Each name the package must hold, and the file it must equal (None for a folder)."""
    source = args.source
    if args.module:
        files = {"LICENSE": source / "LICENSE", "README.md": source / "README.md"}
        files["filter_interface.h"] = source / "plugin" / "filter_interface.h"
        files[args.module.name] = args.module
    else:
        # RetroArch looks for video filters, and their presets, in filters/video/;
        # the texts go there too, under names no other file of RetroArch's has.
        files = {"filters/": None, "filters/video/": None}
        files["filters/video/scanline50-LICENSE"] = source / "LICENSE"
        files["filters/video/scanline50-README.md"] = source / "README.md"
        files["filters/video/" + args.retroarch_module.name] = args.retroarch_module
        for preset in (source / "retroarch" / "presets").glob("*.filt"):
            files["filters/video/" + preset.name] = preset
        # Shaders where RetroArch keeps each language's, a folder of their own.
        files["shaders/"] = None
        for language in ("glsl", "slang"):
            folder = f"shaders/shaders_{language}/"
            files[folder] = files[folder + "scanline50/"] = None
            for pattern in (f"*.{language}", f"*.{language}p"):
                for shader in (source / "shaders").glob(pattern):
                    files[folder + "scanline50/" + shader.name] = shader
    return files


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("package", type=pathlib.Path)
    parser.add_argument("--source", type=pathlib.Path, required=True)
    kind = parser.add_mutually_exclusive_group(required=True)
    kind.add_argument("--module", type=pathlib.Path)
    kind.add_argument("--retroarch-module", type=pathlib.Path)
    args = parser.parse_args()

    reader = read_zip if args.package.name.endswith(".zip") else read_tar
    entries = list(reader(args.package))
    expected = expected_files(args)
    problems = []

    names = [entry.name for entry in entries]
    for name in sorted(set(names) - expected.keys()):
        problems.append(f"{name}: not expected in the package")
    for name in sorted(expected.keys() - set(names)):
        problems.append(f"{name}: missing")
    for name in sorted({name for name in names if names.count(name) > 1}):
        problems.append(f"{name}: in the package more than once")

    for entry in entries:
        if entry.name not in expected:
            continue
        want = expected[entry.name]
        if want is None and entry.data is not None:
            problems.append(f"{entry.name}: a file, not a folder")
        elif want is not None and entry.data != want.read_bytes():
            problems.append(f"{entry.name}: differs from {want}")
        kept = unstripped(entry.data) if entry.name.endswith(".so") and entry.data else []
        if kept:
            problems.append(f"{entry.name}: not stripped: has {kept}")
        if entry.owner != (0, 0):
            problems.append(f"{entry.name}: owned by {entry.owner}, not root")

    times = sorted({entry.time for entry in entries})
    if len(times) > 1:
        problems.append(f"entries stamped with {len(times)} different times: {times}")

    for problem in problems:
        print(f"{args.package}: {problem}")
    if problems:
        return 1
    print(f"{args.package}: {len(entries)} entries as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
