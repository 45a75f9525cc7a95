#!/bin/sh
# Holds a Debian package up to this machine's own Debian: its Depends must be
# what dpkg-shlibdeps finds for the module inside, and apt must be able to
# install it beside what is installed here, as `apt install ./PACKAGE.deb`
# does (simulated: nothing is installed).
#   deb_on_host.sh PACKAGE.deb
set -eu
deb=$(realpath "$1")
package=$(dpkg-deb --field "$deb" Package)
arch=$(dpkg-deb --field "$deb" Architecture)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

dpkg-deb --extract "$deb" "$work/root"
mkdir "$work/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$package" "$package" >"$work/debian/control"
want=$(cd "$work" && find root -name '*.so' -exec dpkg-shlibdeps -O {} + 2>/dev/null |
    sed -n 's/^shlibs:Depends=//p')
got=$(dpkg-deb --field "$deb" Depends)
if [ -z "$want" ] || [ "$got" != "$want" ]; then
    echo "deb_on_host.sh: $deb says Depends: $got; dpkg-shlibdeps finds: $want"
    exit 1
fi

if ! apt-get --simulate install "$deb" >"$work/apt.log" 2>&1 ||
   ! grep -q "^Inst $package[: ].*\[$arch\])" "$work/apt.log"; then
    cat "$work/apt.log"
    echo "deb_on_host.sh: apt would not install $deb"
    exit 1
fi
echo "deb_on_host.sh: $deb depends on $got, as dpkg-shlibdeps finds, and apt would install it"
