# Sourced by build.sh and test.sh: what this machine builds and tests, by its
# Debian architecture (dpkg's, which is the system's even where the kernel is
# 64-bit under a 32-bit system, as on Raspberry Pi OS).
#   MACHINE_ARCH      amd64, arm64, armhf or i386
#   NATIVE_PRESET     the build of this machine's own modules and packages
#   BUILD_PRESETS     the builds ./build.sh makes unless told which: all six
#                     on amd64, as the 32-bit Windows DLL is the first
#                     product; elsewhere the machine's own, which is what a
#                     board or an old PC is built on for
#   MACHINE_PRESETS   every build this machine can make (./build.sh all)
#   TEST_SUITES       every suite this machine runs (./test.sh)
#   ALL_SUITES        every suite any machine runs
#   suite_elsewhere SUITE   prints why this machine cannot run SUITE, or
#                           nothing when it can
MACHINE_ARCH=$(dpkg --print-architecture 2>/dev/null || echo unknown)
ALL_SUITES="linux64 linux32 linux32-scalar win32 win64 win32-scalar linux-arm64 linux-armhf shaders sanitize packages"
case $MACHINE_ARCH in
amd64)
    NATIVE_PRESET=linux64
    MACHINE_PRESETS="win32 win64 linux64 linux32 linux-arm64 linux-armhf"
    BUILD_PRESETS=$MACHINE_PRESETS
    TEST_SUITES=$ALL_SUITES
    ;;
arm64)
    NATIVE_PRESET=linux-arm64
    MACHINE_PRESETS="win32 win64 linux-arm64 linux-armhf"
    BUILD_PRESETS=$NATIVE_PRESET
    TEST_SUITES="linux-arm64 linux-armhf shaders sanitize"
    ;;
armhf)
    NATIVE_PRESET=linux-armhf
    MACHINE_PRESETS="win32 win64 linux-armhf"
    BUILD_PRESETS=$NATIVE_PRESET
    TEST_SUITES="linux-armhf"
    ;;
i386)
    NATIVE_PRESET=linux32
    MACHINE_PRESETS="win32 win64 linux32"
    BUILD_PRESETS=$NATIVE_PRESET
    TEST_SUITES="linux32 linux32-scalar"
    ;;
*)
    echo "$(basename "$0"): this is a '$MACHINE_ARCH' machine; scanline50 builds on Debian's amd64, arm64, armhf and i386" >&2
    exit 1
    ;;
esac

suite_elsewhere() {
    case " $TEST_SUITES " in *" $1 "*) return 0 ;; esac
    case $1 in
    win*) echo "its DLLs run under an x86 Wine: on amd64 machines" ;;
    linux64) echo "x86-64 programs: on amd64 machines" ;;
    linux32*) echo "i686 programs: on amd64 and i386 machines" ;;
    linux-arm64) echo "arm64 programs, built with arm64 binutils: on amd64 and arm64 machines" ;;
    linux-armhf) echo "armhf programs, built with armhf binutils: on amd64, arm64 and armhf machines" ;;
    shaders) echo "GLES in Debian's arm64 RetroArch and desktop GL in its amd64 one: on amd64 and arm64 machines" ;;
    sanitize) echo "the sanitizers' runtime: on amd64 and arm64 machines" ;;
    packages) echo "checks the packages of every platform, which amd64 machines build: on amd64 machines" ;;
    esac
}
