#!/bin/sh
# Makes docs/shaders.png: the shader suite's core, drawing colour bars in
# RGB565, in RetroArch's gl driver under Xvfb, through the CPU filter (left)
# and through scanline50.glslp with SCANLINE50_RGB565 = 1 (right), which
# must give the same picture.  Needs the shaders build (./test.sh shaders).
set -eu
cd "$(dirname "$0")/.."
build=build/shaders
python3 tests/shaders/run_shaders.py --picture docs/shaders.png \
    --slang-host "$build/tests/shaders/slang_host" \
    --core-rgb565 "$build/tests/shaders/scanline50_pattern_rgb565_libretro.so" \
    --core-xrgb8888 "$build/tests/shaders/scanline50_pattern_xrgb8888_libretro.so" \
    --core-gpu "$build/tests/shaders/scanline50_gl_pattern_libretro.so" \
    --cpu-filter "$build/retroarch/scanline50.so" --shaders shaders --log-dir "$build/picture-logs"
