# 32-bit ARM Linux as Debian's armhf builds it (ARMv7-A, Thumb-2, hard float,
# VFPv3-D16, no NEON), with clang: natively on an armhf machine, else with
# Debian's cross libraries, which, unlike Debian's ARM cross compilers,
# install beside gcc-multilib, and test programs run under qemu-user against
# that one C library.
include(${CMAKE_CURRENT_LIST_DIR}/LinuxTarget.cmake)
scanline50_linux_target(armhf armv7l arm-linux-gnueabihf amd64 arm64)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
# In the flags, not CMAKE_<LANG>_COMPILER_TARGET, so that every compiler run
# of the build (the header checks too) targets ARM.
set(armhf_flags "--target=arm-linux-gnueabihf -march=armv7-a -mthumb -mfpu=vfpv3-d16 -mfloat-abi=hard")
set(CMAKE_C_FLAGS_INIT "${armhf_flags}")
set(CMAKE_CXX_FLAGS_INIT "${armhf_flags}")
set(CMAKE_ASM_FLAGS_INIT "${armhf_flags}")
# As Debian's GCC does: only the libraries a module uses, not the C++
# runtime that CMake names for every target with C++ sources.
set(CMAKE_MODULE_LINKER_FLAGS_INIT -Wl,--as-needed)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -Wl,--as-needed)
# Debian's binutils carry these names on armhf machines too.
set(CMAKE_OBJDUMP arm-linux-gnueabihf-objdump)
set(CMAKE_STRIP arm-linux-gnueabihf-strip)
if(scanline50_cross)
    set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/arm-linux-gnueabihf)
    set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
    set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
    set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
    set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
endif()
