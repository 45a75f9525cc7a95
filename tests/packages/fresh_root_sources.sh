#!/bin/sh
# fresh_root.sh's apt sources as apt reads them, from sources of both forms:
# the Debian 12 archive of this machine's own sources written again as a
# one-line entry kept to arm64, a deb822 entry kept to amd64, a deb822 entry
# of every architecture and a deb-src line; each architecture must get the
# entries that carry it, and no other.
#   fresh_root_sources.sh WORK
set -eu
work=$(realpath -m -- "$1")
. "$(dirname "$0")/fresh_root.sh"
rm -rf "$work"
mkdir -p "$work/parts"

# This machine's own archive, its release's and its security updates'.
fresh_root_sources amd64 "$work/lists" >"$work/machine.list"
release=$(sed -n 's/^deb \([^ ]*\) bookworm .*/\1/p' "$work/machine.list")
security=$(sed -n 's/^deb \([^ ]*\) bookworm-security .*/\1/p' "$work/machine.list")
if [ -z "$release" ] || [ -z "$security" ]; then
    echo "fresh_root_sources.sh: this machine's apt sources name no Debian 12 archive with its security updates; skipped"
    exit 77
fi
cat >"$work/sources.list" <<EOF
deb [arch=arm64] $release bookworm main
deb-src $release bookworm main
EOF
cat >"$work/parts/debian.sources" <<EOF
Types: deb
URIs: $release
Suites: bookworm-updates
Components: main
Architectures: amd64

Types: deb
URIs: $security
Suites: bookworm-security
Components: main
EOF
printf 'Dir::Etc::SourceList "%s";\nDir::Etc::SourceParts "%s";\n' "$work/sources.list" "$work/parts" \
    >"$work/apt.conf"

status=0
for arch in arm64 amd64; do
    case $arch in
    arm64) expected="deb $release bookworm main|deb $security bookworm-security main|" ;;
    amd64) expected="deb $release bookworm-updates main|deb $security bookworm-security main|" ;;
    esac
    got=$(APT_CONFIG=$work/apt.conf fresh_root_sources $arch "$work/lists" 2>"$work/$arch.err" | tr '\n' '|')
    if [ "$got" != "$expected" ]; then
        echo "fresh_root_sources.sh: for $arch, '$got', not '$expected'"
        status=1
    fi
done
[ "$status" -eq 0 ] && rm -rf "$work" && echo "fresh_root_sources.sh: each architecture got the entries that carry it"
exit "$status"
