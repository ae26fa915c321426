# The compiler cache, shared by every clone and build folder of the project: the cache folder is
# ccache's own (outside any tree, ~/.cache/ccache unless CCACHE_DIR names another), paths under
# the source root are hashed relative to it and the build folder is left out of the hash, so a
# fresh clone compiles little that another clone compiled before. Files that name __TIMESTAMP__
# (where exceptions are thrown) are cached too, which needs ccache to accept time macros: such an
# object may carry the modification time its file had in the clone that compiled it, a detail of
# an exception's text. Nothing else takes a time from the compiler: the build's year comes from a
# file the build writes (BuildYear.cmake).
#
# A cache that cannot be used (its folder cannot be made or written) is left out with a warning;
# ccache itself treats a corrupt entry as a miss.
include_guard(GLOBAL)

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(_volmara_ccache_settings
    CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=true CCACHE_SLOPPINESS=time_macros)
  set(_volmara_ccache_launcher ${CMAKE_COMMAND} -E env ${_volmara_ccache_settings} ${CCACHE_PROGRAM})
  # The probe compiles and stores its result anew (CCACHE_RECACHE) whatever the cache holds: its
  # file is the same in every clone, so a cache that an earlier clone filled would serve it without
  # a write even where nothing can be written, and the build's first miss would fail instead.
  set(_volmara_ccache_probe ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/ccache-probe)
  file(WRITE ${_volmara_ccache_probe}.cpp "int volmara_ccache_probe() { return 0; }\n")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${_volmara_ccache_settings} CCACHE_RECACHE=true
            ${CCACHE_PROGRAM} ${CMAKE_CXX_COMPILER} -c ${_volmara_ccache_probe}.cpp
            -o ${_volmara_ccache_probe}.o
    RESULT_VARIABLE _volmara_ccache_result ERROR_VARIABLE _volmara_ccache_error OUTPUT_QUIET)
  if(_volmara_ccache_result EQUAL 0)
    set(CMAKE_C_COMPILER_LAUNCHER ${_volmara_ccache_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_volmara_ccache_launcher})
  else()
    string(STRIP "${_volmara_ccache_error}" _volmara_ccache_error)
    message(WARNING "The compiler cache cannot be used, building without it: ${_volmara_ccache_error}")
  endif()
endif()
