#!/bin/sh
# Compares the release packages of a second build (source_archive_build.sh's,
# in another folder), SHA256SUMS and the modules inside, byte for byte with
# the first build's.
#   reproducible.sh SOURCE SECOND
# SOURCE and SECOND each hold a build (build/dist from ./build.sh dist).
set -eu
first=$1
second=$2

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
