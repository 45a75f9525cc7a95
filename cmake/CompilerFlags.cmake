# Flags shared by the project's own targets (not by the libraries it builds
# from source, such as GoogleTest).

add_library(scanline50_warnings INTERFACE)
target_compile_options(scanline50_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    $<$<BOOL:${SCANLINE50_WERROR}>:-Werror>)

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86)$")
    set(SCANLINE50_X86_32 ON)
endif()
if(SCANLINE50_X86_32 OR CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
    set(SCANLINE50_X86 ON)
endif()

# SSE2 is the x86-64 baseline; on 32-bit x86 the SSE2 build asks for it.
if(SCANLINE50_X86_32 AND NOT SCANLINE50_SCALAR_ONLY)
    add_compile_options(-msse2)
endif()

if(SCANLINE50_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# What the module's own code is built with: no runtime support of any kind;
# each function and object in a section of its own, so that the link keeps
# only what a module reaches from its export (the core holds the rows of both
# modules); on x86 the loops GCC takes for hot starting on a 64-byte
# boundary; and, on 32-bit x86, no trust in the caller's stack alignment
# (Windows promises only 4 bytes), so any aligned spill realigns the stack
# first.
#
# The loops: where a row's inner loop of about 60 bytes happened to cross a
# 64-byte boundary, the same code drew in 1.2 to 1.6 times the time it took
# where it did not (Blit's half row in the module against the benchmark's
# copy; the 2x vertical rows in the RetroArch module), and where a loop falls
# depends on everything linked before it (docs/speed.md).
add_library(scanline50_module_code INTERFACE)
target_compile_options(scanline50_module_code INTERFACE
    -fno-exceptions -fno-rtti -fno-stack-protector -fno-threadsafe-statics
    -ffunction-sections -fdata-sections
    $<$<BOOL:${SCANLINE50_X86}>:-falign-loops=64>
    $<$<BOOL:${SCANLINE50_X86_32}>:-mincoming-stack-boundary=2>
    # DWARF unwind tables on 32-bit Windows would need a runtime to register
    # them; without one they are dead weight.
    $<$<AND:$<BOOL:${WIN32}>,$<BOOL:${SCANLINE50_X86_32}>>:-fno-asynchronous-unwind-tables>)
target_link_libraries(scanline50_module_code INTERFACE scanline50_warnings)
