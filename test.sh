#!/bin/sh
# Builds and runs the test suites of every preset this machine runs
# (scripts/machine.sh: all of them on an amd64 machine), native, under Wine
# and under qemu-user, then checks the release packages, then the formatting
# of every C and C++ file:
#   ./test.sh                  everything this machine runs
#   ./test.sh linux64 win32    the suites of those presets only
#   ./test.sh shaders          the shader presets, in RetroArch and in Vulkan
#   ./test.sh packages         the release packages only (./build.sh dist, then
#                              their checks)
#   ./test.sh quickstart-arm64 README's quick start on a fresh Debian 12 arm64,
#                              under qemu-user (long: never in the default run)
#   ./test.sh --help           the usage and the suites' names
# Ends with one line, "N passed, N failed", counting tests, and exits non-zero
# if any test fails or any suite could not be built or run.
set -u

cd "$(dirname "$0")"
. scripts/machine.sh
# Suites run only when named.
ON_REQUEST="quickstart-arm64"
usage() {
    echo "usage: ./test.sh             every suite this machine runs, then the formatting check"
    echo "       ./test.sh SUITE...    those suites, then the formatting check"
    echo "The suites: $ALL_SUITES $ON_REQUEST"
    echo "This $MACHINE_ARCH machine runs: $TEST_SUITES"
}
# Checked before anything is installed or built.
for word in "$@"; do
    case "$word" in -h | --help)
        usage
        exit 0
        ;;
    esac
done
for word in "$@"; do
    case " $ALL_SUITES $ON_REQUEST " in
    *" $word "*) ;;
    *)
        echo "test.sh: no suite named '$word'" >&2
        usage >&2
        exit 2
        ;;
    esac
    elsewhere=$(suite_elsewhere "$word")
    if [ -n "$elsewhere" ]; then
        echo "test.sh: $word does not run on this $MACHINE_ARCH machine: $elsewhere" >&2
        exit 2
    fi
done
SUITES=${*:-$TEST_SUITES}
# Every suite this machine cannot run, and why, when none is named.
if [ $# -eq 0 ]; then
    for suite in $ALL_SUITES; do
        elsewhere=$(suite_elsewhere "$suite")
        [ -z "$elsewhere" ] || echo "==> $suite: not on this $MACHINE_ARCH machine: $elsewhere"
    done
fi

. scripts/ensure-packages.sh
ensure_packages $(test_packages $SUITES)
JOBS=$(nproc)
LOG_DIR=build/test-logs
mkdir -p "$LOG_DIR"

# Wine only for the Windows presets.  One 64-bit prefix in the build tree runs
# both DLLs' programs; one wineserver kept alive for the whole run lets each
# program start fast.
case " $SUITES " in *" win"*)
    export WINEPREFIX="$PWD/build/wineprefix" WINEDEBUG=-all WINEARCH=win64
    if ! command -v wine >/dev/null || ! command -v wineserver >/dev/null; then
        echo "test.sh: Wine is not installed; the Windows suites cannot run" >&2
        exit 1
    fi
    wine wineboot --init >/dev/null 2>&1
    wineserver -w
    wineserver -p
    trap 'wineserver -k 2>/dev/null' EXIT
    ;;
esac

# configure PRESET: its build folder with the tests and warnings as errors,
# which is how ./build.sh makes one too, but for the tests.
configure() {
    cmake --preset "$1" -DSCANLINE50_WERROR=ON -DSCANLINE50_TESTS=ON
}

passed=0
failed=0
broken=""

# run_ctest SUITE CTEST-ARGUMENTS...: runs the suite's tests and counts them
# from ctest's JUnit report.  A test that could not even start counts as
# failed; ctest failing with every test passed means the suite is broken.
run_ctest() {
    suite=$1
    shift
    junit="$PWD/$LOG_DIR/$suite.xml"
    rm -f "$junit"
    {
        ctest "$@" -j "$JOBS" --no-tests=error --output-junit "$junit" 2>&1
        echo $? >"$LOG_DIR/$suite.status"
    } | tee "$LOG_DIR/$suite.ctest"
    if [ ! -f "$junit" ]; then
        broken="$broken $suite"
        return
    fi
    total=$(sed -n 's/^[[:space:]]*tests="\([0-9]*\)".*/\1/p' "$junit")
    ran=$(grep -c 'status="run"' "$junit")
    passed=$((passed + ran))
    failed=$((failed + total - ran))
    if [ "$(cat "$LOG_DIR/$suite.status")" -ne 0 ] && [ "$ran" -eq "$total" ]; then
        broken="$broken $suite"
    fi
}

for suite in $SUITES; do
    echo "==> $suite"
    log="$LOG_DIR/$suite.log"
    if [ "$suite" = packages ]; then
        # The shipped builds with their tests, whose pattern cores and
        # RetroArch roots the checks use (built already when their suites
        # ran), packed as for a release, then the packages checked, and made
        # once more elsewhere to compare.
        built=yes
        : >"$log"
        for preset in $BUILD_PRESETS; do
            configure "$preset" >>"$log" 2>&1 && cmake --build --preset "$preset" >>"$log" 2>&1 || built=""
        done
        if [ -z "$built" ] || ! ./build.sh dist >>"$log" 2>&1 ||
           ! cmake -S tests/packages -B build/packages >>"$log" 2>&1; then
            tail -n 40 "$log"
            broken="$broken $suite"
            continue
        fi
        run_ctest "$suite" --test-dir build/packages --output-on-failure
        continue
    fi
    if [ "$suite" = quickstart-arm64 ]; then
        # Its own project: it clones the commit under test into the root.
        if ! cmake -S tests/quickstart -B build/quickstart >"$log" 2>&1; then
            tail -n 40 "$log"
            broken="$broken $suite"
            continue
        fi
        run_ctest "$suite" --test-dir build/quickstart --output-on-failure
        continue
    fi
    if ! configure "$suite" >"$log" 2>&1 ||
       ! cmake --build --preset "$suite" >>"$log" 2>&1; then
        tail -n 40 "$log"
        broken="$broken $suite"
        continue
    fi
    run_ctest "$suite" --preset "$suite"
done

echo "==> format"
if ! scripts/check-format.sh; then
    broken="$broken format"
fi

echo
if [ -n "$broken" ]; then
    echo "test.sh: could not build or run the suites of:$broken (logs in $LOG_DIR)"
fi
echo "$passed passed, $failed failed"
[ -z "$broken" ] && [ "$failed" -eq 0 ]
