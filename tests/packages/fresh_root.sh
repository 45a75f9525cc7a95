# A fresh Debian 12 of some architecture, as a user installs it: Debian's
# minimal base (debootstrap --variant=minbase), made once into a cache folder
# and kept there, with its apt sources taken from this machine's own (the
# Debian 12 archive it names, which may be a local mirror).  Sourced by a
# script of plain sh, run as root:
#   fresh_root_make ARCH CACHE [PACKAGE,...]   CACHE/root, made unless complete
#   fresh_root_copy CACHE WORK                 WORK/root, a copy to work in
# Exits 77 (skipped) when this machine's sources name no Debian 12 archive.
. "$(dirname "$0")/../../scripts/debian-archive.sh"

# Prints the one-line apt sources of the Debian 12 archive among this
# machine's sources, as apt itself reads them (one-line and deb822 forms,
# their options and architectures), that carry ARCH: "deb URI SUITE
# COMPONENT..." a line, the release first.  Identified by their Release
# files (Origin Debian, the codename bookworm), fetched into FOLDER.
fresh_root_sources() {
    debian_archive "$1" "$2" || {
        tail -20 "$2/update.log" >&2
        return 1
    }
    # An entry's packages of architecture "all" come with any architecture
    # it is kept to: only ARCH's own show that it carries ARCH.
    debian_apt_get indextargets --format '$(ORIGIN) $(CODENAME) $(REPO_URI) $(COMPONENT) $(ARCHITECTURE)' \
        'Created-By: Packages' | awk -v arch="$1" '
        $1 == "Debian" && $2 ~ /^bookworm(-updates|-security)?$/ && $5 == arch {
            key = $3 " " $2
            if (!(key in components)) order[n++] = key
            if (index(" " components[key] " ", " " $4 " ") == 0) components[key] = components[key] " " $4
        }
        END {
            for (i = 0; i < n; i++) {
                split(order[i], part, " ")
                line = "deb " part[1] " " part[2] components[order[i]]
                if (part[2] == "bookworm") print line
                else rest = rest line "\n"
            }
            printf "%s", rest
        }'
    rm -rf "$2"
}

fresh_root_make() {
    arch=$1
    cache=$2
    mkdir -p "$cache"
    # One maker at a time; a second waits, then finds the root complete.
    exec 9>"$cache.lock"
    flock 9
    if [ ! -f "$cache/complete" ]; then
        rm -rf "$cache/root" "$cache/archives"
        mkdir -p "$cache/archives"
        fresh_root_sources "$arch" "$cache/lists" >"$cache/sources.list"
        mirror=$(sed -n '1s/^deb \([^ ]*\) bookworm .*/\1/p' "$cache/sources.list")
        if [ -z "$mirror" ]; then
            echo "fresh_root.sh: this machine's apt sources name no Debian 12 (bookworm) archive for $arch; skipped"
            exit 77
        fi
        debootstrap --variant=minbase --arch="$arch" ${3:+--include="$3"} bookworm "$cache/root" "$mirror" \
            >"$cache/debootstrap.log" 2>&1 || {
            tail -20 "$cache/debootstrap.log"
            exit 1
        }
        cp "$cache/sources.list" "$cache/root/etc/apt/sources.list"
        # The user's answer to apt's question, so that README's lines run as
        # written; and the packages apt fetches kept, for the next run.
        printf '%s\n' 'APT::Get::Assume-Yes "true";' 'Binary::apt::APT::Keep-Downloaded-Packages "true";' \
            >"$cache/root/etc/apt/apt.conf.d/90test"
        rm -f "$cache/root/var/cache/apt/archives/"*.deb
        echo "debootstrap --variant=minbase --arch=$arch ${3:+--include=$3 }bookworm" >"$cache/complete"
    fi
    exec 9>&-
}

fresh_root_copy() {
    rm -rf "$2"
    mkdir -p "$2"
    cp -a "$1/root" "$2/root"
    cp /etc/resolv.conf "$2/root/etc/resolv.conf"
}
