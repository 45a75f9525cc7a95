#!/bin/sh
# Builds every module and RetroArch filter this machine builds (all six on
# an amd64 machine; scripts/machine.sh) and draws the built-in test frame
# through this machine's own module: ./build.sh
# Only this machine's own build:        ./build.sh native
# Runs the benchmark (x86 machines):    ./build.sh bench [Google Benchmark flags]
# Counts the ARM modules' instructions per frame under qemu-user and models
# their cycles with llvm-mca: ./build.sh bench-arm
# Times the preview tool beside ffmpeg and ImageMagick: ./build.sh bench-preview [--rounds N]
# Builds them and makes the release packages, the Debian packages of the
# RetroArch filter and of the preview tool, and SHA256SUMS in build/dist/:
#                                       ./build.sh dist [native]
set -eu

usage() {
    echo "usage: ./build.sh [native]                    build the modules and the RetroArch filters, draw the test frame"
    echo "       ./build.sh dist [native]               build them and make the release packages in build/dist/"
    echo "       ./build.sh bench [FLAG]                run the benchmark, with Google Benchmark's flags"
    echo "       ./build.sh bench-arm                   count the ARM modules' instructions per frame under qemu-user, model their cycles"
    echo "       ./build.sh bench-preview [--rounds N]  time the preview tool beside ffmpeg and ImageMagick"
    echo "native: only this machine's own modules and packages, not the other platforms'"
}
# refuse WORD: stops on a word this script does not take.
refuse() {
    echo "build.sh: unknown word '$1'" >&2
    usage >&2
    exit 2
}
dist=""
native=""
if [ $# -gt 0 ]; then
    case "$1" in
    bench | bench-preview) ;;
    dist | native)
        if [ "$1" = dist ]; then dist=yes; else native=yes; fi
        if [ $# -gt 1 ]; then
            if [ -n "$native" ] || [ "$2" != native ]; then refuse "$2"; fi
            native=yes
            [ $# -eq 2 ] || refuse "$3"
        fi
        ;;
    bench-arm) [ $# -eq 1 ] || refuse "$2" ;;
    -h | --help)
        usage
        exit 0
        ;;
    *) refuse "$1" ;;
    esac
fi

cd "$(dirname "$0")"
. scripts/machine.sh
. scripts/ensure-packages.sh

if [ "${1:-}" = bench ]; then
    case $MACHINE_ARCH in amd64 | i386) ;; *)
        echo "build.sh: the benchmark times x86 code against x86 peers; this is a $MACHINE_ARCH machine" >&2
        exit 1
        ;;
    esac
    shift
    ensure_packages $(build_packages "$NATIVE_PRESET")
    cmake --preset "$NATIVE_PRESET" >/dev/null
    cmake --build --preset "$NATIVE_PRESET" --target blit_bench
    exec "build/$NATIVE_PRESET/bench/blit_bench" "$@"
fi

if [ "${1:-}" = bench-arm ]; then
    # Beside Debian's own Scanline2x of each architecture, from the root of
    # Debian's RetroArch the ARM RetroArch suites unpack (once).
    case " $BUILD_PRESETS " in *" linux-arm64 "*) ;; *)
        echo "build.sh: bench-arm counts the arm64 and armhf builds, which a $MACHINE_ARCH machine does not make" >&2
        exit 1
        ;;
    esac
    # llvm-19 for its Neoverse N1 model, which llvm 14 lacks.
    ensure_packages $(build_packages linux-arm64 linux-armhf) qemu-user python3 llvm llvm-19
    for preset in linux-arm64 linux-armhf; do
        cmake --preset "$preset" >/dev/null
        cmake --build --preset "$preset" --target count_frames
        case $preset in linux-arm64) arch=arm64 ;; *) arch=armhf ;; esac
        sh tests/retroarch/debian_retroarch.sh "$arch" "build/$preset/debian-retroarch"
    done
    exec python3 bench/counted/count_frames.py \
        build/linux-arm64/bench/counted/counted.json build/linux-armhf/bench/counted/counted.json
fi

if [ "${1:-}" = bench-preview ]; then
    shift
    ensure_packages $(build_packages "$NATIVE_PRESET") $PREVIEW_BENCH_PACKAGES
    cmake --preset "$NATIVE_PRESET" >/dev/null
    cmake --build --preset "$NATIVE_PRESET" --target scanline50-preview
    exec python3 bench/preview_bench.py "build/$NATIVE_PRESET/scanline50-preview" "$@"
fi

PRESETS=$BUILD_PRESETS
[ -n "$native" ] && PRESETS=$NATIVE_PRESET
ensure_packages $(build_packages $PRESETS)

if [ -n "$dist" ]; then
    # Whoever builds, and wherever, every archive entry gets one time (zip
    # files store it as a local time, so UTC is the local time here) and the
    # owner root: the last commit's, in a git checkout or a source archive,
    # else the newest file's (scripts/source-date-epoch.sh).
    SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(scripts/source-date-epoch.sh)}
    TZ=UTC
    LC_ALL=C
    export SOURCE_DATE_EPOCH TZ LC_ALL
fi

for preset in $PRESETS; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
done

if [ -n "$dist" ]; then
    rm -rf build/dist
    mkdir -p build/dist
    for preset in $PRESETS; do
        (cd "build/$preset" && fakeroot cpack -D CPACK_OUTPUT_FILE_PREFIX="$PWD/../dist" >/dev/null)
        # Each Linux build also makes the Debian packages for its architecture.
        case $preset in linux*)
            cmake --build --preset "$preset" --target debian_package >/dev/null
            cp "build/$preset/debian/"*.deb build/dist/
            ;;
        esac
    done
    cd build/dist
    sha256sum -- scanline50-* >SHA256SUMS
    echo
    echo "Packages in build/dist:"
    cat SHA256SUMS
    exit 0
fi

echo
echo "Modules:"
for preset in $PRESETS; do
    for module in build/$preset/scanline50.dll build/$preset/scanline50.so; do
        if [ -f "$module" ]; then
            printf '  %-42s %6d bytes\n' "$module" "$(wc -c < "$module")"
        fi
    done
done
echo "RetroArch video filters, each folder a module and its presets:"
for preset in $PRESETS; do
    for module in build/$preset/retroarch/scanline50.*; do
        printf '  %-42s %6d bytes, %s\n' "$module" "$(wc -c < "$module")" \
            "$(cd "build/$preset/retroarch" && ls *.filt | tr '\n' ' ')"
    done
done

# The built-in test frame drawn through this machine's own module by the
# preview tool, which loads it by path as a host does.
tool=build/$NATIVE_PRESET/scanline50-preview
mkdir -p build/demo
"$tool" -o build/demo/scanlines.png
"$tool" --side-by-side -o build/demo/compare.png
echo
echo "The test frame through build/$NATIVE_PRESET/scanline50.so:"
echo "  build/demo/scanlines.png   filtered, 640 x 480"
echo "  build/demo/compare.png     plain 2x enlargement left, filtered right"
