# The shader presets and the shaders they name, as RetroArch loads them:
# GLSL (.glslp, .glsl) for its gl driver, slang (.slangp, .slang) for its
# Vulkan, glcore, Direct3D 11/12 and Metal drivers.  One list for every
# package that ships them; each preset names its shader by a path relative
# to itself, so the files of one language stay together in one folder.
set(SCANLINE50_SHADER_FILES
    ${PROJECT_SOURCE_DIR}/shaders/scanline50.glslp
    ${PROJECT_SOURCE_DIR}/shaders/scanline50-anyscale.glslp
    ${PROJECT_SOURCE_DIR}/shaders/scanline50.glsl
    ${PROJECT_SOURCE_DIR}/shaders/scanline50.slangp
    ${PROJECT_SOURCE_DIR}/shaders/scanline50-anyscale.slangp
    ${PROJECT_SOURCE_DIR}/shaders/scanline50.slang)
