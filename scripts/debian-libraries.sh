#!/bin/sh
# Unpacks Debian's own packages of one architecture into a folder of its own,
# for a cross build to compile and link against, and for dpkg-shlibdeps to
# read their symbols files:
#   scripts/debian-libraries.sh ARCH DEST PACKAGE...
# DEST/root holds every package's files together (a sysroot); DEST/debian/NAME
# each package on its own with its control files, as a package build tree
# holds them.
#
# The packages are fetched by name, without their dependencies, from this
# machine's apt sources (Debian's archive) with package lists of DEST's own
# and dpkg -x: no maintainer script runs, and the host's dpkg and apt state
# are left alone.  Once complete for these names, DEST is kept and a second
# run returns at once.
set -eu
if [ $# -lt 3 ]; then
    echo "usage: $0 ARCH DEST PACKAGE..." >&2
    exit 2
fi
arch=$1
# Absolute, as the downloads run from a folder inside it.
dest=$(realpath -m -- "$2")
shift 2
[ "$(cat "$dest/complete" 2>/dev/null)" = "$*" ] && exit 0

rm -rf "$dest"
mkdir -p "$dest/apt/lists/partial" "$dest/apt/cache/archives/partial" "$dest/debs" "$dest/root" "$dest/debian"
: >"$dest/apt/status"

for_arch() {
    apt-get -q -o APT::Architecture="$arch" -o APT::Architectures="$arch" \
        -o Dir::State::Lists="$dest/apt/lists" -o Dir::State::status="$dest/apt/status" \
        -o Dir::Cache="$dest/apt/cache" -o APT::Sandbox::User=root "$@"
}

for_arch update >"$dest/apt/update.log"
(cd "$dest/debs" && for_arch download "$@" >"$dest/apt/download.log")
for deb in "$dest"/debs/*.deb; do
    dpkg -x "$deb" "$dest/root"
    dpkg-deb -R "$deb" "$dest/debian/$(dpkg-deb --field "$deb" Package)"
done
# A link to an absolute path (zlib's libz.so) points into this root instead.
find "$dest/root" -type l -lname '/*' | while read -r link; do
    ln -sfn "$dest/root$(readlink "$link")" "$link"
done
rm -rf "$dest/debs" "$dest/apt"
echo "$*" >"$dest/complete"
