# Makes one Debian package of one build (the targets <package>_deb of
# DebianPackage.cmake run this): installs the component into a staging root,
# adds the changelog and the control files, and packs it with dpkg-deb.  With
# SOURCE_DATE_EPOCH set (./build.sh dist sets it), every entry and the
# changelog carry that time and root owns every entry, so two builds of one
# commit give the same bytes.
#
#   cmake -D BUILD_DIR=... -D WORK_DIR=... -D COMPONENT=... -D CONTROL=...
#         -D PACKAGE=... -D VERSION=... -D ARCH=... -D MULTIARCH=...
#         -D MAINTAINER=... -D HOMEPAGE=... -D LIBRARIES=... -D OUTPUT=...
#         -P BuildDebianPackage.cmake
#
# CONTROL is the control file with @NAME@ for each of these and for
# @SHLIBS_DEPENDS@, @INSTALLED_SIZE@.  LIBRARIES, if not empty, is a folder
# of Debian's packages of ARCH unpacked by scripts/debian-libraries.sh, which
# dpkg-shlibdeps reads instead of this machine's libraries.

set(root ${WORK_DIR}/root)
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(
    COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --component ${COMPONENT} --prefix ${root}
    OUTPUT_QUIET
    COMMAND_ERROR_IS_FATAL ANY)

# The dependencies, as Debian's own packages get theirs: dpkg-shlibdeps over
# every ELF file, the libraries' packages and versions read from their
# symbols files.  It reads debian/control, and takes the packages in
# debian/*/ as ones whose libraries it finds there.
file(GLOB_RECURSE files LIST_DIRECTORIES false ${root}/*)
set(elf_files "")
foreach(file IN LISTS files)
    file(READ ${file} magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
        list(APPEND elf_files ${file})
    endif()
endforeach()
set(shlibdeps ${WORK_DIR}/shlibdeps)
file(WRITE ${shlibdeps}/debian/control "Source: ${PACKAGE}\n\nPackage: ${PACKAGE}\nArchitecture: any\n")
if(LIBRARIES)
    file(GLOB library_packages LIST_DIRECTORIES true ${LIBRARIES}/debian/*)
    foreach(library_package IN LISTS library_packages)
        get_filename_component(name ${library_package} NAME)
        file(CREATE_LINK ${library_package} ${shlibdeps}/debian/${name} SYMBOLIC)
    endforeach()
endif()
# Its warning that the files are not in the package's own build tree is all
# it says when it succeeds.
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_HOST_ARCH=${ARCH} DEB_HOST_MULTIARCH=${MULTIARCH}
        dpkg-shlibdeps -O ${elf_files}
    WORKING_DIRECTORY ${shlibdeps}
    OUTPUT_VARIABLE substitutions
    ERROR_VARIABLE messages
    RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT substitutions MATCHES "shlibs:Depends=([^\n]+)")
    message(FATAL_ERROR "dpkg-shlibdeps finds no dependencies for ${elf_files}:\n${messages}")
endif()
set(SHLIBS_DEPENDS ${CMAKE_MATCH_1})
file(REMOVE_RECURSE ${shlibdeps})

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
set(INSTALLED_SIZE 0)
foreach(file IN LISTS files)
    file(MD5 ${root}/${file} sum)
    string(APPEND md5sums "${sum}  ${file}\n")
    file(SIZE ${root}/${file} size)
    math(EXPR INSTALLED_SIZE "${INSTALLED_SIZE} + (${size} + 1023) / 1024")
endforeach()

file(WRITE ${root}/DEBIAN/md5sums "${md5sums}")
configure_file(${CONTROL} ${root}/DEBIAN/control @ONLY)

# One mode for every entry, whatever the builder's umask (the programs in
# usr/bin executable by all), and one time.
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
