#!/bin/sh
# Checks the release packages made from a source archive
# (source_archive_build.sh's, outside any git checkout): the same packages as
# the source tree's build/dist, every entry of every one stamped with the
# time the source tree's own build stamps.
#   source_archive.sh SOURCE ARCHIVE
set -eu
source=$1
archive=$2
want=$("$source/scripts/source-date-epoch.sh")
made=$(cd "$archive/build/dist" && LC_ALL=C ls)
first=$(cd "$source/build/dist" && LC_ALL=C ls)
if [ "$made" != "$first" ]; then
    echo "source_archive.sh: the source archive made other packages than the checkout:" $made
    exit 1
fi
exec "${PYTHON:-python3}" "$(dirname "$0")/stamped_with.py" "$want" "$archive/build/dist/"scanline50*
