# 32-bit x86 Linux with GCC: natively on an i386 machine, else with the
# multilib GCC of an amd64 one, whose test programs run directly.
include(${CMAKE_CURRENT_LIST_DIR}/LinuxTarget.cmake)
scanline50_linux_target(i386 i686 i386-linux-gnu amd64)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)
