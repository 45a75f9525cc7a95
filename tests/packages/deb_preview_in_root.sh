#!/bin/sh
# The preview package of any architecture, installed into a root that holds
# nothing but what its Depends bring, and its tool run there as a user runs
# it, with no options: it must find the plug-in module where the package puts
# it and draw the built-in test frame, the same pixels as the build's own
# preview tool REFERENCE draws.
#   deb_preview_in_root.sh PACKAGE.deb WORK REFERENCE
# The Depends are resolved for the package's architecture and unpacked into
# WORK/root by scripts/debian-archive.sh, and the tool runs under qemu-user
# with that root as its only one.
set -eu
. "$(dirname "$0")/../../scripts/debian-archive.sh"
deb=$(realpath "$1")
work=$(realpath -m -- "$2")
reference=$(realpath "$3")
arch=$(dpkg-deb --field "$deb" Architecture)
case $arch in
amd64) emulator=qemu-x86_64 ;;
i386) emulator=qemu-i386 ;;
arm64) emulator=qemu-aarch64 ;;
armhf) emulator=qemu-arm ;;
*)
    echo "deb_preview_in_root.sh: no emulator for $arch" >&2
    exit 1
    ;;
esac

rm -rf "$work"
mkdir -p "$work/root"
debian_archive "$arch" "$work/apt"
debian_resolve "$deb" >"$work/apt/resolved"
grep -v '^scanline50-preview=' "$work/apt/resolved" >"$work/packages"
# Package names and versions hold no spaces or wildcards.
# shellcheck disable=SC2046
debian_unpack "$work/root" $(cat "$work/packages")
dpkg -x "$deb" "$work/root"
# The loader finds the root's libraries by its own search.
: >"$work/root/etc/ld.so.cache"
rm -rf "$work/apt"

cd "$work"
"$reference" -o "$work/expected.png"
if ! "$emulator" -L "$work/root" "$work/root/usr/bin/scanline50-preview" -o "$work/frame.png" >"$work/run.log" 2>&1; then
    cat "$work/run.log"
    echo "deb_preview_in_root.sh: the installed tool failed, with $(tr '\n' ' ' <"$work/packages")"
    exit 1
fi
differing=$(compare -metric AE "$work/frame.png" "$work/expected.png" null: 2>&1) || true
if [ "$differing" != 0 ]; then
    echo "deb_preview_in_root.sh: the test frame differs from $reference's in $differing pixels"
    exit 1
fi
echo "deb_preview_in_root.sh: $arch: the installed tool drew the test frame with $(wc -l <"$work/packages") packages: $(tr '\n' ' ' <"$work/packages")"
