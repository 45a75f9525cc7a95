#!/bin/sh
# Unpacks Debian's own RetroArch for another architecture into a folder of its
# own, to run under qemu-user with that folder as its only root:
#   debian_retroarch.sh ARCH DEST      (ARCH a Debian architecture: arm64, armhf)
# RetroArch is then DEST/root/usr/bin/retroarch.
#
# `retroarch` is resolved for ARCH against an empty dpkg status, so that
# nothing of this machine counts as installed, and its packages come from this
# machine's apt sources (Debian's archive), without the assets and fonts,
# which a headless run never reads.  Each is unpacked with dpkg -x: no
# maintainer script runs, and the host's dpkg and apt state are left alone
# (the package lists and the downloads go to DEST, and go once unpacked).
# Once complete, DEST is kept and a second run returns at once.
set -eu
if [ $# -ne 2 ]; then
    echo "usage: $0 ARCH DEST" >&2
    exit 2
fi
arch=$1
dest=$2
[ -f "$dest/complete" ] && exit 0

rm -rf "$dest"
mkdir -p "$dest/apt/lists/partial" "$dest/apt/cache/archives/partial" "$dest/debs" "$dest/root"
: >"$dest/apt/status"

for_arch() {
    apt-get -q -o APT::Architecture="$arch" -o APT::Architectures="$arch" \
        -o Dir::State::Lists="$dest/apt/lists" -o Dir::State::status="$dest/apt/status" \
        -o Dir::Cache="$dest/apt/cache" -o APT::Install-Recommends=false \
        -o APT::Sandbox::User=root "$@"
}

for_arch update >"$dest/apt/update.log"
for_arch -s install retroarch |
    sed -n 's/^Inst \([^ ]*\) (\([^ ]*\) .*/\1=\2/p' |
    grep -v -e '^retroarch-assets=' -e '^fonts-' >"$dest/packages"
if ! grep -q '^retroarch=' "$dest/packages"; then
    echo "$0: apt did not resolve retroarch for $arch" >&2
    exit 1
fi
# Package names and versions hold no spaces or wildcards.
# shellcheck disable=SC2046
set -- $(cat "$dest/packages")
(cd "$dest/debs" && for_arch download "$@" >"$dest/apt/download.log")
for deb in "$dest"/debs/*.deb; do
    dpkg -x "$deb" "$dest/root"
done
# The loader must find the libraries of this root by its own search, never
# through a cache that names paths of another system.
: >"$dest/root/etc/ld.so.cache"
rm -rf "$dest/debs" "$dest/apt"
echo "$# packages" >"$dest/complete"
