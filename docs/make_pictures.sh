#!/bin/sh
# Makes the pictures of the looks, docs/look_*.png, docs/compare.png and
# docs/shader_*.png: the project's own scene (docs/art/) built with cc65 and
# run in Debian's real libretro cores, nestopia (NES) and
# bsnes-mercury-balanced (SNES), by RetroArch through each preset; the
# filtered frame is recorded losslessly (null video driver), the shader's
# frame saved by the gl driver under Xvfb, and a crop of it enlarged twice.
# compare.png is the NES frame recorded without a filter, through
# scanline50-preview --side-by-side.  Needs a linux64 build (cmake --preset
# linux64 && cmake --build --preset linux64) and the packages cc65,
# retroarch, libretro-nestopia, libretro-bsnes-mercury-balanced, ffmpeg and
# xvfb.
set -eu
cd "$(dirname "$0")/.."
filters="$PWD/build/linux64/retroarch"
preview="$PWD/build/linux64/scanline50-preview"
cores=/usr/lib/x86_64-linux-gnu/libretro
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

docs/art/build.sh "$work"

# Brightness 100 and 62.5, and paired frames with hybrid lines, have no
# preset of their own: a copy of the module and presets beside it.
mkdir "$work/filters"
cp "$filters"/*.so "$work/filters/"
printf 'filter = scanline50\nscanline50_brightness = 100\n' >"$work/filters/Scanline50_100.filt"
printf 'filter = scanline50\nscanline50_brightness = 62.5\n' >"$work/filters/Scanline50_62.5.filt"
printf 'filter = scanline50\nscanline50_tall_frames = paired\nscanline50_hybrid = on\n' \
    >"$work/filters/Scanline50_Paired_Hybrid.filt"

printf 'vcodec = ffv1\npix_fmt = bgr0\nformat = matroska\n' >"$work/record.cfg"

# record PRESET CORE PROGRAM WxH FRAME OUT: the filtered frame FRAME (from 0)
# as OUT.png.
record() {
    cat >"$work/retroarch.cfg" <<CFG
config_save_on_exit = "false"
video_driver = "null"
audio_driver = "null"
input_driver = "null"
gamemode_enable = "false"
video_filter = "$1"
video_post_filter_record = "true"
CFG
    rm -f "$work/frames.mkv"
    HOME="$work" XDG_CONFIG_HOME="$work" DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" \
        DBUS_FATAL_WARNINGS=0 timeout 60 retroarch -c "$work/retroarch.cfg" \
        -L "$cores/$2" "$work/$3" --max-frames=$(($5 + 1)) \
        -r "$work/frames.mkv" --recordconfig="$work/record.cfg" --size="$4" >/dev/null 2>&1
    ffmpeg -v error -y -i "$work/frames.mkv" -vf "select=eq(n\\,$5)" -frames:v 1 "$work/$6.png"
}

# crop FRAME W:H:X:Y OUT: a W x H crop of a recorded frame, enlarged twice.
crop() {
    ffmpeg -v error -y -i "$work/$1.png" \
        -vf "crop=$2,scale=iw*2:ih*2:flags=neighbor" docs/"$3"
    echo "docs/$3"
}

nes=nestopia_libretro.so
snes=bsnes_mercury_balanced_libretro.so
# The NES core shows 256 x 224 (8 lines cut top and bottom); frame 30 is
# long after the program turned the picture on.
for look in 0:Scanline50_Black 25:Scanline50_Dark 50:Scanline50 75:Scanline50_Light; do
    record "$filters/${look#*:}.filt" $nes scene.nes 512x448 30 nes
    crop nes 192:160:160:102 "look_2x_${look%%:*}.png"
done
record "" $nes scene.nes 256x224 30 plain
"$preview" --side-by-side "$work/plain.png" -o "$work/compare.png"
ffmpeg -v error -y -i "$work/compare.png" -filter_complex \
    "[0]crop=192:160:160:102,scale=iw*2:ih*2:flags=neighbor,pad=iw+8:ih:0:0:white[a];[0]crop=192:160:672:102,scale=iw*2:ih*2:flags=neighbor[b];[a][b]hstack" \
    docs/compare.png
echo docs/compare.png
record "$work/filters/Scanline50_100.filt" $nes scene.nes 512x448 30 nes
crop nes 192:160:160:102 look_2x_100.png
record "$filters/Scanline50_3x.filt" $nes scene.nes 768x672 30 nes
crop nes 192:160:276:240 look_3x.png
record "$filters/Scanline50_4x.filt" $nes scene.nes 1024x896 30 nes
crop nes 192:160:384:346 look_4x.png
record "$filters/Scanline50_Vertical.filt" $nes scene.nes 512x448 30 nes
crop nes 192:160:160:102 look_vertical.png

# The SNES program draws frames 0-63 in 224 lines, 64-127 in 448 interlaced
# lines (each line twice): frame 40 and frame 100.
record "$filters/Scanline50_Paired.filt" $snes scene.sfc 512x448 100 tall
record "$filters/Scanline50_Paired.filt" $snes scene.sfc 512x448 40 short
ffmpeg -v error -y -i "$work/short.png" -i "$work/tall.png" -filter_complex \
    "[0]crop=192:160:160:102,scale=iw*2:ih*2:flags=neighbor,pad=iw+8:ih:0:0:white[a];[1]crop=192:160:160:102,scale=iw*2:ih*2:flags=neighbor[b];[a][b]hstack" \
    docs/look_paired.png
echo docs/look_paired.png
# The same 448-line frame through the 2x preset is 896 rows high: the same
# part of the picture, enlarged twice across and once down to the height of
# the others.
record "$filters/Scanline50.filt" $snes scene.sfc 512x896 100 tall
ffmpeg -v error -y -i "$work/tall.png" \
    -vf "crop=192:320:160:204,scale=iw*2:ih:flags=neighbor" docs/look_paired_full.png
echo docs/look_paired_full.png

# The line controls: brightness 62.5 (an odd eighth), one dimmed row of four
# (Scanline50_4x_Thin.filt), hybrid lines (Scanline50_Hybrid.filt), and the
# paired 224- and 448-line frames with hybrid lines.
record "$work/filters/Scanline50_62.5.filt" $nes scene.nes 512x448 30 nes
crop nes 192:160:160:102 look_2x_62.5.png
record "$filters/Scanline50_4x_Thin.filt" $nes scene.nes 1024x896 30 nes
crop nes 192:160:384:346 look_4x_thin.png
record "$filters/Scanline50_Hybrid.filt" $nes scene.nes 512x448 30 nes
crop nes 192:160:160:102 look_hybrid.png
record "$work/filters/Scanline50_Paired_Hybrid.filt" $snes scene.sfc 512x448 100 tall
record "$work/filters/Scanline50_Paired_Hybrid.filt" $snes scene.sfc 512x448 40 short
ffmpeg -v error -y -i "$work/short.png" -i "$work/tall.png" -filter_complex \
    "[0]crop=192:160:160:102,scale=iw*2:ih*2:flags=neighbor,pad=iw+8:ih:0:0:white[a];[1]crop=192:160:160:102,scale=iw*2:ih*2:flags=neighbor[b];[a][b]hstack" \
    docs/look_paired_hybrid.png
echo docs/look_paired_hybrid.png

# The shader's looks: RetroArch's gl driver (Mesa) under Xvfb draws the
# frame through a preset of scanline50.glsl's 2x pass, integer scale 2 at
# 1:1 pixels (a 512 x 448 viewport for both cores), and saves what it shows
# (GPU screenshot); the same crops as above.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb; rm -rf "$work"' EXIT
while [ ! -s "$work/display" ]; do sleep 0.1; done

# shoot CORE PROGRAM FRAME OUT NAME=VALUE...: the frame FRAME (from 0) as
# OUT.png, with those shader parameters.
shoot() {
    core=$1 program=$2 frame=$3 out=$4
    shift 4
    {
        echo 'shaders = "1"'
        echo "shader0 = \"$PWD/shaders/scanline50.glsl\""
        echo 'filter_linear0 = "false"'
        echo 'scale_type0 = "source"'
        echo 'scale0 = "2.000000"'
        echo "parameters = \"$(echo "$@" | sed 's/=[^ ]*//g; s/ /;/g')\""
        for parameter; do echo "${parameter%%=*} = \"${parameter#*=}\""; done
    } >"$work/shader.glslp"
    cat >"$work/retroarch.cfg" <<CFG
config_save_on_exit = "false"
video_driver = "gl"
video_scale = "2"
video_scale_integer = "true"
aspect_ratio_index = "21"
video_smooth = "false"
video_gpu_screenshot = "true"
video_shader_enable = "true"
audio_driver = "null"
input_driver = "null"
menu_driver = "null"
midi_driver = "null"
gamemode_enable = "false"
CFG
    rm -f "$work/$out.png"
    DISPLAY=":$(cat "$work/display")" HOME="$work" XDG_CONFIG_HOME="$work" \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" DBUS_FATAL_WARNINGS=0 \
        timeout 60 retroarch -c "$work/retroarch.cfg" -L "$cores/$core" "$work/$program" \
        --set-shader="$work/shader.glslp" --max-frames=$((frame + 1)) --max-frames-ss \
        --max-frames-ss-path="$work/$out.png" >"$work/$out.log" 2>&1
}

# Both cores draw XRGB8888: SCANLINE50_RGB565 stays 0.
shoot $snes scene.sfc 100 paired SCANLINE50_TALL_FRAMES=1
shoot $snes scene.sfc 100 full
ffmpeg -v error -y -i "$work/paired.png" -i "$work/full.png" -filter_complex \
    "[0]crop=192:160:160:102,scale=iw*2:ih*2:flags=neighbor,pad=iw+8:ih:0:0:white[a];[1]crop=192:160:160:102,scale=iw*2:ih*2:flags=neighbor[b];[a][b]hstack" \
    docs/shader_paired.png
echo docs/shader_paired.png
shoot $nes scene.nes 30 vertical SCANLINE50_LINES=1
crop vertical 192:160:160:102 shader_vertical.png
