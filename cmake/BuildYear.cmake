# The build's year, which the About box shows, reaches the code as a constant of a small file that
# every build writes when the year has changed, never through __DATE__: the compiler cache
# ignores the time macros (CompilerCache.cmake), so a cached object compiled in another year would
# carry that year, while the written file's content is part of what the cache hashes. Only that
# file depends on the year.
#
#   volmara_build_year(target NAMESPACE ns)
#
# defines `const char* const kBuildYear` ("2026") in namespace ns for the target; a header of the
# target's folder declares it.
include_guard(GLOBAL)

function(volmara_build_year target)
  cmake_parse_arguments(ARG "" "NAMESPACE" "" ${ARGN})
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_build_year.cpp)
  # A target that runs in every build: the year changes without a new configure. The script
  # leaves the file alone while its content stays, so that nothing compiles again then.
  add_custom_target(${target}_build_year
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${file} -DNAMESPACE=${ARG_NAMESPACE}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/WriteBuildYear.cmake
    BYPRODUCTS ${file}
    COMMENT "Checking the build's year"
    VERBATIM)
  target_sources(${target} PRIVATE ${file})
  add_dependencies(${target} ${target}_build_year)
endfunction()
