# Unity build: most of a file's compile time here goes to parsing the standard library, Qt and
# GoogleTest headers and instantiating their templates, which every file of a target repeats.
# Compiling a target's files in groups, each group one translation unit, parses and instantiates
# them once per group, in every build.
#
# CMake's own unity files name their sources by absolute path, so a cached compile would only
# serve the folder it was made in (as would a precompiled header, which holds the paths of the
# folder it was made in). These name them from the source root (which every target has on its
# include path), so that a compiler cache shared across clones serves them all.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/ProjectTargets.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/FilesAlone.cmake)

option(VOLMARA_UNITY "Compile the files of targets in groups" ON)
set(VOLMARA_UNITY_BATCH 16 CACHE STRING "Files of a target compiled together in the unity build")

function(_volmara_unity_target target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(kept "")
  set(grouped "")
  foreach(source IN LISTS sources)
    set(path ${source})
    if(NOT IS_ABSOLUTE "${path}")
      set(path ${source_dir}/${source})
    endif()
    cmake_path(NORMAL_PATH path)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${path}" NORMALIZE in_sources)
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${path}" NORMALIZE in_build)
    # Generated files, and everything that is not a C++ source, keep their own place.
    if(NOT source MATCHES "\\.cpp$" OR source MATCHES "^\\$<" OR NOT in_sources OR in_build)
      list(APPEND kept ${source})
      continue()
    endif()
    # Qt's moc looks for a class to process in the header beside each source of the target.
    cmake_path(REPLACE_EXTENSION path ".h" OUTPUT_VARIABLE header)
    if(EXISTS ${header})
      list(APPEND kept ${header})
    endif()
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
    list(APPEND grouped ${path})
  endforeach()
  list(LENGTH grouped count)
  set(unity_files "")
  set(following "")
  set(first 0)
  while(first LESS count)
    list(SUBLIST grouped ${first} ${VOLMARA_UNITY_BATCH} group)
    # Every file of the group but the first, which the group's compile already compiles alone.
    set(rest ${group})
    list(POP_FRONT rest)
    list(TRANSFORM rest PREPEND ${PROJECT_SOURCE_DIR}/)
    list(APPEND following ${rest})
    list(TRANSFORM group REPLACE "(.+)" "#include \"\\1\"\n")
    string(JOIN "" content ${group})
    math(EXPR index "${first} / ${VOLMARA_UNITY_BATCH}")
    set(file ${binary_dir}/unity/${target}_${index}.cpp)
    # Written only when its content changes, so that a new configure rebuilds nothing.
    file(CONFIGURE OUTPUT ${file} CONTENT "${content}" @ONLY)
    list(APPEND unity_files ${file})
    math(EXPR first "${first} + ${VOLMARA_UNITY_BATCH}")
  endwhile()
  if(unity_files)
    set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${unity_files})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    volmara_check_files_alone(${target} ${following})
  endif()
endfunction()

# Groups the files of every target of the project; called once all folders are added.
function(volmara_unity_build)
  if(NOT VOLMARA_UNITY)
    return()
  endif()
  volmara_project_targets(targets)
  foreach(target IN LISTS targets)
    _volmara_unity_target(${target})
  endforeach()
endfunction()
