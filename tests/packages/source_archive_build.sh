#!/bin/sh
# Makes the release packages once more, from a source archive unpacked
# outside any git checkout, in a folder whose path holds a space and a
# colon; reproducible.sh and source_archive.sh check what it made.
#   source_archive_build.sh SOURCE WORK
# In a git checkout the archive is what `git archive HEAD` makes, with any
# change not yet committed copied over it, as the checkout's own build has
# them; a tree that is itself no checkout is copied.  It unpacks into
# WORK/source, emptied first, and its build stays there to be looked at.
set -eu
source=$(cd "$1" && pwd -P)
work=$2
rm -rf "$work"
mkdir -p "$work/source"
if [ "$(git -C "$source" rev-parse --show-toplevel 2>/dev/null)" = "$source" ]; then
    git -C "$source" archive --format=tar HEAD | tar -C "$work/source" -xf -
    if [ -n "$(git -C "$source" status --porcelain)" ]; then
        echo "source_archive_build.sh: the changes not yet committed are copied over the archive"
        tar -C "$source" --exclude=./build --exclude=./.git --exclude=./scripts/commit-time -cf - . |
            tar -C "$work/source" -xf -
    fi
else
    tar -C "$source" --exclude=./build -cf - . | tar -C "$work/source" -xf -
fi

# WORK lies inside the checkout; git is not to find that checkout from there
# (the list is split at colons, so WORK's folder, not WORK, is named).
GIT_CEILING_DIRECTORIES=$(cd "$work/.." && pwd -P)
export GIT_CEILING_DIRECTORIES
if ! "$work/source/build.sh" dist >"$work/build.log" 2>&1; then
    tail -n 40 "$work/build.log"
    echo "source_archive_build.sh: ./build.sh dist failed in the source archive (log in $work/build.log)"
    exit 1
fi
echo "source_archive_build.sh: the packages made in $work/source/build/dist"
