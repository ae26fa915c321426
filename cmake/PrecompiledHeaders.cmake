# Precompiled headers: most of a translation unit's compile time here is spent parsing the
# standard library, Qt and GoogleTest headers, which every file of a target includes alike. A
# target of several sources parses them once, into a header of its own (its own flags and
# definitions, so the header always matches), chosen by what the target links: the headless
# layers never see Qt, and only tests see GoogleTest.
#
# Only clang builds precompile (the sanitizer and fuzz builds). clang loads a precompiled header
# lazily, and every target gains (the model library's files: 117 CPU-s without, 50 with). gcc
# loads the whole of it (260 MB with Qt and GoogleTest): a test file parses in half the time but
# compiles in no less, so the gcc build (the plain one) compiles each file on its own includes.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/ProjectTargets.cmake)

option(VOLMARA_PRECOMPILE "Precompile the common headers of each target of several sources" ON)

# A target below this many sources compiles faster without a header of its own.
set(_volmara_precompile_min_sources 3)

set(_volmara_pch_standard
  <algorithm> <array> <atomic> <chrono> <cstddef> <cstdint> <cstring> <functional> <map>
  <memory> <mutex> <optional> <string> <string_view> <thread> <utility> <vector>)
set(_volmara_pch_qt_gui <QImage> <QPainter>)
set(_volmara_pch_qt_widgets <QApplication> <QWidget>)
set(_volmara_pch_qt_test <QTest>)
set(_volmara_pch_gtest <gmock/gmock.h> <gtest/gtest.h>)

# Adds to the variable named `out` every library that `target` links, directly or through the
# project's own libraries (imported libraries are leaves).
function(_volmara_linked_libraries target out)
  set(seen ${${out}})
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(imported ${current} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(type ${current} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${current} LINK_LIBRARIES)
    endif()
    get_target_property(interface_links ${current} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links interface_links)
      # $<LINK_ONLY:name> and other generator expressions name no header to share.
      if(link MATCHES "^\\$<" OR link MATCHES "-NOTFOUND$" OR link IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${link})
      list(APPEND pending ${link})
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(_volmara_precompile_target target)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  if(count LESS _volmara_precompile_min_sources)
    return()
  endif()
  set(linked "")
  _volmara_linked_libraries(${target} linked)
  set(headers ${_volmara_pch_standard})
  if("Qt6::Gui" IN_LIST linked OR "Qt6::Widgets" IN_LIST linked)
    list(APPEND headers ${_volmara_pch_qt_gui})
  endif()
  if("Qt6::Widgets" IN_LIST linked)
    list(APPEND headers ${_volmara_pch_qt_widgets})
  endif()
  if("Qt6::Test" IN_LIST linked)
    list(APPEND headers ${_volmara_pch_qt_test})
  endif()
  if("GTest::gtest" IN_LIST linked)
    list(APPEND headers ${_volmara_pch_gtest})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# Gives every target of the project its precompiled header; called once all folders are added.
function(volmara_precompile_headers)
  if(NOT VOLMARA_PRECOMPILE OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  volmara_project_targets(targets)
  foreach(target IN LISTS targets)
    _volmara_precompile_target(${target})
  endforeach()
endfunction()
