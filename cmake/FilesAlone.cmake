# Every source file still compiles alone. The unity build compiles a file after the others of its
# group, so a file could lean on their includes, declarations and macros and compile only there.
# Each file that follows another in a group is parsed alone (-fsyntax-only, which the compiler
# cache serves, so a clone after the first parses almost nothing) with its target's flags; the
# first of a group is compiled alone by the build itself, and a file that several targets share is
# parsed once. The target volmara_files_alone parses them all; test.sh builds it in the asan
# flavour, whose clang parses these files in about a seventh less time than gcc. A file that does
# not compile alone fails it with the compiler's error at its line.
include_guard(GLOBAL)

add_custom_target(volmara_files_alone)

# Parses FILES (absolute paths) alone with the flags of TARGET.
function(volmara_check_files_alone target)
  set(files ${ARGN})
  get_property(checked GLOBAL PROPERTY VOLMARA_FILES_ALONE)
  if(checked)
    list(REMOVE_ITEM files ${checked})
  endif()
  if(NOT files)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY VOLMARA_FILES_ALONE ${files})
  set(check ${target}_alone)
  # The parse writes no object file, so ninja runs it again in every build of the target; the
  # cache answers those runs.
  add_library(${check} OBJECT EXCLUDE_FROM_ALL ${files})
  target_compile_options(${check} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_OPTIONS> -fsyntax-only)
  target_compile_definitions(${check} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
  target_include_directories(${check} PRIVATE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
  set_target_properties(${check} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  # After the target, whose build makes the headers it generates.
  add_dependencies(${check} ${target})
  add_dependencies(volmara_files_alone ${check})
endfunction()
