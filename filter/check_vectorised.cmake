# The SSE2 builds draw cached rows with the scalar rows, trusting the
# compiler to vectorise them: the built module must hold at least MIN_STORES
# 16-byte stores from an XMM register to memory, or the rows have fallen back
# to one pixel at a time.
# Run as: cmake -DOBJDUMP=... -DMODULE=... -DMIN_STORES=... -P check_vectorised.cmake
execute_process(COMMAND ${OBJDUMP} -d ${MODULE}
    RESULT_VARIABLE result OUTPUT_VARIABLE listing ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} failed on ${MODULE}: ${errors}")
endif()
string(REGEX MATCHALL "\t(movdqu|movups|movdqa|movaps) +%xmm[0-9]+,[^\n]*\\(" stores "${listing}")
list(LENGTH stores count)
if(count LESS MIN_STORES)
    message(FATAL_ERROR "${MODULE} has ${count} 16-byte stores, fewer than ${MIN_STORES}: "
        "are the rows still vectorised?")
endif()
message(STATUS "${MODULE}: ${count} 16-byte stores")
