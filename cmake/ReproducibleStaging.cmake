# Run by CPack on the files staged for each package, before it packs them, so
# that no archive entry keeps the time of the build or the builder's umask.
# The time is SOURCE_DATE_EPOCH, which ./build.sh dist sets to the commit's;
# a plain `cpack` without it packs the files as they are.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    return()
endif()
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
execute_process(
    COMMAND chmod -R u=rwX,go=rX ${CPACK_TEMPORARY_DIRECTORY}
    COMMAND_ERROR_IS_FATAL ANY)
execute_process(
    COMMAND touch --no-dereference --date=@$ENV{SOURCE_DATE_EPOCH} ${entries}
    COMMAND_ERROR_IS_FATAL ANY)
