#!/bin/sh
# Prints the time, in seconds since 1970, that ./build.sh dist stamps every
# package entry with, for the source tree in DIR (default: this script's tree):
#   - in a git checkout of that tree: the time of its last commit;
#   - in a source archive made by `git archive`: the same time, which git
#     wrote into scripts/commit-time when it made the archive (export-subst);
#   - in any other copy: the time of its newest file, the build tree left out.
#   source-date-epoch.sh [DIR]
set -eu
tree=$(cd "${1:-$(dirname "$0")/..}" && pwd -P)

# A tree unpacked inside some other checkout is not a checkout of its own.
if command -v git >/dev/null 2>&1 &&
   [ "$(git -C "$tree" rev-parse --show-toplevel 2>/dev/null)" = "$tree" ]; then
    git -C "$tree" log -1 --format=%ct
    exit 0
fi

stamp=$(cat "$tree/scripts/commit-time")
case "$stamp" in
'' | *[!0-9]*) ;;
*)
    echo "$stamp"
    exit 0
    ;;
esac

newest=$(find "$tree" -path "$tree/build" -prune -o -path "$tree/.git" -prune -o \
    -type f -printf '%Ts\n' | sort -n | tail -n 1)
if [ -z "$newest" ]; then
    echo "source-date-epoch.sh: no files in $tree" >&2
    exit 1
fi
echo "$newest"
