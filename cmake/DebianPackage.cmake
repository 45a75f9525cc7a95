# The Debian packages of a Linux build whose target Debian has an architecture
# for:
#
#   scanline50-retroarch  the RetroArch filter's module and presets where
#                         Debian's RetroArch reads video filters from,
#                         /usr/lib/<multiarch triplet>/retroarch/filters/video/,
#                         so that installing it is all a user does, and the
#                         shaders in /usr/share/libretro/shaders/scanline50/
#   scanline50-preview    the preview tool in /usr/bin, the plug-in module it
#                         loads by default in
#                         /usr/lib/<multiarch triplet>/scanline50-preview/, and
#                         its manual page
#
# Each installs a short README, its copyright and its changelog in
# /usr/share/doc/<package>/.  The target `debian_package` (./build.sh dist
# runs it) makes them as build/<preset>/debian/<package>_<version>_<arch>.deb.
#
# What goes in each is an install component of its own, which CPack's
# archives leave out: `debian` and `debian_preview`.  The modules, the tool
# and the presets are installed into them beside their archive rules
# (retroarch/CMakeLists.txt, preview/CMakeLists.txt), the texts here; each
# package's control file is packaging/<package>.control.in.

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

set(SCANLINE50_PREVIEW_MODULE_DIR usr/lib/${SCANLINE50_MULTIARCH}/scanline50-preview)
# Where an ARM build made on another machine keeps Debian's own packages of
# its architecture, which its preview tool builds against
# (preview/CMakeLists.txt); the x86 builds and native ones take this
# machine's.
if(SCANLINE50_DEBIAN_ARCH MATCHES "^arm" AND CMAKE_CROSSCOMPILING)
    set(SCANLINE50_DEBIAN_LIBRARIES ${CMAKE_BINARY_DIR}/debian-libraries)
endif()

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(debian_packages scanline50-retroarch scanline50-preview)
set(debian_components debian debian_preview)
foreach(package component IN ZIP_LISTS debian_packages debian_components)
    set(doc usr/share/doc/${package})
    install(FILES LICENSE DESTINATION ${doc} RENAME copyright COMPONENT ${component})
    install(FILES ${packaging}/${package}.README DESTINATION ${doc} RENAME README COMPONENT ${component})
endforeach()
# The shader presets and shaders of both languages in one folder of their
# own, where a user browses to them (each preset names its shader by a path
# relative to itself).
install(FILES ${SCANLINE50_SHADER_FILES} DESTINATION usr/share/libretro/shaders/scanline50 COMPONENT debian)
# The manual page, compressed as Debian's tools do (gzip at its best, without
# a name or a time in the header).
set(manual ${CMAKE_BINARY_DIR}/scanline50-preview.1)
add_custom_command(OUTPUT ${manual}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${packaging}/scanline50-preview.1 ${manual}
    COMMAND gzip -9nf ${manual}
    DEPENDS ${packaging}/scanline50-preview.1
    VERBATIM)
add_custom_target(scanline50_preview_manual DEPENDS ${manual}.gz)
install(FILES ${manual}.gz DESTINATION usr/share/man/man1 COMPONENT debian_preview)
install(FILES ${packaging}/scanline50-preview.lintian-overrides DESTINATION usr/share/lintian/overrides
    RENAME scanline50-preview COMPONENT debian_preview)

# Each package's dependencies are what dpkg-shlibdeps finds for its ELF files,
# against this machine's libraries or, where the preview tool builds against
# Debian's packages unpacked in the build tree (preview/CMakeLists.txt),
# against those.
add_custom_target(debian_package)
foreach(package component IN ZIP_LISTS debian_packages debian_components)
    set(file ${package}_${PROJECT_VERSION}_${SCANLINE50_DEBIAN_ARCH}.deb)
    add_custom_target(${package}_deb
        COMMAND ${CMAKE_COMMAND}
            -D BUILD_DIR=${CMAKE_BINARY_DIR}
            -D WORK_DIR=${CMAKE_BINARY_DIR}/debian/${package}
            -D COMPONENT=${component}
            -D CONTROL=${packaging}/${package}.control.in
            -D PACKAGE=${package}
            -D VERSION=${PROJECT_VERSION}
            -D ARCH=${SCANLINE50_DEBIAN_ARCH}
            -D MULTIARCH=${SCANLINE50_MULTIARCH}
            -D "MAINTAINER=${SCANLINE50_MAINTAINER}"
            -D HOMEPAGE=${SCANLINE50_URL}
            -D "LIBRARIES=${SCANLINE50_DEBIAN_LIBRARIES}"
            -D OUTPUT=${CMAKE_BINARY_DIR}/debian/${file}
            -P ${CMAKE_CURRENT_LIST_DIR}/BuildDebianPackage.cmake
        VERBATIM)
    add_dependencies(debian_package ${package}_deb)
endforeach()
add_dependencies(scanline50-retroarch_deb scanline50_softfilter)
add_dependencies(scanline50-preview_deb scanline50-preview scanline50 scanline50_preview_manual)
