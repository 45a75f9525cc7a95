#!/bin/sh
# Unpacks a Debian package into a throwaway root, finds there the folder that
# RetroArch's own configuration reads video filters from, and runs the
# RetroArch suite's preset cases (tests/retroarch/run_retroarch.py) with each
# preset installed there as `video_filter`.
#   deb_in_retroarch.sh PACKAGE.deb RETROARCH_CFG WORK RUN_RETROARCH_OPTION...
# RETROARCH_CFG is the configuration the retroarch package installs
# (/etc/retroarch.cfg); WORK is emptied first.
set -eu
deb=$1
config=$2
work=$3
shift 3
rm -rf "$work"
mkdir -p "$work"
dpkg-deb --extract "$deb" "$work/root"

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
exec python3 "$(dirname "$0")/../retroarch/run_retroarch.py" "$@" \
    --module "$work/root$filters/scanline50.so" --only preset_ --log-dir "$work/logs"
