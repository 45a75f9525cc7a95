#!/bin/sh
# Unpacks Debian's own RetroArch for another architecture into a folder of its
# own, to run under qemu-user with that folder as its only root:
#   debian_retroarch.sh ARCH DEST [PACKAGE...]
# (ARCH a Debian architecture: arm64, armhf; each PACKAGE of ARCH goes in
# beside it, such as Mesa's drivers for a run that draws with GL.)
# RetroArch is then DEST/root/usr/bin/retroarch.
#
# `retroarch` and the packages are resolved for ARCH against an empty dpkg
# status, so that nothing of this machine counts as installed, and they come
# from this machine's apt sources (Debian's archive), without the assets and
# fonts, which a headless run never reads.  Each is unpacked with dpkg -x: no
# maintainer script runs, and the host's dpkg and apt state are left alone
# (the package lists and the downloads go to DEST, and go once unpacked).
# Once complete, DEST is kept and a second run with the same packages returns
# at once.
set -eu
if [ $# -lt 2 ]; then
    echo "usage: $0 ARCH DEST [PACKAGE...]" >&2
    exit 2
fi
arch=$1
# Absolute, as the downloads run from a folder inside it.
dest=$(realpath -m -- "$2")
shift 2
wanted="retroarch $*"
[ -f "$dest/complete" ] && [ "$(sed -n 's/^for: //p' "$dest/complete")" = "$wanted" ] && exit 0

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
# shellcheck disable=SC2086
for_arch -s install $wanted |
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
printf '%s packages\nfor: %s\n' $# "$wanted" >"$dest/complete"
