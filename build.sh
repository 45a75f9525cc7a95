#!/bin/sh
# Builds the modules and RetroArch filters this machine builds by default
# (all six on an amd64 machine, its own elsewhere; scripts/machine.sh) and
# draws the built-in test frame through this machine's own module: ./build.sh
# Only this machine's own build:        ./build.sh native
# Every build this machine makes:       ./build.sh all
# Those builds alone:                   ./build.sh win32 linux-armhf ...
# Runs the benchmark (x86 machines):    ./build.sh bench [Google Benchmark flags]
# Counts the ARM modules' instructions per frame under qemu-user and models
# their cycles with llvm-mca: ./build.sh bench-arm
# Times the preview tool beside ffmpeg and ImageMagick: ./build.sh bench-preview [--rounds N]
# Builds them and makes the release packages, the Debian packages of the
# RetroArch filter and of the preview tool, and SHA256SUMS in build/dist/:
#                                       ./build.sh dist [native | all | PRESET...]
# It installs only what those builds need and compiles no test and no
# benchmark; ./test.sh adds the tests in the same build folders.
set -eu

cd "$(dirname "$0")"
. scripts/machine.sh

usage() {
    echo "usage: ./build.sh [BUILDS]                    build the modules and the RetroArch filters, draw the test frame"
    echo "       ./build.sh dist [BUILDS]               build them and make the release packages in build/dist/"
    echo "       ./build.sh bench [FLAG]                run the benchmark, with Google Benchmark's flags"
    echo "       ./build.sh bench-arm                   count the ARM modules' instructions per frame under qemu-user, model their cycles"
    echo "       ./build.sh bench-preview [--rounds N]  time the preview tool beside ffmpeg and ImageMagick"
    echo "BUILDS: native, all, or build names; unless named, all six on amd64, the machine's own on arm64, armhf and i386"
    echo "This $MACHINE_ARCH machine makes: $MACHINE_PRESETS (native: $NATIVE_PRESET)"
}
# refuse WORD: stops on a word this script does not take.
refuse() {
    echo "build.sh: unknown word '$1'" >&2
    usage >&2
    exit 2
}
dist=""
PRESETS=$BUILD_PRESETS
case "${1:-}" in
bench | bench-preview) ;;
bench-arm) [ $# -eq 1 ] || refuse "$2" ;;
-h | --help)
    usage
    exit 0
    ;;
*)
    if [ "${1:-}" = dist ]; then
        dist=yes
        shift
    fi
    if [ "${1:-}" = native ] || [ "${1:-}" = all ]; then
        [ $# -eq 1 ] || refuse "$2"
        if [ "$1" = native ]; then PRESETS=$NATIVE_PRESET; else PRESETS=$MACHINE_PRESETS; fi
        shift
    elif [ $# -gt 0 ]; then
        PRESETS=""
    fi
    # Builds by name, each once.
    for word in "$@"; do
        case " $MACHINE_PRESETS " in *" $word "*) ;; *)
            case $word in win32 | win64 | linux64 | linux32 | linux-arm64 | linux-armhf)
                echo "build.sh: this $MACHINE_ARCH machine does not make $word; it makes $MACHINE_PRESETS" >&2
                exit 2
                ;;
            esac
            refuse "$word"
            ;;
        esac
        case " $PRESETS " in *" $word "*) refuse "$word" ;; esac
        PRESETS="${PRESETS:+$PRESETS }$word"
    done
    ;;
esac

. scripts/ensure-packages.sh

# configure PRESET [OPTION...]: a build folder made here is configured as
# ./test.sh configures it, warnings as errors, but without the tests and the
# benchmarks; one that exists keeps its settings, tests and all, so that
# neither script rebuilds what the other built.
configure() {
    preset=$1
    shift
    if [ -f "build/$preset/CMakeCache.txt" ]; then
        cmake --preset "$preset" "$@" >/dev/null
    else
        cmake --preset "$preset" -DSCANLINE50_WERROR=ON -DSCANLINE50_TESTS=OFF "$@" >/dev/null
    fi
}

if [ "${1:-}" = bench ]; then
    case $MACHINE_ARCH in amd64 | i386) ;; *)
        echo "build.sh: the benchmark times x86 code against x86 peers; this is a $MACHINE_ARCH machine" >&2
        exit 1
        ;;
    esac
    shift
    ensure_packages $(build_packages "$NATIVE_PRESET") $(test_build_packages "$NATIVE_PRESET")
    configure "$NATIVE_PRESET" -DSCANLINE50_TESTS=ON
    cmake --build --preset "$NATIVE_PRESET" --target blit_bench
    exec "build/$NATIVE_PRESET/bench/blit_bench" "$@"
fi

if [ "${1:-}" = bench-arm ]; then
    # Beside Debian's own Scanline2x of each architecture, from the root of
    # Debian's RetroArch the ARM RetroArch suites unpack (once).
    case " $MACHINE_PRESETS " in *" linux-arm64 "*) ;; *)
        echo "build.sh: bench-arm counts the arm64 and armhf builds, which a $MACHINE_ARCH machine does not make" >&2
        exit 1
        ;;
    esac
    # llvm-19 for its Neoverse N1 model, which llvm 14 lacks.
    ensure_packages $(build_packages linux-arm64 linux-armhf) $(test_build_packages linux-arm64 linux-armhf) qemu-user python3 llvm llvm-19
    for preset in linux-arm64 linux-armhf; do
        configure "$preset" -DSCANLINE50_TESTS=ON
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
    configure "$NATIVE_PRESET"
    cmake --build --preset "$NATIVE_PRESET" --target scanline50-preview
    exec python3 bench/preview_bench.py "build/$NATIVE_PRESET/scanline50-preview" "$@"
fi

# What the packages recommend (clang's LLVM development files, dpkg-dev's
# build-essential, and the rest) no build here uses.
ensure_packages --no-install-recommends $(build_packages $PRESETS)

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
    configure "$preset"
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
# preview tool, which loads it by path as a host does, when it was built.
case " $PRESETS " in *" $NATIVE_PRESET "*) ;; *) exit 0 ;; esac
tool=build/$NATIVE_PRESET/scanline50-preview
mkdir -p build/demo
"$tool" -o build/demo/scanlines.png
"$tool" --side-by-side -o build/demo/compare.png
echo
echo "The test frame through build/$NATIVE_PRESET/scanline50.so:"
echo "  build/demo/scanlines.png   filtered, 640 x 480"
echo "  build/demo/compare.png     plain 2x enlargement left, filtered right"
