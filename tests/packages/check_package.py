#!/usr/bin/env python3
"""Unpacks one release package, with Python's own zip and tar readers (a
Debian package through dpkg-deb), and checks that it holds exactly the files
it should: each one byte for byte the file in the source tree or the module
the build made and tested, a Linux module stripped, every entry owned by root
and stamped with one and the same time.

    check_package.py PACKAGE --source DIR (--module FILE [--tool FILE] | --retroarch-module FILE)
    check_package.py PACKAGE.deb --source DIR --retroarch-module FILE --multiarch TRIPLET
    check_package.py PACKAGE.deb --source DIR --module FILE --tool FILE --multiarch TRIPLET
"""
import argparse
import gzip
import io
import pathlib
import struct
import subprocess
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


def read_tar(path, archive=None):
    with archive or tarfile.open(path, "r:gz") as archive:
        for info in archive.getmembers():
            if info.isdir():
                yield Entry(info.name + "/", None, (info.uid, info.gid), info.mtime)
            elif info.isfile():
                data = archive.extractfile(info).read()
                yield Entry(info.name, data, (info.uid, info.gid), info.mtime)
            else:
                yield Entry(info.name, b"not a plain file", None, info.mtime)


def read_deb(path):
    """The files a Debian package installs, named as in the other packages:
    relative, folders ending with "/", the root itself left out."""
    data = subprocess.run(["dpkg-deb", "--fsys-tarfile", path], check=True, capture_output=True)
    for entry in read_tar(path, tarfile.open(fileobj=io.BytesIO(data.stdout))):
        entry.name = entry.name.removeprefix("./")
        if entry.name:
            yield entry


def deb_field(path, name):
    return subprocess.run(
        ["dpkg-deb", "--field", path, name], check=True, capture_output=True, text=True
    ).stdout.strip()


def unstripped(data):
    """What a Linux module or program keeps that stripping removes: the symbol
    table and debugging sections."""
    if not data or not data.startswith(b"\x7fELF"):
        return []
    elf = ELFFile(io.BytesIO(data))
    return [s.name for s in elf.iter_sections()
            if s.name in (".symtab", ".strtab") or s.name.startswith(".debug")]


def expected_files(args):
    """Each name the package must hold, and the file it must equal (None for a folder)."""
    source = args.source
    if args.multiarch:
        return deb_files(args)
    if args.module:
        files = {"LICENSE": source / "LICENSE", "README.md": source / "README.md"}
        files["filter_interface.h"] = source / "plugin" / "filter_interface.h"
        files[args.module.name] = args.module
        if args.tool:
            files[args.tool.name] = args.tool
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


def deb_files(args):
    """The RetroArch filter where Debian's RetroArch reads video filters and
    the shaders in a folder of their own; or the preview tool, the plug-in
    module it loads by default and its manual page; and the texts every
    Debian package carries, with the package's own README."""
    source = args.source
    packaging = source / "packaging"
    package = deb_field(args.package, "Package")
    doc = f"usr/share/doc/{package}/"
    files = {}
    if args.retroarch_module:
        video = f"usr/lib/{args.multiarch}/retroarch/filters/video/"
        shaders = "usr/share/libretro/shaders/scanline50/"
        folders = (video, shaders, doc)
        files[video + args.retroarch_module.name] = args.retroarch_module
        for preset in (source / "retroarch" / "presets").glob("*.filt"):
            files[video + preset.name] = preset
        for pattern in ("*.glsl", "*.glslp", "*.slang", "*.slangp"):
            for shader in (source / "shaders").glob(pattern):
                files[shaders + shader.name] = shader
    else:
        modules = f"usr/lib/{args.multiarch}/scanline50-preview/"
        manual = "usr/share/man/man1/"
        overrides = "usr/share/lintian/overrides/"
        folders = ("usr/bin/", modules, manual, overrides, doc)
        files["usr/bin/" + args.tool.name] = args.tool
        files[modules + args.module.name] = args.module
        files[manual + "scanline50-preview.1.gz"] = Gzipped(packaging / "scanline50-preview.1")
        files[overrides + package] = packaging / "scanline50-preview.lintian-overrides"
    for folder in folders:
        parts = folder.split("/")[:-1]
        for n in range(1, len(parts) + 1):
            files["/".join(parts[:n]) + "/"] = None
    files[doc + "README"] = packaging / f"{package}.README"
    files[doc + "copyright"] = source / "LICENSE"
    files[doc + "changelog.gz"] = Changelog(package, args.version)
    return files


class Gzipped:
    """A file compressed as Debian's tools do: gzip, without a name or a time."""

    def __init__(self, path):
        self.path = path

    def matches(self, data):
        # No name (flag bit 3) and no time (bytes 4 to 7) in the header.
        if len(data) < 10 or data[3] & 0x08 or data[4:8] != bytes(4):
            return False
        try:
            return gzip.decompress(data) == self.path.read_bytes()
        except OSError:
            return False

    def __str__(self):
        return f"{self.path}, gzip-compressed without a name or a time"


class Changelog:
    """Debian's changelog, gzip-compressed, its latest entry for this version."""

    def __init__(self, package, version):
        self.first_line = f"{package} ({version}) "

    def matches(self, data):
        try:
            text = gzip.decompress(data).decode()
        except (OSError, UnicodeDecodeError):
            return False
        return text.startswith(self.first_line)

    def __str__(self):
        return f"a gzip-compressed changelog starting {self.first_line!r}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("package", type=pathlib.Path)
    parser.add_argument("--source", type=pathlib.Path, required=True)
    kind = parser.add_mutually_exclusive_group(required=True)
    kind.add_argument("--module", type=pathlib.Path)
    kind.add_argument("--retroarch-module", type=pathlib.Path)
    parser.add_argument("--tool", type=pathlib.Path, help="the preview tool")
    parser.add_argument("--multiarch", help="a Debian package's multiarch triplet")
    parser.add_argument("--version", help="a Debian package's version")
    args = parser.parse_args()

    if args.package.name.endswith(".deb"):
        reader = read_deb
    elif args.package.name.endswith(".zip"):
        reader = read_zip
    else:
        reader = read_tar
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
        elif isinstance(want, (Changelog, Gzipped)):
            if not want.matches(entry.data):
                problems.append(f"{entry.name}: not {want}")
        elif want is not None and entry.data != want.read_bytes():
            problems.append(f"{entry.name}: differs from {want}")
        kept = unstripped(entry.data)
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
