# The descriptor record's Author and Url strings, checked and turned into a
# header of C string literals.

function(scanline50_c_string_literal name value out)
    if(value STREQUAL "" OR NOT value MATCHES "^[ -~]+$")
        message(FATAL_ERROR
            "${name} must be a non-empty string of printable ASCII characters "
            "(0x20 to 0x7E), but is \"${value}\".")
    endif()
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    # Keep "??" sequences from being read as trigraphs by older compilers.
    string(REPLACE "?" "\\?" value "${value}")
    set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

scanline50_c_string_literal(SCANLINE50_AUTHOR "${SCANLINE50_AUTHOR}" SCANLINE50_AUTHOR_LITERAL)
scanline50_c_string_literal(SCANLINE50_URL "${SCANLINE50_URL}" SCANLINE50_URL_LITERAL)

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in
    ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
