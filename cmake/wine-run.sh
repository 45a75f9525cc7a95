#!/bin/sh
# Runs a Windows test program under Wine, in the build tree's own 64-bit
# prefix (which runs 32-bit programs too) unless WINEPREFIX says otherwise.
#
# The program's output goes through a file: Wine's background services,
# started by whichever program needs them first, inherit its output, and
# would keep a pipe to the test runner open after the program has ended.
: "${WINEPREFIX:=$(cd "$(dirname "$0")/.." && pwd)/build/wineprefix}"
: "${WINEDEBUG:=-all}"
WINEARCH=win64
export WINEPREFIX WINEDEBUG WINEARCH
output=$(mktemp)
wine "$@" >"$output" 2>&1 </dev/null
status=$?
cat "$output"
rm -f "$output"
exit $status
