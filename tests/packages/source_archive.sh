#!/bin/sh
# Makes the release packages from a source archive, a tree that is no git
# checkout, as `git archive` makes it (or, in a tree that is itself no
# checkout, a copy of it), and checks that every entry of every package
# carries the time the source tree's own build stamps; the same packages as
# the source tree's build/dist.
#   source_archive.sh SOURCE WORK
# The archive unpacks into WORK/source, emptied first, and its build stays
# there to be looked at.
set -eu
source=$(cd "$1" && pwd -P)
work=$2
rm -rf "$work"
mkdir -p "$work/source"
if [ "$(git -C "$source" rev-parse --show-toplevel 2>/dev/null)" = "$source" ]; then
    git -C "$source" archive --format=tar HEAD | tar -C "$work/source" -xf -
else
    tar -C "$source" --exclude=./build -cf - . | tar -C "$work/source" -xf -
fi
want=$("$source/scripts/source-date-epoch.sh")

# WORK lies inside the checkout; git is not to find that checkout from there.
GIT_CEILING_DIRECTORIES=$(cd "$work" && pwd -P)
export GIT_CEILING_DIRECTORIES
if ! "$work/source/build.sh" dist >"$work/build.log" 2>&1; then
    tail -n 40 "$work/build.log"
    echo "source_archive.sh: ./build.sh dist failed in the source archive (log in $work/build.log)"
    exit 1
fi
made=$(cd "$work/source/build/dist" && LC_ALL=C ls)
first=$(cd "$source/build/dist" && LC_ALL=C ls)
if [ "$made" != "$first" ]; then
    echo "source_archive.sh: the source archive made other packages than the checkout:" $made
    exit 1
fi
exec "${PYTHON:-python3}" "$(dirname "$0")/stamped_with.py" "$want" "$work/source/build/dist/"scanline50*
