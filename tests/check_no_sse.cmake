# The scalar-only module must run on x86 CPUs without SSE: not one
# instruction of it may touch an XMM register.
# Run as: cmake -DOBJDUMP=... -DMODULE=... -P check_no_sse.cmake
execute_process(COMMAND ${OBJDUMP} -d ${MODULE}
    RESULT_VARIABLE result OUTPUT_VARIABLE listing ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} failed on ${MODULE}: ${errors}")
endif()
string(REGEX MATCHALL "[^\n]*%xmm[^\n]*" uses "${listing}")
if(uses)
    list(JOIN uses "\n" uses)
    message(FATAL_ERROR "${MODULE} uses SSE registers:\n${uses}")
endif()
message(STATUS "${MODULE}: no SSE instructions")
