#!/bin/sh
# Runs a Windows test program under Wine, in the build tree's own 64-bit
# prefix (which runs 32-bit programs too) unless WINEPREFIX says otherwise.
: "${WINEPREFIX:=$(cd "$(dirname "$0")/.." && pwd)/build/wineprefix}"
: "${WINEDEBUG:=-all}"
export WINEPREFIX WINEDEBUG
WINEARCH=win64
export WINEARCH
exec wine "$@"
