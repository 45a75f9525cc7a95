# 64-bit ARM Linux (Debian's arm64) with clang: natively on an arm64 machine,
# else with Debian's cross libraries (libc6-dev-arm64-cross and the libgcc
# and libstdc++ ones), which, unlike Debian's ARM cross compilers, install
# beside gcc-multilib, and test programs run under qemu-user against that one
# C library.
include(${CMAKE_CURRENT_LIST_DIR}/LinuxTarget.cmake)
scanline50_linux_target(arm64 aarch64 aarch64-linux-gnu amd64)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
# In the flags, not CMAKE_<LANG>_COMPILER_TARGET, so that every compiler run
# of the build (the header checks too) targets ARM.
set(CMAKE_C_FLAGS_INIT --target=aarch64-linux-gnu)
set(CMAKE_CXX_FLAGS_INIT --target=aarch64-linux-gnu)
set(CMAKE_ASM_FLAGS_INIT --target=aarch64-linux-gnu)
# As Debian's GCC does: only the libraries a module uses, not the C++
# runtime that CMake names for every target with C++ sources.
set(CMAKE_MODULE_LINKER_FLAGS_INIT -Wl,--as-needed)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -Wl,--as-needed)
# Debian's binutils carry these names on arm64 machines too.
set(CMAKE_OBJDUMP aarch64-linux-gnu-objdump)
set(CMAKE_STRIP aarch64-linux-gnu-strip)
if(scanline50_cross)
    set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
    set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
    set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
    set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
    set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
endif()
