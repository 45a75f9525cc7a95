#!/bin/sh
# Builds and runs every test suite of every preset, native and under Wine.
# Exits non-zero if any test fails or any suite could not be built or run.
set -u
cd "$(dirname "$0")"
. scripts/ensure-packages.sh
ensure_packages $TEST_PACKAGES

PRESETS="linux64 linux32 linux32-scalar win32 win64 win32-scalar sanitize"
JOBS=$(nproc)
LOG_DIR=build/test-logs
mkdir -p "$LOG_DIR"

# One 64-bit Wine prefix in the build tree runs both DLLs' programs; one
# wineserver kept alive for the whole run lets each program start fast.
export WINEPREFIX="$PWD/build/wineprefix" WINEDEBUG=-all WINEARCH=win64
if ! command -v wine >/dev/null || ! command -v wineserver >/dev/null; then
    echo "test.sh: Wine is not installed; the Windows suites cannot run" >&2
    exit 1
fi
wine wineboot --init >/dev/null 2>&1
wineserver -w
wineserver -p
trap 'wineserver -k 2>/dev/null' EXIT

passed=0
failed=0
broken=""
for preset in $PRESETS; do
    echo "==> $preset"
    log="$LOG_DIR/$preset.log"
    if ! cmake --preset "$preset" -DSCANLINE50_WERROR=ON >"$log" 2>&1 ||
       ! cmake --build --preset "$preset" >>"$log" 2>&1; then
        tail -n 40 "$log"
        broken="$broken $preset"
        continue
    fi
    ctest --preset "$preset" -j "$JOBS" --no-tests=error 2>&1 | tee "$LOG_DIR/$preset.ctest"
    summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$LOG_DIR/$preset.ctest")
    if [ -z "$summary" ]; then
        broken="$broken $preset"
        continue
    fi
    total=$(echo "$summary" | sed -E 's/.* out of ([0-9]+).*/\1/')
    bad=$(echo "$summary" | sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/')
    passed=$((passed + total - bad))
    failed=$((failed + bad))
done

echo "==> format"
if ! git ls-files '*.c' '*.cpp' '*.h' | xargs clang-format --dry-run --Werror; then
    broken="$broken format"
fi

echo
if [ -n "$broken" ]; then
    echo "test.sh: could not build or run the suites of:$broken (logs in $LOG_DIR)"
fi
echo "all presets: $passed passed, $failed failed"
[ -z "$broken" ] && [ "$failed" -eq 0 ]
