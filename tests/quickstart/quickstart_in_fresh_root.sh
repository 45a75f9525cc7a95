#!/bin/sh
# README's quick start, as a user runs it on a fresh Debian 12 of the
# architecture ARCH: the commit under test cloned into the root, each line of
# README's quick-start block run there in turn from the checkout's top
# folder (./build.sh dist, then the install line, through sudo), installing
# and compiling only what the package needs (no test framework, Wine, qemu or
# Windows compiler; no test and no benchmark), the installed filter drawing
# correct pixels in the RetroArch that apt brought, and a second
# ./build.sh dist that leaves the root's packages as they were.
#   quickstart_in_fresh_root.sh ARCH SOURCE WORK CACHE
# The root (tests/packages/fresh_root.sh, with git and sudo, as a user who
# cloned has them) is made once into CACHE and kept, with the packages apt
# fetches there, so that only the first run downloads.  Each run copies it
# into WORK and works in a chroot there, as root.  Where ARCH is not this
# machine's, the root's programs run under Debian's static qemu-user, unpacked
# from its package beside CACHE, through a binfmt_misc handler of the run's
# own, taken away at the end (binfmt_misc is mounted when it is not, and
# stays so, as other runs on this machine may rely on it by then).  Without
# root or binfmt_misc the test is skipped (exit 77).
set -eu
arch=$1
source=$(realpath "$2")
work=$(realpath -m -- "$3")
cache=$(realpath -m -- "$4")
here=$(dirname "$0")
if [ "$(id -u)" -ne 0 ]; then
    echo "quickstart_in_fresh_root.sh: chroot and binfmt_misc need root; skipped"
    exit 77
fi
. "$here/../packages/fresh_root.sh"
. "$source/scripts/machine.sh"
. "$source/scripts/ensure-packages.sh"
started=$(date +%s)
fail() {
    echo "quickstart_in_fresh_root.sh: $1"
    exit 1
}
# seconds SINCE: the seconds from SINCE to now.
seconds() { echo $(($(date +%s) - $1)); }

root=$work/root
# What is mounted in the root is unmounted on the way out, whatever happens,
# and before WORK is emptied, should a run cut short (a timeout's kill) have
# left it mounted.
unmount_root() {
    for point in "$root/var/cache/apt/archives" "$root/proc"; do
        if mountpoint -q "$point"; then umount "$point"; fi
    done
}
# The run's own binfmt_misc handler, taken away again on the way out.
handler=""
clean_up() {
    unmount_root
    if [ -n "$handler" ] && [ -f "$handler" ]; then echo -1 >"$handler"; fi
}
trap clean_up EXIT
trap 'exit 130' INT TERM

ensure_packages debootstrap
# Debian's static qemu, unpacked from its package into CACHE (installing it
# would remove qemu-user-binfmt, which qemu-user brings), runs the root's
# programs: registered for this run alone under a name of its own, as the
# package registers it, with flag F, so that the kernel opens the emulator
# now, outside the chroot, where the root's programs cannot see it.
if [ "$arch" != "$(dpkg --print-architecture)" ]; then
    case $arch in
    arm64) cpu=aarch64 ;;
    armhf) cpu=arm ;;
    *)
        echo "quickstart_in_fresh_root.sh: no qemu-user emulator known for $arch"
        exit 2
        ;;
    esac
    binfmt=/proc/sys/fs/binfmt_misc
    if [ ! -f "$binfmt/status" ]; then
        if ! error=$(mount -t binfmt_misc binfmt_misc "$binfmt" 2>&1); then
            echo "quickstart_in_fresh_root.sh: binfmt_misc cannot be mounted here ($error); skipped"
            exit 77
        fi
    fi
    qemu=$cache-qemu
    interpreter=$qemu/usr/libexec/qemu-binfmt/$cpu-binfmt-P
    registration=$qemu/usr/lib/binfmt.d/qemu-$cpu.conf
    if [ ! -f "$registration" ]; then
        rm -rf "$qemu"
        mkdir -p "$qemu"
        (cd "$qemu" && apt-get download -q qemu-user-static >/dev/null 2>&1) ||
            fail "apt-get download qemu-user-static failed"
        dpkg-deb --fsys-tarfile "$qemu"/qemu-user-static_*.deb |
            tar -C "$qemu" -x "./usr/bin/qemu-$cpu-static" "./usr/libexec/qemu-binfmt/$cpu-binfmt-P" \
                "./usr/lib/binfmt.d/qemu-$cpu.conf"
        rm "$qemu"/qemu-user-static_*.deb
    fi
    name=scanline50-quickstart-$cpu-$$
    # ":NAME:M::MAGIC:MASK:INTERPRETER:FLAGS", its name and interpreter ours.
    sed "s|^:[^:]*:|:$name:|; s|:[^:]*:\([^:]*\)\$|:$interpreter:\1|" "$registration" >"$binfmt/register"
    handler=$binfmt/$name
    grep -q '^flags:.*F' "$handler" || fail "$name is registered without flag F: $(cat "$handler")"
fi

unmount_root
fresh_root_make "$arch" "$cache" git,sudo
fresh_root_copy "$cache" "$work"
commit=$(git -C "$source" rev-parse HEAD)
git clone --quiet --no-checkout "$source" "$root/checkout"
git -C "$root/checkout" checkout --quiet --detach "$commit"
# The quick start's first block of commands, as README has it.
awk '/^## / { section = ($0 == "## Quick start") }
    section && /^```sh$/ && !done { inside = 1; next }
    inside && /^```$/ { inside = 0; done = 1 }
    inside' "$root/checkout/README.md" >"$root/quickstart"
build_line=$(grep -m1 '^\./build\.sh' "$root/quickstart") || {
    echo "quickstart_in_fresh_root.sh: README's quick start has no ./build.sh line"
    exit 1
}

mount -t proc proc "$root/proc"
# Apt's downloads kept in the cache, for the next run.
mount --bind "$cache/archives" "$root/var/cache/apt/archives"

# in_root LOG COMMAND: runs the shell command as root in the checkout's top
# folder in the root, its output in WORK/LOG.
in_root() {
    env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
        DEBIAN_FRONTEND=noninteractive \
        chroot "$root" sh -c "cd /checkout && $2" >"$work/$1" 2>&1 </dev/null
}
packages() {
    chroot "$root" dpkg-query -W -f='${Package}:${Architecture} ${Version} ${db:Status-Abbrev}\n' |
        LC_ALL=C sort >"$work/$1"
}

packages packages-fresh
cp "$work/packages-fresh" "$work/packages-step0"
cut -d' ' -f1 "$work/packages-fresh" >"$work/packages-fresh.names"
report=""
step=0
while IFS= read -r line; do
    step=$((step + 1))
    echo "==> $line"
    since=$(date +%s)
    status=0
    in_root "step$step.log" "$line" || status=$?
    if [ "$status" -ne 0 ]; then
        tail -n 40 "$work/step$step.log"
        fail "README's '$line' failed in the fresh $arch root (exit $status; log: $work/step$step.log)"
    fi
    before=$(wc -l <"$work/packages-step$((step - 1))")
    packages "packages-step$step"
    report="$report$line: $(seconds "$since") s, $(($(wc -l <"$work/packages-step$step") - before)) packages more; "
done <"$root/quickstart"
packages packages-installed
# Nothing of the fresh root was removed on the way (its base is upgraded
# from the release's updates, as on any Debian that installs something).
removed=$(cut -d' ' -f1 "$work/packages-installed" | LC_ALL=C comm -23 "$work/packages-fresh.names" -)
[ -z "$removed" ] || fail "the quick start removed: $(echo $removed)"

# What the quick start installed and what it compiled, kept in WORK: none of
# it may be a test framework, Wine, qemu or a Windows compiler, nor a test or
# a benchmark.  The steps are the outputs each build tree's Ninja log holds,
# some of them named there by their path in the root.
cut -d' ' -f1 "$work/packages-installed" | LC_ALL=C comm -13 "$work/packages-fresh.names" - >"$work/packages-added"
unwanted=$(sed 's/:.*//' "$work/packages-added" |
    grep -E '^(googletest|libgtest-dev|libgmock-dev|google-mock|libbenchmark.*|.*wine.*|qemu.*|.*mingw-w64.*)$' || true)
[ -z "$unwanted" ] || fail "the quick start installed what only tests or Windows builds need: $(echo $unwanted)"
for log in "$root"/checkout/build/*/.ninja_log; do
    tree=$(basename "$(dirname "$log")")
    awk -v tree="$tree" 'NR > 1 { sub("^/checkout/build/" tree "/", "", $4); print tree "/" $4 }' "$log"
done | LC_ALL=C sort -u >"$work/build-steps"
tests=$(grep -E '^[^/]+/((tests|bench|fuzz|googletest)/|lib/lib(gtest|gmock))' "$work/build-steps" || true)
[ -z "$tests" ] || fail "the quick start compiled tests or benchmarks: $(echo $tests | cut -c1-400) (all in $work/build-steps)"
report="$report$(wc -l <"$work/packages-added") packages installed, $(wc -l <"$work/build-steps") build steps; "

chroot "$root" dpkg-query -W -f='${Status}\n' retroarch scanline50-retroarch >"$work/installed" 2>&1 || true
[ "$(grep -c '^install ok installed$' "$work/installed")" -eq 2 ] ||
    fail "retroarch and scanline50-retroarch are not both installed: $(cat "$work/installed")"

echo "==> $build_line (again)"
since=$(date +%s)
status=0
in_root second-build.log "$build_line" || status=$?
report="$report$build_line again: $(seconds "$since") s; "
packages packages-after
if ! cmp -s "$work/packages-installed" "$work/packages-after"; then
    diff "$work/packages-installed" "$work/packages-after" || true
    fail "a second '$build_line' changed the root's packages (above: < before, > after)"
fi
if [ "$status" -ne 0 ]; then
    tail -n 40 "$work/second-build.log"
    fail "a second '$build_line' failed (exit $status)"
fi

# The installed filter in the root's own RetroArch: the RetroArch suite's
# cases of the package's presets, run there with the pattern cores built by
# the build tree of this architecture that ./build.sh dist made, its tests
# turned on, once the test's own tools are installed (after the comparison
# above).
echo "==> the installed presets in RetroArch"
since=$(date +%s)
build=$(grep -l "^SCANLINE50_DEBIAN_ARCH:[A-Z]*=$arch\$" "$root"/checkout/build/*/CMakeCache.txt | head -n 1)
[ -n "$build" ] || fail "./build.sh dist made no build tree for $arch"
build=/checkout/build/$(basename "$(dirname "$build")")
retroarch_tests=$build/tests/retroarch
in_root checks.log "apt-get install --no-install-recommends python3 ffmpeg retroarch-dev googletest &&
    cmake -DSCANLINE50_TESTS=ON $build >/dev/null &&
    cmake --build $build --target pattern_core_rgb565 pattern_core_xrgb8888 offered_cpus" ||
    fail "the pattern cores could not be built in the root (log: $work/checks.log)"
filters=$(sed -n 's/^video_filter_dir = "\(.*\)"$/\1/p' "$root/etc/retroarch.cfg")
filters=${filters%/}
[ -f "$root$filters/scanline50.so" ] ||
    fail "RetroArch reads video filters from '$filters', where the package installed no scanline50.so"
status=0
in_root retroarch.log "python3 tests/retroarch/run_retroarch.py --multiarch \$(dpkg-architecture -qDEB_HOST_MULTIARCH) \
    --core-rgb565 $retroarch_tests/scanline50_pattern_rgb565_libretro.so \
    --core-xrgb8888 $retroarch_tests/scanline50_pattern_xrgb8888_libretro.so \
    --offered-cpus $retroarch_tests/offered_cpus.so \
    --module $filters/scanline50.so --only preset_Scanline50 --log-dir /tmp/retroarch-logs" || status=$?
cat "$work/retroarch.log"
[ "$status" -eq 0 ] || fail "the installed filter did not draw as it should in the root's RetroArch (logs: $root/tmp/retroarch-logs)"
# RetroArch's own presets share the folder: every one the package installed
# must be among those drawn right, in both formats.
for preset in $(chroot "$root" dpkg -L scanline50-retroarch | sed -n 's|.*/\([^/]*\)\.filt$|\1|p'); do
    for format in rgb565 xrgb8888; do
        grep -q "^ok   preset_${preset}_$format: " "$work/retroarch.log" ||
            fail "the installed preset $preset.filt was not drawn right in $format"
    done
done
report="${report}RetroArch checks: $(seconds "$since") s"

clean_up
rm -rf "$root"
echo "quickstart_in_fresh_root.sh: on a fresh Debian 12 ($arch), README's quick start as written built and installed the package ($report; $(seconds "$started") s in all), the installed filter drew every preset right in RetroArch, and a second build left the packages as they were"
