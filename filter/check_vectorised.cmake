# The cached rows are the scalar rows, which the compiler is trusted to
# vectorise: the built module must hold at least MIN_STORES 16-byte stores of
# its instruction set, or the rows have fallen back to one pixel at a time.
#   sse2  movdqu/movups/movdqa/movaps from an XMM register to memory
#   a64   st2 of two 128-bit registers (each pixel twice, 32 bytes a store)
#   neon  vst2 of two 128-bit registers, written as four d registers
# And the block rows written by hand (block_row_set.h) must be in the
# module, by the instructions only they use:
#   sse2_blocks  shufps, of the SSE2 XRGB8888 3x vertical rows
#   ssse3_blocks pshufb (not vpshufb), of the SSSE3 3x rows
#   avx2_blocks  vbroadcasti128, the AVX2 3x rows' loads
#   a64_blocks   st3 and st4 of 128-bit registers, of the NEON rows
#   neon_blocks  vst3 and vst4, of the NEON rows on 32-bit ARM (each store
#                of q registers written as two of d registers)
# Run as: cmake -DOBJDUMP=... -DMODULE=... -DSTORES=... -DMIN_STORES=... -P check_vectorised.cmake
if(STORES STREQUAL sse2)
    set(pattern "\t(movdqu|movups|movdqa|movaps) +%xmm[0-9]+,[^\n]*\\(")
elseif(STORES STREQUAL a64)
    set(pattern "\tst2\t\\{v[0-9]+\\.(8h|4s), v[0-9]+\\.(8h|4s)\\}")
elseif(STORES STREQUAL neon)
    set(pattern "\tvst2\\.(16|32)\t\\{d[0-9]+-d[0-9]+\\}")
    # The module is Thumb-2 and stripped: no mapping symbols are left to tell
    # the disassembler which instruction set its code is in.
    set(options -M force-thumb)
elseif(STORES STREQUAL sse2_blocks)
    set(pattern "\tshufps +\\$0x[0-9a-f]+,%xmm")
elseif(STORES STREQUAL ssse3_blocks)
    set(pattern "\tpshufb +")
elseif(STORES STREQUAL avx2_blocks)
    set(pattern "\tvbroadcasti128 +[^\n]*%ymm")
elseif(STORES STREQUAL a64_blocks)
    set(pattern "\tst[34]\t\\{v[0-9]+\\.(8h|4s)-v[0-9]+\\.(8h|4s)\\}")
elseif(STORES STREQUAL neon_blocks)
    set(pattern "\tvst[34]\\.(16|32)\t\\{d[0-9]+,d[0-9]+,d[0-9]+")
    set(options -M force-thumb)
else()
    message(FATAL_ERROR "STORES is sse2, a64, neon, sse2_blocks, ssse3_blocks, avx2_blocks, "
        "a64_blocks or neon_blocks, not \"${STORES}\"")
endif()
execute_process(COMMAND ${OBJDUMP} -d ${options} ${MODULE}
    RESULT_VARIABLE result OUTPUT_VARIABLE listing ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} failed on ${MODULE}: ${errors}")
endif()
string(REGEX MATCHALL "${pattern}" stores "${listing}")
if(STORES STREQUAL neon)
    # {dN-dN+3}: two q registers; {dN-dN+1} would store 16 bytes in all.
    set(wide "")
    foreach(store ${stores})
        string(REGEX MATCH "d([0-9]+)-d([0-9]+)" registers "${store}")
        math(EXPR span "${CMAKE_MATCH_2} - ${CMAKE_MATCH_1}")
        if(span EQUAL 3)
            list(APPEND wide "${store}")
        endif()
    endforeach()
    set(stores ${wide})
endif()
list(LENGTH stores count)
if(count LESS MIN_STORES)
    message(FATAL_ERROR "${MODULE} has ${count} ${STORES} instructions, fewer than ${MIN_STORES}: "
        "are the rows still vectorised, and the hand-written ones linked in?")
endif()
message(STATUS "${MODULE}: ${count} ${STORES} instructions")
