#!/bin/sh
# Unpacks Debian's own packages of one architecture into a folder of its own,
# for a cross build to compile and link against, and for dpkg-shlibdeps to
# read their symbols files:
#   scripts/debian-libraries.sh ARCH DEST PACKAGE...
# DEST/root holds every package's files together (a sysroot); DEST/debian/NAME
# each package on its own with its control files, as a package build tree
# holds them.
#
# The packages are fetched by name, without their dependencies, by
# scripts/debian-archive.sh, with package lists of DEST's own.  Once complete
# for these names, DEST is kept and a second run returns at once.
set -eu
. "$(dirname "$0")/debian-archive.sh"
debian_usage 3 "ARCH DEST PACKAGE..." "$@"
arch=$1
# Absolute, for the links re-pointed into the root.
dest=$(realpath -m -- "$2")
shift 2
[ "$(cat "$dest/complete" 2>/dev/null)" = "$*" ] && exit 0

rm -rf "$dest"
mkdir -p "$dest/root" "$dest/debian"
debian_archive "$arch" "$dest/apt"
debian_unpack "$dest/root" "$@"
for deb in "$dest"/apt/debs/*.deb; do
    dpkg-deb -R "$deb" "$dest/debian/$(dpkg-deb --field "$deb" Package)"
done
# A link to an absolute path (zlib's libz.so) points into this root instead.
find "$dest/root" -type l -lname '/*' | while read -r link; do
    ln -sfn "$dest/root$(readlink "$link")" "$link"
done
rm -rf "$dest/apt"
echo "$*" >"$dest/complete"
