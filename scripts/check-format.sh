#!/bin/sh
# Checks that every C and C++ file is formatted as .clang-format says: in a
# git checkout the files git tracks, elsewhere (a source archive) every one
# outside build/.  Finding none is a failure, not a pass.
#   scripts/check-format.sh [FOLDER]    the project's own folder by default
set -eu
cd "${1:-$(dirname "$0")/..}"
list=$(mktemp)
trap 'rm -f "$list"' EXIT
if [ -e .git ]; then
    git ls-files -z -- '*.c' '*.cpp' '*.h' >"$list"
else
    find . -path ./build -prune -o -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print0 |
        LC_ALL=C sort -z >"$list"
fi
if [ ! -s "$list" ]; then
    echo "check-format.sh: no C or C++ files in $PWD" >&2
    exit 1
fi
xargs -0 clang-format --dry-run --Werror <"$list"
echo "check-format.sh: $(tr -cd '\0' <"$list" | wc -c) files formatted as .clang-format says"
