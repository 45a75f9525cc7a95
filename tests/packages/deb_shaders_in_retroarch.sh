#!/bin/sh
# Unpacks a Debian package into a throwaway root and has RetroArch's gl driver
# (under Xvfb) draw the shader presets installed there, as they are, every
# pixel checked: the shader suite's shipped_ cases
# (tests/shaders/run_shaders.py), without its Vulkan host.
#   deb_shaders_in_retroarch.sh PACKAGE.deb WORK RUN_SHADERS_OPTION...
# WORK is emptied first.
set -eu
deb=$1
work=$2
shift 2
rm -rf "$work"
mkdir -p "$work"
dpkg-deb --extract "$deb" "$work/root"
shaders=$work/root/usr/share/libretro/shaders/scanline50
if [ ! -f "$shaders/scanline50.glslp" ]; then
    echo "deb_shaders_in_retroarch.sh: $deb installs no scanline50.glslp in /usr/share/libretro/shaders/scanline50/"
    exit 1
fi
module=$(find "$work/root/usr/lib" -name scanline50.so)
exec "${PYTHON:-python3}" "$(dirname "$0")/../shaders/run_shaders.py" "$@" --shaders "$shaders" \
    --cpu-filter "$module" --only shipped_ --log-dir "$work/logs"
