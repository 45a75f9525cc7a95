# Sourced by build.sh and test.sh, after scripts/machine.sh:
#   ensure_packages [--no-install-recommends] PACKAGE...   installs whichever
#       are missing (as root with apt-get, else through sudo), or prints the
#       exact command and stops; with the option, without what they
#       recommend.  apt is asked first what it would do: if that removes or
#       downgrades any package, it stops before changing anything and says
#       which.
#   build_packages PRESET...     the Debian packages those builds need on
#       this machine to make what they ship
#   test_build_packages PRESET...   what their tests and benchmarks need on
#       top
#   test_packages SUITE...       the same for those test suites, with what
#       the suites run their programs with
ensure_packages() {
    recommends=""
    if [ "${1:-}" = --no-install-recommends ]; then
        recommends=$1
        shift
    fi
    missing=""
    for package in "$@"; do
        case "$missing " in *" $package "*) continue ;; esac
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing="$missing $package"
        fi
    done
    [ -z "$missing" ] && return 0

    needs_i386=""
    case "$missing" in *:i386*)
        dpkg --print-foreign-architectures | grep -qx i386 || needs_i386=yes ;;
    esac
    steps="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-remove${recommends:+ $recommends}$missing"
    [ -n "$needs_i386" ] && steps="dpkg --add-architecture i386 && $steps"

    if [ "$(id -u)" -eq 0 ]; then
        run=""
    elif command -v sudo >/dev/null 2>&1; then
        run="sudo"
    else
        echo "Missing packages:$missing" >&2
        echo "Install them as root with:" >&2
        echo "  $steps" >&2
        exit 1
    fi
    echo "Installing:$missing"
    [ -n "$needs_i386" ] && $run dpkg --add-architecture i386
    # Another apt run (a second checkout's test.sh) is waited for, not failed on.
    if ! $run apt-get -o DPkg::Lock::Timeout=900 update -qq; then
        packages_unchanged
        exit 1
    fi
    packages_harmless $missing || exit 1
    $run env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y --no-remove $recommends $missing ||
        exit 1
}

# packages_harmless PACKAGE...: whether apt would install them (with
# $recommends) without removing or downgrading anything, from its
# simulation; if not, says which package and why, undoes the i386
# architecture added for them, and fails.
packages_harmless() {
    if ! plan=$(LC_ALL=C apt-get -s install $recommends "$@" 2>&1); then
        echo "$plan" | grep -v '^\(Inst\|Conf\|Remv\) ' >&2
        echo "apt cannot install $*; nothing was changed." >&2
        packages_unchanged
        return 1
    fi
    harm=$(echo "$plan" | apt_harm)
    [ -z "$harm" ] && return 0
    # Which of the packages asked for brings it, each asked alone.
    culprits=""
    for package in "$@"; do
        [ -n "$(LC_ALL=C apt-get -s install $recommends "$package" 2>/dev/null | apt_harm)" ] &&
            culprits="$culprits $package"
    done
    echo "Installing${culprits:- $*} would make apt$harm; nothing was changed." >&2
    echo "Install it yourself if you mean to, or build only this machine's own packages: ./build.sh dist native" >&2
    packages_unchanged
    return 1
}

# apt_harm < SIMULATION: " remove NAME ..." and " downgrade NAME (OLD to NEW)"
# for what an `apt-get -s` run would remove and downgrade, else nothing.
apt_harm() {
    plan=$(cat)
    # "Remv NAME [VERSION]"; "Inst NAME [OLD] (NEW ...)" when it replaces OLD.
    removed=$(echo "$plan" | sed -n 's/^Remv \([^ ]*\).*/\1/p' | tr '\n' ' ')
    downgraded=$(echo "$plan" | sed -n 's/^Inst \([^ ]*\) \[\([^]]*\)\] (\([^ ]*\) .*/\1 \2 \3/p' |
        while read -r name old new; do
            if dpkg --compare-versions "$new" lt "$old"; then printf '%s ' "$name ($old to $new)"; fi
        done)
    [ -n "$removed" ] && printf ' remove %s' "${removed% }"
    [ -n "$removed" ] && [ -n "$downgraded" ] && printf ' and'
    [ -n "$downgraded" ] && printf ' downgrade %s' "${downgraded% }"
    return 0
}

# The i386 architecture this run added, taken away again when it installs
# nothing.
packages_unchanged() {
    if [ -n "$needs_i386" ]; then
        $run dpkg --remove-architecture i386
    fi
}

# The packages every build needs, then each build's compiler and libraries on
# this machine: a native build takes the machine's, a cross build Debian's
# cross libraries and binutils, or multiarch ones.
build_packages() {
    words="cmake ninja-build libpng-dev dpkg-dev fakeroot"
    for preset in "$@"; do
        case $preset-$MACHINE_ARCH in
        win32-*) words="$words g++-mingw-w64-i686" ;;
        win64-*) words="$words g++-mingw-w64-x86-64" ;;
        linux64-amd64 | linux32-i386) words="$words g++" ;;
        # The preview tool's libraries for this build are Debian's i386 ones,
        # and its package's Depends are read from them and from
        # libstdc++6:i386 (not from g++-multilib's lib32stdc++6).
        linux32-amd64) words="$words g++-multilib libpng-dev:i386 zlib1g-dev:i386 libstdc++6:i386" ;;
        linux-arm64-arm64 | linux-armhf-armhf) words="$words clang" ;;
        # clang with Debian's cross libraries and binutils, which, unlike
        # Debian's ARM cross compilers, install beside g++-multilib; the
        # preview tool's libraries are fetched into the build tree
        # (preview/CMakeLists.txt).
        linux-arm64-*)
            words="$words clang binutils-aarch64-linux-gnu libc6-dev-arm64-cross libgcc-12-dev-arm64-cross
                libstdc++-12-dev-arm64-cross" ;;
        linux-armhf-*)
            words="$words clang binutils-arm-linux-gnueabihf libc6-dev-armhf-cross libgcc-12-dev-armhf-cross
                libstdc++-12-dev-armhf-cross" ;;
        esac
    done
    echo $words
}

# What a build's tests and benchmark take beside it: GoogleTest, built from
# its sources, the machine's g++ and Python for the suites' own programs and
# checks, and Google Benchmark for the x86 Linux builds' benchmark.
test_build_packages() {
    words="g++ googletest python3"
    for preset in "$@"; do
        case $preset-$MACHINE_ARCH in
        linux64-amd64 | linux32-i386) words="$words libbenchmark-dev" ;;
        linux32-amd64) words="$words libbenchmark-dev:i386" ;;
        esac
    done
    echo $words
}

# What the suites run their programs with, beside what they build.
test_packages() {
    words="python3 python3-pefile python3-pyelftools llvm clang-format git"
    for suite in "$@"; do
        case $suite in
        linux32-scalar) preset=linux32 ;;
        win32-scalar) preset=win32 ;;
        *) preset=$suite ;;
        esac
        words="$words $(build_packages "$preset") $(test_build_packages "$preset")"
        case $suite-$MACHINE_ARCH in
        win*) words="$words wine wine32:i386 wine64" ;;
        linux64-*) words="$words retroarch retroarch-dev ffmpeg xvfb libgl1-mesa-dri cc65
                       libretro-nestopia libretro-bsnes-mercury-balanced" ;;
        # Instructions are counted under qemu on an ARM machine too.
        linux-arm64-arm64) words="$words retroarch retroarch-dev ffmpeg qemu-user" ;;
        # Without NEON, the 32-bit ARM suite runs on a core qemu emulates.
        linux-armhf-armhf) words="$words retroarch retroarch-dev ffmpeg qemu-user" ;;
        linux-arm*) words="$words retroarch-dev ffmpeg qemu-user" ;;
        shaders-amd64) words="$words retroarch retroarch-dev ffmpeg qemu-user xvfb libgl1-mesa-dri libgl-dev
                       mesa-vulkan-drivers libvulkan-dev glslang-tools" ;;
        # The machine's own RetroArch, a GLES build, on Mesa's EGL and drivers.
        shaders-arm64) words="$words retroarch retroarch-dev ffmpeg xvfb libgl1-mesa-dri libegl-mesa0
                       mesa-vulkan-drivers libvulkan-dev glslang-tools" ;;
        sanitize-*) words="$words clang libclang-rt-14-dev" ;;
        packages-*) words="$words $(build_packages $BUILD_PRESETS) $(test_build_packages $BUILD_PRESETS) retroarch qemu-user lintian debootstrap xvfb
                       libgl1-mesa-dri imagemagick" ;;
        esac
    done
    echo $words
}

# The preview tool's benchmark runs it beside these programs.
PREVIEW_BENCH_PACKAGES="python3 ffmpeg imagemagick"
