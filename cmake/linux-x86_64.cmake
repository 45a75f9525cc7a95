# 64-bit x86 Linux with the machine's GCC: on an amd64 machine only, so that
# no other machine builds its own modules under this preset's name.
include(${CMAKE_CURRENT_LIST_DIR}/LinuxTarget.cmake)
scanline50_linux_target(amd64 x86_64 x86_64-linux-gnu)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
