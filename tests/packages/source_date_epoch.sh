#!/bin/sh
# scripts/source-date-epoch.sh on small trees of each kind it tells apart:
# a git checkout of its own, a tree with the time in scripts/commit-time (a
# `git archive`), and one without either, each inside the enclosing checkout
# that must not be taken for theirs.
#   source_date_epoch.sh SOURCE WORK
set -eu
script=$1/scripts/source-date-epoch.sh
work=$2
rm -rf "$work"
status=0

# tree NAME COMMIT-TIME: a tree with the script, a README and a build folder.
tree() {
    mkdir -p "$work/$1/scripts" "$work/$1/build"
    cp "$script" "$work/$1/scripts/"
    printf '%s\n' "$2" >"$work/$1/scripts/commit-time"
    echo text >"$work/$1/README.md"
    touch -d @1500000000 "$work/$1/README.md" "$work/$1/scripts/"*
    echo newer >"$work/$1/build/made-later"
}

# expect NAME TIME: what the script must print for that tree.
expect() {
    got=$("$work/$1/scripts/source-date-epoch.sh" 2>&1) || true
    if [ "$got" = "$2" ]; then
        echo "ok   $1: $got"
    else
        echo "FAIL $1: printed $got, not $2"
        status=1
    fi
}

tree copy '$Format:%ct$'
touch -d @1600000000 "$work/copy/README.md"
expect copy 1600000000

tree archive 1234567890
expect archive 1234567890

tree checkout '$Format:%ct$'
(
    cd "$work/checkout"
    git init -q
    git add README.md scripts
    GIT_AUTHOR_NAME=a GIT_AUTHOR_EMAIL=a@example.com GIT_AUTHOR_DATE=@1400000000 \
        GIT_COMMITTER_NAME=a GIT_COMMITTER_EMAIL=a@example.com GIT_COMMITTER_DATE=@1400000000 \
        git commit -qm tree
)
expect checkout 1400000000
exit $status
