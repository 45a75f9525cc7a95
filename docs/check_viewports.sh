#!/bin/sh
# Checks which RetroArch settings keep the lines even on 720- and 1080-line
# screens, for the vertical and paired looks and the 3x and 4x ones: the
# project's scene (docs/art/) runs in Debian's real cores through a preset,
# RetroArch's gl driver draws it full screen on an Xvfb screen of that size,
# and docs/check_viewport.py measures the saved viewport.  Prints one result
# per case; exit status 1 when a case does not come out as stated.  Needs a
# linux64 build (cmake --preset linux64 && cmake --build --preset linux64)
# and the packages cc65, retroarch, libretro-nestopia,
# libretro-bsnes-mercury-balanced, xvfb and ffmpeg.  Set KEEP=DIR to keep
# the screenshots in DIR; with --pictures it also writes
# docs/viewport_vertical_1080.png and docs/viewport_paired_1080.png, each a
# crop of a stretched viewport beside the same part of an even one.
set -eu
cd "$(dirname "$0")/.."
filters="$PWD/build/linux64/retroarch"
cores=/usr/lib/x86_64-linux-gnu/libretro
checker="$PWD/docs/check_viewport.py"
work=$(mktemp -d)
xvfb=
cleanup() {
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
shots=${KEEP:-$work/shots}
mkdir -p "$shots"

docs/art/build.sh "$work"

# Presets for the larger scales, beside a copy of the module.
mkdir "$work/filters"
cp "$filters"/*.so "$work/filters/"
printf 'filter = scanline50\nscanline50_scale = 3\nscanline50_lines = vertical\n' \
    >"$work/filters/Scanline50_Vertical_3x.filt"
printf 'filter = scanline50\nscanline50_scale = 4\nscanline50_lines = vertical\n' \
    >"$work/filters/Scanline50_Vertical_4x.filt"
printf 'filter = scanline50\nscanline50_scale = 4\nscanline50_tall_frames = paired\n' \
    >"$work/filters/Scanline50_Paired_4x.filt"

# screen W H: a fresh Xvfb screen of W x H for the cases that follow.
screen() {
    [ -z "$xvfb" ] || kill "$xvfb"
    Xvfb -displayfd 3 -screen 0 "${1}x${2}x24" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    xvfb=$!
    while [ ! -s "$work/display" ]; do sleep 0.1; done
    display=":$(cat "$work/display")"
    rm "$work/display"
    height=$2
}

failed=0
# case NAME EXPECT PRESET SCALE SYSTEM FRAME ALONG [SETTING ...]: runs the
# scene (SYSTEM nes or sfc) through PRESET (of scale SCALE) to frame FRAME
# with the settings, and checks the lines along ALONG (rows or columns);
# EXPECT is even or uneven.
case_() {
    name=$1 expect=$2 preset=$3 scale=$4 system=$5 frame=$6 along=$7
    shift 7
    { cat <<CFG
config_save_on_exit = "false"
video_driver = "gl"
audio_driver = "null"
input_driver = "null"
gamemode_enable = "false"
menu_driver = "null"
video_font_enable = "false"
video_filter = "$preset"
video_smooth = "false"
video_gpu_screenshot = "true"
video_fullscreen = "true"
video_windowed_fullscreen = "true"
CFG
      for setting in "$@"; do echo "$setting"; done; } >"$work/retroarch.cfg"
    core=nestopia_libretro.so
    [ "$system" = nes ] || core=bsnes_mercury_balanced_libretro.so
    shot="$shots/$name.png"
    rm -f "$shot"
    DISPLAY=$display HOME="$work" XDG_CONFIG_HOME="$work" \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" DBUS_FATAL_WARNINGS=0 \
        timeout 60 retroarch -c "$work/retroarch.cfg" -L "$cores/$core" "$work/scene.$system" \
        --max-frames="$frame" --max-frames-ss --max-frames-ss-path="$shot" >"$work/log" 2>&1 || true
    echo "== $name ($height lines, $(basename "$preset"), frame $frame):${*:+ $*}"
    if [ ! -s "$shot" ]; then
        echo "  no screenshot"
        failed=1
        return
    fi
    if (cd "$shots" && python3 "$checker" "$name.png" "$along" "$scale"); then got=even; else got=uneven; fi
    if [ "$got" != "$expect" ]; then
        echo "  expected $expect"
        failed=1
    fi
}

integer='video_scale_integer = "true"'
core_aspect='aspect_ratio_index = "22"'
square='aspect_ratio_index = "21"'
custom='aspect_ratio_index = "23"'

# Horizontal lines, for the scales README advises: the NES core's 256 x 224
# picture at 3x on 720 lines, at 4x on 1080.
screen 1280 720
case_ horizontal-720-2x-integer-square uneven "$filters/Scanline50.filt" 2 nes 30 rows "$integer" "$square"
case_ horizontal-720-3x-integer-square even "$filters/Scanline50_3x.filt" 3 nes 30 rows "$integer" "$square"
case_ horizontal-720-3x-integer-core even "$filters/Scanline50_3x.filt" 3 nes 30 rows "$integer" "$core_aspect"
screen 1920 1080
case_ horizontal-1080-4x-integer-square even "$filters/Scanline50_4x.filt" 4 nes 30 rows "$integer" "$square"
case_ horizontal-1080-4x-integer-core even "$filters/Scanline50_4x.filt" 4 nes 30 rows "$integer" "$core_aspect"

# Vertical lines: the NES core's 256 x 224 picture, 512 x 448 through the
# vertical preset, 1024 x 896 at 4x.
case_ vertical-1080-default uneven "$filters/Scanline50_Vertical.filt" 2 nes 30 columns
case_ vertical-1080-integer-core uneven "$filters/Scanline50_Vertical.filt" 2 nes 30 columns "$integer" "$core_aspect"
case_ vertical-1080-integer-square even "$filters/Scanline50_Vertical.filt" 2 nes 30 columns "$integer" "$square"
case_ vertical-1080-4x-integer-square even "$work/filters/Scanline50_Vertical_4x.filt" 4 nes 30 columns "$integer" "$square"
case_ vertical-1080-custom even "$filters/Scanline50_Vertical.filt" 2 nes 30 columns "$custom" \
    'custom_viewport_width = "1024"' 'custom_viewport_height = "896"' \
    'custom_viewport_x = "448"' 'custom_viewport_y = "92"'
screen 1280 720
case_ vertical-720-integer-core uneven "$filters/Scanline50_Vertical.filt" 2 nes 30 columns "$integer" "$core_aspect"
case_ vertical-720-integer-square uneven "$filters/Scanline50_Vertical.filt" 2 nes 30 columns "$integer" "$square"
case_ vertical-720-3x-integer-square even "$work/filters/Scanline50_Vertical_3x.filt" 3 nes 30 columns "$integer" "$square"
case_ vertical-720-custom even "$filters/Scanline50_Vertical.filt" 2 nes 30 columns "$custom" \
    'custom_viewport_width = "1024"' 'custom_viewport_height = "672"' \
    'custom_viewport_x = "128"' 'custom_viewport_y = "24"'

# Paired lines: the SNES program's 224-line frame 40 and 448-line frame 100,
# both 512 x 448 through the paired preset, 1024 x 896 at 4x.
for frame in 40 100; do
    screen 1920 1080
    case_ paired-1080-default-"$frame" uneven "$filters/Scanline50_Paired.filt" 2 sfc "$frame" rows
    case_ paired-1080-integer-core-"$frame" even "$filters/Scanline50_Paired.filt" 2 sfc "$frame" rows "$integer" "$core_aspect"
    case_ paired-1080-integer-square-"$frame" even "$filters/Scanline50_Paired.filt" 2 sfc "$frame" rows "$integer" "$square"
    case_ paired-1080-4x-integer-square-"$frame" even "$work/filters/Scanline50_Paired_4x.filt" 4 sfc "$frame" rows "$integer" "$square"
    screen 1280 720
    case_ paired-720-integer-core-"$frame" uneven "$filters/Scanline50_Paired.filt" 2 sfc "$frame" rows "$integer" "$core_aspect"
    case_ paired-720-integer-square-"$frame" uneven "$filters/Scanline50_Paired.filt" 2 sfc "$frame" rows "$integer" "$square"
    case_ paired-720-custom-"$frame" even "$filters/Scanline50_Paired.filt" 2 sfc "$frame" rows "$custom" \
        'custom_viewport_width = "512"' 'custom_viewport_height = "448"' \
        'custom_viewport_x = "384"' 'custom_viewport_y = "136"'
    case_ paired-720-integer-overscale-"$frame" even "$filters/Scanline50_Paired.filt" 2 sfc "$frame" rows "$integer" "$square" \
        'video_scale_integer_overscale = "true"'
done

# side_by_side UNEVEN EVEN OUT: 128 x 96 crops around the robot, enlarged 3
# times: the default viewport (1411 x 1080) and the integer one (1024 x 896).
side_by_side() {
    ffmpeg -v error -y -i "$shots/$1.png" -i "$shots/$2.png" -filter_complex \
        "[0]crop=128:96:621:500,scale=iw*3:ih*3:flags=neighbor,pad=iw+8:ih:0:0:white[a];[1]crop=128:96:440:408,scale=iw*3:ih*3:flags=neighbor[b];[a][b]hstack" \
        "docs/$3"
    echo "docs/$3"
}
if [ "${1:-}" = --pictures ]; then
    side_by_side vertical-1080-default vertical-1080-integer-square viewport_vertical_1080.png
    side_by_side paired-1080-default-100 paired-1080-integer-square-100 viewport_paired_1080.png
fi
exit $failed
