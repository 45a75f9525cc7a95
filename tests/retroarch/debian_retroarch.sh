#!/bin/sh
# Unpacks Debian's own RetroArch for another architecture into a folder of its
# own, to run under qemu-user with that folder as its only root:
#   debian_retroarch.sh ARCH DEST [PACKAGE...]
# (ARCH a Debian architecture: arm64, armhf; each PACKAGE of ARCH goes in
# beside it, such as Mesa's drivers for a run that draws with GL.)
# RetroArch is then DEST/root/usr/bin/retroarch.
#
# `retroarch` and the packages are resolved and unpacked by
# scripts/debian-archive.sh, with the package lists and the downloads in DEST
# until unpacked, and without the assets and fonts, which a headless run never
# reads.  Once complete, DEST is kept and a second run with the same packages
# returns at once.
set -eu
. "$(dirname "$0")/../../scripts/debian-archive.sh"
debian_usage 2 "ARCH DEST [PACKAGE...]" "$@"
arch=$1
dest=$2
shift 2
wanted="retroarch $*"
[ -f "$dest/complete" ] && [ "$(sed -n 's/^for: //p' "$dest/complete")" = "$wanted" ] && exit 0

rm -rf "$dest"
mkdir -p "$dest/root"
debian_archive "$arch" "$dest/apt"
# shellcheck disable=SC2086
debian_resolve $wanted >"$dest/apt/resolved"
grep -v -e '^retroarch-assets=' -e '^fonts-' "$dest/apt/resolved" >"$dest/packages"
if ! grep -q '^retroarch=' "$dest/packages"; then
    echo "$0: apt did not resolve retroarch for $arch" >&2
    exit 1
fi
# Package names and versions hold no spaces or wildcards.
# shellcheck disable=SC2046
set -- $(cat "$dest/packages")
debian_unpack "$dest/root" "$@"
# The loader must find the libraries of this root by its own search, never
# through a cache that names paths of another system.
: >"$dest/root/etc/ld.so.cache"
rm -rf "$dest/apt"
printf '%s packages\nfor: %s\n' $# "$wanted" >"$dest/complete"
