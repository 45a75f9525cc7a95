#!/bin/sh
# Unpacks a Debian package into a throwaway root, finds there the folder that
# RetroArch's own configuration reads video filters from, puts RetroArch's
# own filter modules beside the package's there, as an installed system has
# them, and runs the RetroArch suite's preset cases
# (tests/retroarch/run_retroarch.py) with each preset installed there as
# `video_filter`.
#   deb_in_retroarch.sh PACKAGE.deb RETROARCH_ROOT WORK RUN_RETROARCH_OPTION...
# RETROARCH_ROOT is where the retroarch package is installed: / here, or
# Debian's RetroArch of another architecture unpacked; WORK is emptied first.
set -eu
deb=$1
system=${2%/}
work=$3
shift 3
rm -rf "$work"
mkdir -p "$work"
dpkg-deb --extract "$deb" "$work/root"

config=$system/etc/retroarch.cfg
filters=$(sed -n 's/^video_filter_dir = "\(.*\)"$/\1/p' "$config")
filters=${filters%/}
if [ -z "$filters" ]; then
    echo "deb_in_retroarch.sh: $config names no video_filter_dir"
    exit 1
fi
if [ ! -f "$work/root$filters/scanline50.so" ]; then
    echo "deb_in_retroarch.sh: RetroArch reads video filters from $filters, where $deb installs no scanline50.so"
    exit 1
fi
echo "deb_in_retroarch.sh: $deb installs into $filters, where RetroArch reads video filters"

# Installing it must not overwrite a file of RetroArch's (dpkg would refuse);
# RetroArch then opens its own modules and this one from one folder.
for file in "$work/root$filters"/*; do
    own=$system$filters/$(basename "$file")
    if [ -e "$own" ] && ! cmp -s "$own" "$file"; then
        echo "deb_in_retroarch.sh: $deb would overwrite RetroArch's $filters/$(basename "$file")"
        exit 1
    fi
done
for module in "$system$filters"/*.so; do
    [ -e "$work/root$filters/$(basename "$module")" ] || ln -s "$module" "$work/root$filters/"
done
exec "${PYTHON:-python3}" "$(dirname "$0")/../retroarch/run_retroarch.py" "$@" \
    --module "$work/root$filters/scanline50.so" --only preset_ --log-dir "$work/logs"
