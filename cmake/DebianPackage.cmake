# The Debian package of the RetroArch filter, scanline50-retroarch, for Linux
# builds whose target Debian has an architecture for.  It installs the module
# and its presets where Debian's RetroArch reads video filters from,
# /usr/lib/<multiarch triplet>/retroarch/filters/video/, so that installing
# it is all a user does, and the shaders in
# /usr/share/libretro/shaders/scanline50/.  The target `debian_package`
# (./build.sh dist runs it) makes it as
# build/<preset>/debian/scanline50-retroarch_<version>_<arch>.deb.
#
# What goes in is the install component `debian`, which CPack's archives
# leave out: the module and presets are installed into it beside their
# archive rules (retroarch/CMakeLists.txt), the shaders and the package's own
# texts here.

# The target's processor, as the toolchain names it: Debian architecture and
# multiarch triplet.
set(debian_architectures
    "^(x86_64|AMD64|amd64)$" amd64 x86_64-linux-gnu
    "^i[3-6]86$"             i386  i386-linux-gnu
    "^(aarch64|arm64)$"      arm64 aarch64-linux-gnu
    "^arm"                   armhf arm-linux-gnueabihf)

unset(SCANLINE50_DEBIAN_ARCH)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    while(debian_architectures)
        list(POP_FRONT debian_architectures pattern arch triplet)
        if(CMAKE_SYSTEM_PROCESSOR MATCHES "${pattern}")
            set(SCANLINE50_DEBIAN_ARCH ${arch})
            set(SCANLINE50_MULTIARCH ${triplet})
            break()
        endif()
    endwhile()
endif()
# The package checks (tests/packages) read these from each build's cache.
set(SCANLINE50_DEBIAN_ARCH "${SCANLINE50_DEBIAN_ARCH}" CACHE INTERNAL "Debian architecture of the target")
set(SCANLINE50_MULTIARCH "${SCANLINE50_MULTIARCH}" CACHE INTERNAL "Debian multiarch triplet of the target")
if(NOT SCANLINE50_DEBIAN_ARCH)
    return()
endif()

set(SCANLINE50_DEBIAN_FILTER_DIR usr/lib/${SCANLINE50_MULTIARCH}/retroarch/filters/video)
set(SCANLINE50_MAINTAINER "scanline50 developers <scanline50@example.com>" CACHE STRING
    "Maintainer of the Debian package: a name and a mail address")

set(debian_package scanline50-retroarch)
set(debian_doc usr/share/doc/${debian_package})
install(FILES LICENSE DESTINATION ${debian_doc} RENAME copyright COMPONENT debian)
# The shader presets and shaders of both languages in one folder of their
# own, where a user browses to them (each preset names its shader by a path
# relative to itself).
install(FILES ${SCANLINE50_SHADER_FILES} DESTINATION usr/share/libretro/shaders/scanline50 COMPONENT debian)

set(debian_file ${debian_package}_${PROJECT_VERSION}_${SCANLINE50_DEBIAN_ARCH}.deb)
add_custom_target(debian_package
    COMMAND ${CMAKE_COMMAND}
        -D BUILD_DIR=${CMAKE_BINARY_DIR}
        -D WORK_DIR=${CMAKE_BINARY_DIR}/debian
        -D PACKAGE=${debian_package}
        -D VERSION=${PROJECT_VERSION}
        -D ARCH=${SCANLINE50_DEBIAN_ARCH}
        -D FILTER_DIR=${SCANLINE50_DEBIAN_FILTER_DIR}
        -D "MAINTAINER=${SCANLINE50_MAINTAINER}"
        -D HOMEPAGE=${SCANLINE50_URL}
        -D OUTPUT=${CMAKE_BINARY_DIR}/debian/${debian_file}
        -P ${CMAKE_CURRENT_LIST_DIR}/BuildDebianPackage.cmake
    VERBATIM)
add_dependencies(debian_package scanline50_softfilter)
