# The release packages of one build, made by CPack (`cpack` in the build
# folder; ./build.sh dist makes those of the four shipped builds):
#
#   scanline50-<version>-<platform>            the module, the public header,
#                                              README.md and LICENSE; on Linux
#                                              the preview tool too, which
#                                              loads the module beside it
#   scanline50-retroarch-<version>-<platform>  filters/video/ with the RetroArch
#                                              filter, its .filt presets,
#                                              scanline50-README.md and
#                                              scanline50-LICENSE; the shader
#                                              presets in shaders/shaders_glsl/
#                                              scanline50/ and shaders/
#                                              shaders_slang/scanline50/
#
# <platform> is win32, win64, linux32, linux64, linux-arm64 or linux-armhf
# (the preset's name); Windows packages are zip files, Linux ones tar.gz.  Neither kind has a top folder: the RetroArch one
# unpacks straight into RetroArch's own folder.

math(EXPR bits "${CMAKE_SIZEOF_VOID_P} * 8")
if(WIN32)
    set(platform win${bits})
    set(CPACK_GENERATOR ZIP)
else()
    # ARM ones by Debian's name of the architecture, never by the bits alone.
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL aarch64)
        set(platform linux-arm64)
    elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
        set(platform linux-armhf)
    else()
        set(platform linux${bits})
    endif()
    set(CPACK_GENERATOR TGZ)
endif()

install(TARGETS scanline50 LIBRARY DESTINATION . COMPONENT module)
install(FILES plugin/filter_interface.h DESTINATION . COMPONENT module)
install(FILES README.md LICENSE DESTINATION . COMPONENT module)
if(TARGET scanline50-preview)
    install(TARGETS scanline50-preview RUNTIME DESTINATION . COMPONENT module)
endif()
# The RetroArch package unpacks into RetroArch's own folder, so its texts
# take names of their own (its module and presets: retroarch/CMakeLists.txt).
install(FILES README.md DESTINATION filters/video RENAME scanline50-README.md COMPONENT retroarch)
install(FILES LICENSE DESTINATION filters/video RENAME scanline50-LICENSE COMPONENT retroarch)
# The shaders where RetroArch's own folder keeps each language's.
set(glsl_files ${SCANLINE50_SHADER_FILES})
list(FILTER glsl_files INCLUDE REGEX "\\.glslp?$")
set(slang_files ${SCANLINE50_SHADER_FILES})
list(FILTER slang_files INCLUDE REGEX "\\.slangp?$")
install(FILES ${glsl_files} DESTINATION shaders/shaders_glsl/scanline50 COMPONENT retroarch)
install(FILES ${slang_files} DESTINATION shaders/shaders_slang/scanline50 COMPONENT retroarch)

set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL module retroarch)
set(CPACK_ARCHIVE_MODULE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-${platform})
set(CPACK_ARCHIVE_RETROARCH_FILE_NAME ${PROJECT_NAME}-retroarch-${PROJECT_VERSION}-${platform})
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)

# Two builds of one commit give the same bytes: every file and folder staged
# for an archive gets one time and one mode before it is packed, and
# ./build.sh dist runs CPack under fakeroot, so that root owns them.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/ReproducibleStaging.cmake)

include(CPack)
