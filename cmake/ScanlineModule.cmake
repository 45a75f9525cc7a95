# How a module of this project is linked, for every host it serves:
#
#   scanline50_add_module(<target>
#       OUTPUT_DIRECTORY <dir>      where the module is written
#       DEF <file>                  the Windows exports, by name and ordinal
#       VERSION_SCRIPT <file>       the ELF exports; everything else local
#       DESCRIPTION <text>          the Windows version resource's description
#       [C_RUNTIME]                 link the platform's C runtime (and only
#                                   that: libgcc statically); without it the
#                                   module links nothing at all
#       SOURCES <file>...)
#
# Both kinds keep only the code their exports reach, and are stripped,
# relocatable and non-executable-stack, with read-only relocations on Linux
# and no link timestamp on Windows, so two builds of one commit give the same
# bytes.
function(scanline50_add_module target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "C_RUNTIME" "OUTPUT_DIRECTORY;DEF;VERSION_SCRIPT;DESCRIPTION" "SOURCES")
    add_library(${target} MODULE ${arg_SOURCES})
    target_link_libraries(${target} PRIVATE scanline50_module_code)
    target_link_options(${target} PRIVATE LINKER:--gc-sections)
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        OUTPUT_NAME scanline50
        LIBRARY_OUTPUT_DIRECTORY ${arg_OUTPUT_DIRECTORY}
        RUNTIME_OUTPUT_DIRECTORY ${arg_OUTPUT_DIRECTORY}
        # The module's own code uses no C++ runtime, so it links as C.
        LINKER_LANGUAGE C)

    if(WIN32)
        set(module_description "${arg_DESCRIPTION}")
        configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in
            ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc @ONLY)
        target_sources(${target} PRIVATE ${arg_DEF} ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
        target_link_options(${target} PRIVATE -s
            LINKER:--dynamicbase LINKER:--nxcompat LINKER:--no-insert-timestamp)
        if(NOT SCANLINE50_X86_32)
            target_link_options(${target} PRIVATE LINKER:--high-entropy-va)
        endif()
        if(arg_C_RUNTIME)
            target_link_options(${target} PRIVATE -static-libgcc)
        else()
            # Its own entry point instead of the C runtime's, no import library
            # and no compiler support library: it imports nothing, and has no
            # exception handlers.
            if(SCANLINE50_X86_32)
                set(entry _DllEntry@12)
            else()
                set(entry DllEntry)
            endif()
            target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/plugin/dll_entry.cpp)
            target_link_options(${target} PRIVATE -nostdlib -nostartfiles
                LINKER:--entry=${entry} LINKER:--no-seh)
        endif()
    else()
        set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${arg_VERSION_SCRIPT})
        target_link_options(${target} PRIVATE
            LINKER:--version-script=${arg_VERSION_SCRIPT}
            LINKER:-z,relro LINKER:-z,now LINKER:-z,noexecstack)
        # Sanitised builds leave the runtime to the test program that loads it,
        # and keep their symbols for the sanitizers' reports.
        if(NOT SCANLINE50_SANITIZE)
            target_link_options(${target} PRIVATE LINKER:-z,defs -s)
            if(arg_C_RUNTIME)
                target_link_options(${target} PRIVATE -static-libgcc)
            else()
                target_link_options(${target} PRIVATE -nostdlib)
            endif()
        endif()
    endif()
endfunction()
