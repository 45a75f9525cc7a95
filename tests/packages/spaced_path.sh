#!/bin/sh
# Runs ./test.sh linux64 in a copy of the source tree without git, in a folder
# whose path holds spaces and a colon, as an unpacked source archive may be:
# the scripts, the build and every test must pass each path on whole.
#   spaced_path.sh SOURCE WORK
# The copy and its build go to WORK, emptied first, and stay there to be
# looked at.
set -eu
copy="$2/a folder: with spaces/scanline50"
rm -rf "$2"
mkdir -p "$copy"
tar -C "$1" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf -
if ! "$copy/test.sh" linux64 >"$2/test.log" 2>&1; then
    tail -n 40 "$2/test.log"
    echo "spaced_path.sh: ./test.sh linux64 failed in $copy (log in $2/test.log)"
    exit 1
fi
echo "spaced_path.sh: ./test.sh linux64 in $copy: $(tail -n 1 "$2/test.log")"
