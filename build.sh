#!/bin/sh
# Builds the four modules: ./build.sh
# Runs the benchmark:      ./build.sh bench [Google Benchmark flags]
set -eu
cd "$(dirname "$0")"
. scripts/ensure-packages.sh
ensure_packages $BUILD_PACKAGES

PRESETS="win32 win64 linux64 linux32"

if [ "${1:-}" = bench ]; then
    shift
    cmake --preset linux64 >/dev/null
    cmake --build --preset linux64 --target blit_bench
    exec build/linux64/bench/blit_bench "$@"
fi

for preset in $PRESETS; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
done

echo
echo "Modules:"
for module in build/win32/scanline50.dll build/win64/scanline50.dll \
              build/linux64/scanline50.so build/linux32/scanline50.so; do
    printf '  %-30s %6d bytes\n' "$module" "$(wc -c < "$module")"
done
