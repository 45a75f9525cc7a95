#!/bin/sh
# Makes docs/retroarch.png: the test suite's core, drawing colour bars, run
# by RetroArch through Scanline50.filt, its filtered frame recorded
# losslessly and enlarged.  Needs a linux64 build with the
# RetroArch suite (./test.sh linux64) and the retroarch and ffmpeg packages.
set -eu
cd "$(dirname "$0")/.."
build="$PWD/build/linux64"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/retroarch.cfg" <<CFG
config_save_on_exit = "false"
video_driver = "null"
audio_driver = "null"
input_driver = "null"
gamemode_enable = "false"
video_filter = "$build/retroarch/Scanline50.filt"
video_post_filter_record = "true"
CFG
printf 'vcodec = ffv1\npix_fmt = bgr0\nformat = matroska\n' >"$work/record.cfg"
HOME="$work" XDG_CONFIG_HOME="$work" DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" \
    DBUS_FATAL_WARNINGS=0 SCANLINE50_PATTERN_PICTURE=1 \
    timeout 30 retroarch -c "$work/retroarch.cfg" \
    -L "$build/tests/retroarch/scanline50_pattern_xrgb8888_libretro.so" --max-frames=1 \
    -r "$work/frames.mkv" --recordconfig="$work/record.cfg" --size=406x194 >/dev/null 2>&1
# The whole filtered frame, each output pixel shown as 2 x 2.
ffmpeg -v error -y -i "$work/frames.mkv" -frames:v 1 \
    -vf "scale=812:388:flags=neighbor" docs/retroarch.png
echo "docs/retroarch.png"
