# Sourced by build.sh and test.sh: installs whichever of the Debian packages
# named in "$@" are missing (as root with apt-get, else through sudo), or
# prints the exact command and stops.
ensure_packages() {
    missing=""
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing="$missing $package"
        fi
    done
    [ -z "$missing" ] && return 0

    needs_i386=""
    case "$missing" in *:i386*)
        dpkg --print-foreign-architectures | grep -qx i386 || needs_i386=yes ;;
    esac
    steps="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y$missing"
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
    $run apt-get -o DPkg::Lock::Timeout=900 update -qq
    $run env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq $missing
}

# The ARM builds use clang with Debian's cross libraries and binutils, which,
# unlike Debian's ARM cross compilers, install beside g++-multilib.
ARM_PACKAGES="clang binutils-aarch64-linux-gnu binutils-arm-linux-gnueabihf
    libc6-dev-arm64-cross libgcc-12-dev-arm64-cross libstdc++-12-dev-arm64-cross
    libc6-dev-armhf-cross libgcc-12-dev-armhf-cross libstdc++-12-dev-armhf-cross"
# The preview tool's libraries for the linux32 build are Debian's i386 ones,
# and its package's Depends are read from them and from libstdc++6:i386 (not
# from g++-multilib's lib32stdc++6) by dpkg-shlibdeps of dpkg-dev; the ARM
# builds fetch Debian's own into the build tree (preview/CMakeLists.txt).
BUILD_PACKAGES="cmake ninja-build g++ g++-multilib g++-mingw-w64-i686 g++-mingw-w64-x86-64
    googletest libbenchmark-dev libbenchmark-dev:i386 libpng-dev libpng-dev:i386 zlib1g-dev:i386
    libstdc++6:i386 dpkg-dev fakeroot $ARM_PACKAGES"
# The preview tool's benchmark runs it beside these programs.
PREVIEW_BENCH_PACKAGES="python3 ffmpeg imagemagick"
TEST_PACKAGES="$BUILD_PACKAGES wine wine32:i386 wine64 python3 python3-pefile python3-pyelftools
    libclang-rt-14-dev llvm clang-format git retroarch retroarch-dev ffmpeg qemu-user lintian dpkg-dev debootstrap
    xvfb libgl1-mesa-dri libgl-dev mesa-vulkan-drivers libvulkan-dev glslang-tools imagemagick
    cc65 libretro-nestopia libretro-bsnes-mercury-balanced"
