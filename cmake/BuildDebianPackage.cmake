# Makes the Debian package of one build (the target `debian_package` of
# DebianPackage.cmake runs this): installs the component `debian` into a
# staging root, adds the changelog and the control files, and packs it with
# dpkg-deb.  With SOURCE_DATE_EPOCH set (./build.sh dist sets it), every
# entry and the changelog carry that time and root owns every entry, so two
# builds of one commit give the same bytes.
#
#   cmake -D BUILD_DIR=... -D WORK_DIR=... -D PACKAGE=... -D VERSION=...
#         -D ARCH=... -D FILTER_DIR=... -D MAINTAINER=... -D HOMEPAGE=...
#         -D OUTPUT=... -P BuildDebianPackage.cmake

set(root ${WORK_DIR}/root)
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(
    COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --component debian --prefix ${root}
    OUTPUT_QUIET
    COMMAND_ERROR_IS_FATAL ANY)

# The module needs the C library alone; the package needs a C library that
# has the newest symbol version the module asks for.
set(module ${root}/${FILTER_DIR}/scanline50.so)
execute_process(
    COMMAND readelf --wide --dynamic --version-info ${module}
    OUTPUT_VARIABLE elf
    COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "Shared library: \\[[^]]*\\]" needed "${elf}")
if(NOT needed STREQUAL "Shared library: [libc.so.6]")
    message(FATAL_ERROR "${module} needs ${needed}, not libc.so.6 alone")
endif()
string(REGEX MATCHALL "Name: GLIBC_[0-9.]+" glibc_versions "${elf}")
set(libc_version 0)
foreach(version IN LISTS glibc_versions)
    string(REPLACE "Name: GLIBC_" "" version ${version})
    if(version VERSION_GREATER libc_version)
        set(libc_version ${version})
    endif()
endforeach()
if(libc_version STREQUAL 0)
    message(FATAL_ERROR "${module} asks for no version of the C library")
endif()

# Debian's changelog, which every package carries, compressed as Debian's
# tools do: gzip at its best, without a name or a time in the header.
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(doc ${root}/usr/share/doc/${PACKAGE})
file(WRITE ${doc}/changelog
    "${PACKAGE} (${VERSION}) unstable; urgency=medium\n\n"
    "  * Release ${VERSION}.\n\n"
    " -- ${MAINTAINER}  ${date}\n")
execute_process(COMMAND gzip -9n ${doc}/changelog COMMAND_ERROR_IS_FATAL ANY)

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${root} ${root}/*)
list(SORT files)
set(md5sums "")
set(installed_kib 0)
foreach(file IN LISTS files)
    file(MD5 ${root}/${file} sum)
    string(APPEND md5sums "${sum}  ${file}\n")
    file(SIZE ${root}/${file} size)
    math(EXPR installed_kib "${installed_kib} + (${size} + 1023) / 1024")
endforeach()

file(WRITE ${root}/DEBIAN/md5sums "${md5sums}")
file(WRITE ${root}/DEBIAN/control "\
Package: ${PACKAGE}
Version: ${VERSION}
Architecture: ${ARCH}
Multi-Arch: same
Maintainer: ${MAINTAINER}
Installed-Size: ${installed_kib}
Depends: libc6 (>= ${libc_version})
Enhances: retroarch
Section: games
Priority: optional
Homepage: ${HOMEPAGE}
Description: scanline video filter for RetroArch
 A CPU video filter for RetroArch that doubles every frame, each pixel a
 2 x 2 block without smoothing, and draws the first row of each pair dimmed,
 which gives visible scanlines.  It takes RGB565 and XRGB8888 frames and
 draws them on as many threads as RetroArch offers.
 .
 Its presets dim the rows to a half, three quarters, a quarter or black,
 scale by 3 or 4, draw vertical lines for rotated games, or pair the lines
 of tall interlaced frames; pick one in Settings, Video, Video Filter.  The
 same look comes as GLSL and slang shader presets, in
 /usr/share/libretro/shaders/scanline50/.
")

# One mode for every entry, whatever the builder's umask, and one time.
execute_process(COMMAND chmod -R u=rwX,go=rX ${root} COMMAND_ERROR_IS_FATAL ANY)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    file(GLOB_RECURSE entries LIST_DIRECTORIES true ${root}/*)
    execute_process(
        COMMAND touch --no-dereference --date=@$ENV{SOURCE_DATE_EPOCH} ${root} ${entries}
        COMMAND_ERROR_IS_FATAL ANY)
endif()
execute_process(
    COMMAND dpkg-deb --root-owner-group -Zxz --build ${root} ${OUTPUT}
    OUTPUT_QUIET
    COMMAND_ERROR_IS_FATAL ANY)
