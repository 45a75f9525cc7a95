# scanline50_pattern_cores(PREFIX): the pattern core (pattern_core.c), one
# module per pixel format, as targets PREFIX_rgb565 and PREFIX_xrgb8888, for
# the suites that run it inside RetroArch.  Needs LIBRETRO_INCLUDE_DIR.
# SCANLINE50_CORE_ENTRY_POINTS: the entry points every test core has alike,
# built into each beside its own file.
set(SCANLINE50_CORE_ENTRY_POINTS ${CMAKE_CURRENT_LIST_DIR}/core_entry_points.c)
function(scanline50_pattern_cores prefix)
    foreach(format rgb565 xrgb8888)
        add_library(${prefix}_${format} MODULE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/pattern_core.c
            ${SCANLINE50_CORE_ENTRY_POINTS})
        target_include_directories(${prefix}_${format} SYSTEM PRIVATE ${LIBRETRO_INCLUDE_DIR})
        target_link_libraries(${prefix}_${format} PRIVATE scanline50_warnings)
        set_target_properties(${prefix}_${format} PROPERTIES
            PREFIX "" OUTPUT_NAME scanline50_pattern_${format}_libretro)
    endforeach()
    target_compile_definitions(${prefix}_xrgb8888 PRIVATE PATTERN_XRGB8888)
endfunction()
