# Paths of this build and of this clone (the generated skins, a folder for pictures, files of the
# source tree) reach the code as constants of a small file the build writes, not as compile
# definitions: a definition holding such a path changes every compile of its target, which then
# misses a compiler cache that another clone of the tree filled. Only the written file differs.
#
#   volmara_build_folders(target NAMESPACE ns NAME "value" ...)
#
# defines `const char* const NAME` in namespace ns for the target; a header of the target's
# folder declares them.
include_guard(GLOBAL)

function(volmara_build_folders target)
  cmake_parse_arguments(ARG "" "NAMESPACE" "" ${ARGN})
  set(content "// Written by the build: the paths of this build and of this clone.\n")
  string(APPEND content "namespace ${ARG_NAMESPACE} {\n")
  set(pairs ${ARG_UNPARSED_ARGUMENTS})
  while(pairs)
    list(POP_FRONT pairs name value)
    string(APPEND content "extern const char* const ${name};\n")
    string(APPEND content "const char* const ${name} = \"${value}\";\n")
  endwhile()
  string(APPEND content "} // namespace ${ARG_NAMESPACE}\n")
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_build_folders.cpp)
  # Written only when its content changes, so that a new configure rebuilds nothing.
  file(CONFIGURE OUTPUT ${file} CONTENT "${content}" @ONLY)
  target_sources(${target} PRIVATE ${file})
endfunction()
