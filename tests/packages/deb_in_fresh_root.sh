#!/bin/sh
# What a user does on a fresh Debian 12 of this machine's architecture, run
# as written from the checkout's top folder: install the RetroArch package
# with the line README gives, and apt fetches RetroArch with it; install the
# preview package the same way and run its tool with no options, which must
# draw the built-in test frame, the same pixels as the build's own tool
# REFERENCE draws.
#   deb_in_fresh_root.sh SOURCE WORK CACHE REFERENCE
# SOURCE is the checkout, whose build/dist/ holds the packages.  The fresh
# system is Debian's minimal base (debootstrap --variant=minbase), made once
# into CACHE and kept; each run copies it into WORK and works in a chroot
# there, as root (without root the test is skipped, exit 77); its apt
# sources are the Debian 12 archive this machine's own name
# (tests/packages/fresh_root.sh).  Debian's packages apt fetches are kept in
# CACHE too, so that a second run downloads nothing.  Nothing is mounted,
# and the host's dpkg and apt state are left alone.
set -eu
source=$(realpath "$1")
work=$(realpath -m -- "$2")
cache=$(realpath -m -- "$3")
reference=$(realpath "$4")
if [ "$(id -u)" -ne 0 ]; then
    echo "deb_in_fresh_root.sh: chroot needs root; skipped"
    exit 77
fi
arch=$(dpkg --print-architecture)
. "$(dirname "$0")/fresh_root.sh"
fresh_root_make "$arch" "$cache"
fresh_root_copy "$cache" "$work"
root=$work/root
find "$cache/archives" -name '*.deb' -exec cp {} "$root/var/cache/apt/archives/" \;
mkdir -p "$root/checkout/build"
cp -r "$source/build/dist" "$root/checkout/build/dist"

cat >"$root/user.sh" <<'EOF'
set -eu
apt-get update -qq
cd /checkout
apt install ./build/dist/scanline50-retroarch_1.0.0_$(dpkg --print-architecture).deb
dpkg-query -W -f='${Status}\n' retroarch scanline50-retroarch
apt install ./build/dist/scanline50-preview_1.0.0_$(dpkg --print-architecture).deb
cd /tmp
scanline50-preview -o frame.png
EOF
status=0
env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
    chroot "$root" sh /user.sh >"$work/user.log" 2>&1 </dev/null || status=$?
find "$root/var/cache/apt/archives" -name '*.deb' -exec cp -n {} "$cache/archives/" \;
if [ "$status" -ne 0 ]; then
    tail -30 "$work/user.log"
    echo "deb_in_fresh_root.sh: the user's steps failed in the fresh root (exit $status)"
    exit 1
fi
if [ "$(grep -c '^install ok installed$' "$work/user.log")" -ne 2 ]; then
    tail -30 "$work/user.log"
    echo "deb_in_fresh_root.sh: retroarch and scanline50-retroarch are not both installed"
    exit 1
fi
filters=$root/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/retroarch/filters/video
if [ ! -f "$filters/Scanline50.filt" ] || [ ! -x "$root/usr/bin/retroarch" ]; then
    echo "deb_in_fresh_root.sh: no RetroArch, or no preset in $filters"
    exit 1
fi
"$reference" -o "$work/expected.png"
differing=$(compare -metric AE "$root/tmp/frame.png" "$work/expected.png" null: 2>&1) || true
if [ "$differing" != 0 ]; then
    echo "deb_in_fresh_root.sh: the test frame differs from $reference's in $differing pixels"
    exit 1
fi
rm -rf "$root"
echo "deb_in_fresh_root.sh: on a fresh Debian 12 ($arch), both packages installed as README says, RetroArch with them, and the tool drew the test frame"
