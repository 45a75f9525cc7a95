# Debian's packages of another architecture, fetched from this machine's apt
# sources (Debian's archive) by apt with package lists and an empty dpkg
# status of a folder of its own, and unpacked with dpkg -x into a root: no
# maintainer script runs, and the host's dpkg and apt state are left alone.
# Sourced by a script of plain sh:
#   debian_usage COUNT USAGE "$@"   exits unless COUNT arguments at least
#   debian_archive ARCH FOLDER      the folder, emptied, with lists updated
#   debian_resolve ARG...           what `apt-get install ARG...` would install
#   debian_unpack ROOT PACKAGE...   download, without dependencies, and unpack
# then `rm -rf FOLDER` when done.

debian_usage() {
    if [ $(($# - 2)) -lt "$1" ]; then
        echo "usage: $0 $2" >&2
        exit 2
    fi
}

debian_archive() {
    debian_arch=$1
    # Absolute, as the downloads run from a folder inside it.
    debian_folder=$(realpath -m -- "$2")
    rm -rf "$debian_folder"
    mkdir -p "$debian_folder/lists/partial" "$debian_folder/cache/archives/partial" "$debian_folder/debs"
    : >"$debian_folder/status"
    debian_apt_get update >"$debian_folder/update.log"
}

debian_apt_get() {
    apt-get -q -o APT::Architecture="$debian_arch" -o APT::Architectures="$debian_arch" \
        -o Dir::State::Lists="$debian_folder/lists" -o Dir::State::status="$debian_folder/status" \
        -o Dir::Cache="$debian_folder/cache" -o APT::Install-Recommends=false \
        -o APT::Sandbox::User=root "$@"
}

# Prints NAME=VERSION a line; against the empty status nothing of this machine
# counts as installed.  apt's own output stays in FOLDER/resolve.log.
debian_resolve() {
    debian_apt_get -s install "$@" >"$debian_folder/resolve.log"
    sed -n 's/^Inst \([^ ]*\) (\([^ ]*\) .*/\1=\2/p' "$debian_folder/resolve.log"
}

# The .deb files stay in FOLDER/debs for the caller to read further.
debian_unpack() {
    debian_root=$1
    shift
    (cd "$debian_folder/debs" && debian_apt_get download "$@" >"$debian_folder/download.log")
    for debian_deb in "$debian_folder"/debs/*.deb; do
        dpkg -x "$debian_deb" "$debian_root"
    done
}
