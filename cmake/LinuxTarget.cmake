# Included by the Linux toolchain files: a preset names the Debian
# architecture it builds for, and builds natively on a machine of that
# architecture, cross-compiles on the machines listed after it, and refuses on
# any other, so that no module is ever built under another architecture's
# name.  Native builds run their tests directly, against the machine's own
# libraries and RetroArch.
#   scanline50_linux_target(DEBIAN_ARCH PROCESSOR TRIPLET CROSS_FROM_ARCH...)
# sets scanline50_cross for the rest of the toolchain file (CMake sets
# CMAKE_CROSSCOMPILING only after reading it).
macro(scanline50_linux_target debian_arch processor triplet)
    set(CMAKE_SYSTEM_NAME Linux)
    set(CMAKE_SYSTEM_PROCESSOR ${processor})
    set(CMAKE_LIBRARY_ARCHITECTURE ${triplet})
    # dpkg's answer, not the kernel's: a 32-bit system may run on a 64-bit one.
    execute_process(COMMAND dpkg --print-architecture
        OUTPUT_VARIABLE scanline50_machine_arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    set(scanline50_cross_from ${ARGN})
    set(scanline50_cross ON)
    if(scanline50_machine_arch STREQUAL "${debian_arch}")
        set(scanline50_cross OFF)
        set(CMAKE_CROSSCOMPILING FALSE)
    elseif(NOT scanline50_machine_arch IN_LIST scanline50_cross_from)
        message(FATAL_ERROR "This preset builds for ${debian_arch}, which this "
            "'${scanline50_machine_arch}' machine does not build for; ./build.sh builds "
            "every platform it can (docs/building.md).")
    endif()
endmacro()
