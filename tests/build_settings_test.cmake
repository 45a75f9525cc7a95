# Configures throw-away builds of the module with Author and Url values that
# must be refused, and with awkward ones that must come out byte for byte.
# Run as: cmake -DSOURCE_DIR=... -DWORK_DIR=... -P build_settings_test.cmake

function(configure_module dir author url result_var output_var)
    file(REMOVE_RECURSE ${dir})
    execute_process(
        COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${dir} -G Ninja
            -DCMAKE_BUILD_TYPE=Release -DSCANLINE50_TESTS=OFF
            "-DSCANLINE50_AUTHOR=${author}" "-DSCANLINE50_URL=${url}"
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    set(${result_var} ${result} PARENT_SCOPE)
    set(${output_var} "${out}" PARENT_SCOPE)
endfunction()

foreach(bad IN ITEMS "author:Zoë" "author:" "url:https://example.com/\ttab")
    string(REGEX REPLACE "^([a-z]+):(.*)$" "\\1" slot "${bad}")
    string(REGEX REPLACE "^([a-z]+):(.*)$" "\\2" value "${bad}")
    if(slot STREQUAL author)
        configure_module(${WORK_DIR}/refused "${value}" "https://example.com/" result out)
        set(name SCANLINE50_AUTHOR)
    else()
        configure_module(${WORK_DIR}/refused "Anonymous" "${value}" result out)
        set(name SCANLINE50_URL)
    endif()
    if(result EQUAL 0)
        message(FATAL_ERROR "${name}=\"${value}\" was accepted")
    endif()
    if(NOT out MATCHES "${name} must be a non-empty string of printable ASCII")
        message(FATAL_ERROR "${name}=\"${value}\" failed without the message:\n${out}")
    endif()
endforeach()

# Quotes, backslashes and "??" must reach the record unchanged.
set(author "O'Hara \"Q\" \\ ??=")
set(url "https://example.com/a?b=c&d=\"e\"\\")
configure_module(${WORK_DIR}/awkward "${author}" "${url}" result out)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "awkward but valid values were refused:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/awkward --target scanline50
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the module did not build with awkward values:\n${out}")
endif()
file(GLOB module ${WORK_DIR}/awkward/scanline50.*)
file(READ ${module} bytes HEX)
foreach(value IN ITEMS "${author}" "${url}")
    string(HEX "${value}" hex)
    string(FIND "${bytes}" "00${hex}00" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the module does not hold \"${value}\" as a NUL-terminated string")
    endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "build settings: refused what they must, kept the rest byte for byte")
