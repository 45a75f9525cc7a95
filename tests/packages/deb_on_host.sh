#!/bin/sh
# Holds a Debian package up to this machine's own Debian: its Depends must be
# what dpkg-shlibdeps finds for the ELF files inside, followed by DEPENDS if
# given, and apt must be able to install it beside what is installed here, as
# `apt install ./PACKAGE.deb` does; a package of an architecture other than
# this machine's must also bring FRONTEND of its own architecture, if given,
# rather than install beside this machine's.
#   deb_on_host.sh PACKAGE.deb [DEPENDS [FRONTEND]]
# apt only simulates, against a copy of this machine's dpkg status without
# any package of the same name (so that one already installed changes
# nothing), and writes no cache: nothing here is changed.
set -eu
deb=$(realpath "$1")
extra=${2:-}
frontend=${3:-}
package=$(dpkg-deb --field "$deb" Package)
arch=$(dpkg-deb --field "$deb" Architecture)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

dpkg-deb --extract "$deb" "$work/root"
mkdir "$work/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$package" "$package" >"$work/debian/control"
want=$(cd "$work" && find root -type f -exec sh -c 'head -c 4 "$1" | grep -q ELF' sh {} \; -print |
    DEB_HOST_ARCH=$arch xargs dpkg-shlibdeps -O 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$want" ] && want="$want${extra:+, $extra}"
got=$(dpkg-deb --field "$deb" Depends)
if [ -z "$want" ] || [ "$got" != "$want" ]; then
    echo "deb_on_host.sh: $deb says Depends: $got; dpkg-shlibdeps and the package's own give: $want"
    exit 1
fi

# The status as dpkg keeps it, each package a paragraph, less this package's.
awk -v RS= -v ORS='\n\n' -v name="$package" '$0 !~ "(^|\n)Package: " name "\n"' \
    /var/lib/dpkg/status >"$work/status"
if ! apt-get --simulate -o Dir::State::status="$work/status" \
        -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= \
        install "$deb" >"$work/apt.log" 2>&1 ||
   ! grep -q "^Inst $package[: ].*\[$arch\])" "$work/apt.log"; then
    cat "$work/apt.log"
    echo "deb_on_host.sh: apt would not install $deb"
    exit 1
fi
with=""
if [ -n "$frontend" ] && [ "$arch" != "$(dpkg --print-architecture)" ]; then
    if ! grep -q "^Inst $frontend:$arch " "$work/apt.log"; then
        cat "$work/apt.log"
        echo "deb_on_host.sh: apt would install $deb without $frontend:$arch"
        exit 1
    fi
    with=" with $frontend:$arch"
fi
echo "deb_on_host.sh: $deb depends on $got, as dpkg-shlibdeps and the package's own give, and apt would install it$with"
