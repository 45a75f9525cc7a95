#!/bin/sh
# The preview package of any architecture, installed into a root that holds
# nothing but what its Depends bring, and its tool run there as a user runs
# it, with no options: it must find the plug-in module where the package puts
# it and draw the built-in test frame, the same pixels as the build's own
# preview tool REFERENCE draws.
#   deb_preview_in_root.sh PACKAGE.deb WORK REFERENCE
# The Depends are resolved by apt for the package's architecture against an
# empty dpkg status, so that nothing of this machine counts as installed, and
# the packages come from this machine's apt sources (Debian's archive); each
# is unpacked with dpkg -x into WORK/root, and the tool runs under qemu-user
# with that root as its only one.  The host's dpkg and apt state are left
# alone.
set -eu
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
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/debs" "$work/root"
: >"$work/apt/status"
for_arch() {
    apt-get -q -o APT::Architecture="$arch" -o APT::Architectures="$arch" \
        -o Dir::State::Lists="$work/apt/lists" -o Dir::State::status="$work/apt/status" \
        -o Dir::Cache="$work/apt/cache" -o APT::Install-Recommends=false \
        -o APT::Sandbox::User=root "$@"
}
for_arch update >"$work/update.log"
for_arch -s install "$deb" >"$work/resolve.log"
sed -n 's/^Inst \([^ ]*\) (\([^ ]*\) .*/\1=\2/p' "$work/resolve.log" |
    grep -v '^scanline50-preview=' >"$work/packages"
# Package names and versions hold no spaces or wildcards.
# shellcheck disable=SC2046
(cd "$work/debs" && for_arch download $(cat "$work/packages") >"$work/download.log")
for package in "$work"/debs/*.deb "$deb"; do
    dpkg -x "$package" "$work/root"
done
# The loader finds the root's libraries by its own search.
: >"$work/root/etc/ld.so.cache"
rm -rf "$work/debs" "$work/apt"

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
