#!/bin/sh
# Makes the release packages a second time, from a copy of the source tree in
# another folder, and compares them, SHA256SUMS and the modules inside, byte
# for byte with the first build's.
#   reproducible.sh SOURCE WORK
# SOURCE holds the first build (its build/dist from ./build.sh dist); the copy
# and its build go to WORK, emptied first, and stay there to be looked at.
set -eu
first=$1
second=$2/source
rm -rf "$2"
mkdir -p "$second"
# All but the build tree: the same commit, and any change not yet committed.
tar -C "$first" --exclude=./build -cf - . | tar -C "$second" -xf -
if ! "$second/build.sh" dist >"$2/build.log" 2>&1; then
    tail -n 40 "$2/build.log"
    echo "reproducible.sh: the second build failed (log in $2/build.log)"
    exit 1
fi

status=0
files=$(cd "$first" && LC_ALL=C ls build/dist/* \
    build/win32/scanline50.dll build/win32/retroarch/scanline50.dll \
    build/win64/scanline50.dll build/win64/retroarch/scanline50.dll \
    build/linux32/scanline50.so build/linux32/retroarch/scanline50.so \
    build/linux64/scanline50.so build/linux64/retroarch/scanline50.so \
    build/linux-arm64/scanline50.so build/linux-arm64/retroarch/scanline50.so \
    build/linux-armhf/scanline50.so build/linux-armhf/retroarch/scanline50.so)
for file in $files; do
    cmp "$first/$file" "$second/$file" || status=1
done
new=$(cd "$second/build/dist" && LC_ALL=C ls)
old=$(cd "$first/build/dist" && LC_ALL=C ls)
if [ "$new" != "$old" ]; then
    echo "reproducible.sh: the second build made other packages:" $new
    status=1
fi
[ "$status" -eq 0 ] && echo "reproducible.sh: every package and module the same in both builds"
exit $status
