# Helpers that every folder uses to declare its tests, fuzz targets and benchmarks.

include_guard(GLOBAL)

function(volmara_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# True when the build was asked to hold only tests of certain labels (the TSan flavour).
function(_volmara_labels_wanted out labels)
  set(wanted TRUE)
  if(VOLMARA_TEST_LABELS)
    set(wanted FALSE)
    foreach(label IN LISTS labels)
      if(label IN_LIST VOLMARA_TEST_LABELS)
        set(wanted TRUE)
      endif()
    endforeach()
  endif()
  set(${out} ${wanted} PARENT_SCOPE)
endfunction()

# Tests that bind the bridge protocol's fixed ports (65102 on 127.0.0.1, 65103 on 127.0.0.2 and
# up) run each in a network namespace of its own with only its loopback up: the ports are always
# free there, so such tests run side by side, never find a port taken by another program, and
# nothing they send can leave the machine. Where the machine refuses unprivileged namespaces
# they run on the host's loopback one at a time under a CTest lock instead; with
# VOLMARA_REQUIRE_NETNS (the CI run) that refusal fails the configure rather than weakening the
# tests.
set(VOLMARA_NETNS_LAUNCHER ${PROJECT_SOURCE_DIR}/tests/in-own-netns.sh)
if(NOT DEFINED CACHE{VOLMARA_NETNS_WORKS})
  execute_process(COMMAND ${VOLMARA_NETNS_LAUNCHER} true
    RESULT_VARIABLE netns_result OUTPUT_QUIET ERROR_QUIET)
  if(netns_result EQUAL 0)
    set(VOLMARA_NETNS_WORKS ON CACHE INTERNAL "Tests can run in network namespaces of their own")
  else()
    set(VOLMARA_NETNS_WORKS OFF CACHE INTERNAL "Tests can run in network namespaces of their own")
  endif()
endif()
if(NOT VOLMARA_NETNS_WORKS)
  if(DEFINED ENV{VOLMARA_REQUIRE_NETNS})
    message(FATAL_ERROR "This machine refuses unprivileged network namespaces (unshare -rn), "
                        "which the bridge tests need here")
  endif()
  message(STATUS "No unprivileged network namespaces: bridge tests share the host's loopback")
endif()

# The command prefix of a test that binds the bridge ports, and the lock it needs without one.
function(_volmara_bridge_port_launcher out)
  if(VOLMARA_NETNS_WORKS)
    set(${out} ${VOLMARA_NETNS_LAUNCHER} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()
function(_volmara_bridge_port_lock name)
  if(NOT VOLMARA_NETNS_WORKS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK volmara_bridge_ports)
  endif()
endfunction()

# CTest's slots (-j) per core, which test.sh raises. Most end-to-end tests spend their time waiting
# on the simulated bridges in real time and use a small part of a core (the label "realtime"):
# such a test takes one slot, every other test a core's worth, so the waiting tests run several to
# a core beside the busy ones. At 1, every test takes one slot, as CTest has it.
set(VOLMARA_TEST_SLOTS_PER_CORE 1 CACHE STRING "CTest slots (ctest -j) that each core stands for")

# Gives a test of the current folder a core's worth of CTest's slots, unless it mostly waits.
function(volmara_test_slots name)
  get_test_property(${name} LABELS labels)
  if(NOT "realtime" IN_LIST labels)
    set_tests_properties(${name} PROPERTIES PROCESSORS ${VOLMARA_TEST_SLOTS_PER_CORE})
  endif()
endfunction()

# volmara_add_test(name SOURCES ... LIBS ... [LABELS ...] [BRIDGE_PORTS]): one GoogleTest
# executable; BRIDGE_PORTS when it binds the bridge protocol's fixed ports.
function(volmara_add_test name)
  cmake_parse_arguments(ARG "BRIDGE_PORTS" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT VOLMARA_TESTS)
    return()
  endif()
  _volmara_labels_wanted(wanted "${ARG_LABELS}")
  if(NOT wanted)
    return()
  endif()
  find_package(GTest REQUIRED)
  # The sink puts the failures that the shared test support reports, and the program's own traced
  # faults, into the running test.
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/GTestFailureSink.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} volmara_test_support_platform volmara_core
                        GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  # A test file's checks need little of the optimiser: a level below the build's own compiles
  # them in half the time at -O2 and two thirds at -O1 (the sanitizer builds), while the code
  # they test keeps the build's level (as do the support libraries, which benchmarks share).
  # Not all of it: the program's inline and template functions that a test file uses are
  # compiled there too, at the lower level, and the linker keeps one copy of each, which in a
  # test executable may be the lower level's. The shipped program keeps its level throughout.
  target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1> $<$<CONFIG:Debug>:-O0>)
  set(launcher "")
  if(ARG_BRIDGE_PORTS)
    _volmara_bridge_port_launcher(launcher)
  endif()
  add_test(NAME ${name} COMMAND ${launcher} $<TARGET_FILE:${name}> --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES LABELS "unit;${ARG_LABELS}" TIMEOUT 300)
  volmara_test_slots(${name})
  if(ARG_BRIDGE_PORTS)
    _volmara_bridge_port_lock(${name})
    # Against bridges in real time, these take the longest: started first, they end alongside the
    # rest instead of after it.
    set_tests_properties(${name} PROPERTIES COST 10)
  endif()
endfunction()

# volmara_add_fuzzer(name SOURCES ... LIBS ... CORPUS dir): a libFuzzer target. The fuzz build
# fuzzes it for VOLMARA_FUZZ_SECONDS, starting from the corpus (the test labelled "fuzz"); every
# build with tests also replays the corpus (crash inputs kept there stay regression cases).
function(volmara_add_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_CORPUS})
  if(VOLMARA_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(volmara_fuzzers ${name})
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
    add_test(NAME ${name}
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
              ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:${name}> -DWORK=${work} -DSEED=${corpus}
              -DSECONDS=${VOLMARA_FUZZ_SECONDS} -P ${PROJECT_SOURCE_DIR}/cmake/RunFuzzer.cmake)
    set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 600)
    volmara_test_slots(${name})
  endif()
  if(NOT VOLMARA_TESTS)
    return()
  endif()
  _volmara_labels_wanted(wanted "")
  if(NOT wanted)
    return()
  endif()
  set(replay ${name})
  if(VOLMARA_FUZZ)
    set(replay ${name}_replay)
  endif()
  add_executable(${replay} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/FuzzReplayMain.cpp)
  target_link_libraries(${replay} PRIVATE ${ARG_LIBS})
  target_include_directories(${replay} PRIVATE ${PROJECT_SOURCE_DIR})
  add_test(NAME ${replay} COMMAND ${replay} ${corpus})
  set_tests_properties(${replay} PROPERTIES LABELS "unit;fuzz-replay" TIMEOUT 300)
  volmara_test_slots(${replay})
endfunction()

# volmara_add_benchmark(name SOURCES ... LIBS ...): a Google Benchmark target, never run by CTest.
function(volmara_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT VOLMARA_BENCHMARKS)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# A library of headers only: its dependants get the include path and what it links.
function(_volmara_headers_library name)
  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} INTERFACE ${ARGN})
endfunction()

# A source folder's library: every .cpp of the folder.
function(volmara_add_folder_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    volmara_add_library(${name} SOURCES ${sources} LIBS ${ARG_LIBS})
  else()
    # A folder of headers only (or not written yet) still gives its dependants the include path.
    _volmara_headers_library(${name} ${ARG_LIBS})
  endif()
endfunction()

# volmara_add_test_support(name LIBS ...): a folder's shared test support, one static library of
# its support/*.cpp (headers only: an interface library) that its tests, the folders above, fuzz
# targets and benchmarks link. It never links GoogleTest: what needs it stays in headers, and
# failures of the support go through tests/platform/support/Failures.h. Built only where linked.
function(volmara_add_test_support name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
  if(sources)
    add_library(${name} STATIC EXCLUDE_FROM_ALL ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  else()
    _volmara_headers_library(${name} ${ARG_LIBS})
  endif()
endfunction()

# A test folder: every *Test.cpp forms one test executable (its LIBS name the support libraries
# it uses); every fuzz/<Name>Fuzz.cpp is a fuzz target with its seed corpus in fuzz/corpus/<Name>/.
function(volmara_add_test_folder name)
  cmake_parse_arguments(ARG "BRIDGE_PORTS" "" "LIBS;LABELS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  set(bridge_ports "")
  if(ARG_BRIDGE_PORTS)
    set(bridge_ports BRIDGE_PORTS)
  endif()
  if(tests)
    volmara_add_test(${name} SOURCES ${tests} LIBS ${ARG_LIBS} LABELS ${ARG_LABELS} ${bridge_ports})
  endif()
  file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*Fuzz.cpp)
  foreach(fuzzer IN LISTS fuzzers)
    get_filename_component(stem ${fuzzer} NAME_WE)
    string(REGEX REPLACE "Fuzz$" "" corpus ${stem})
    volmara_add_fuzzer(fuzz_${stem} SOURCES ${fuzzer} LIBS ${ARG_LIBS} CORPUS fuzz/corpus/${corpus})
  endforeach()
endfunction()

# A benchmark folder: every *Bench.cpp is its own benchmark executable bench_<Name>. Helpers only
# benchmarks use stay in its support/ folder: their .cpp files form the library SUPPORT names,
# which every benchmark of the folder links.
function(volmara_add_benchmark_folder)
  cmake_parse_arguments(ARG "" "SUPPORT" "LIBS" ${ARGN})
  set(libs ${ARG_LIBS})
  if(ARG_SUPPORT)
    volmara_add_test_support(${ARG_SUPPORT} LIBS ${ARG_LIBS})
    list(APPEND libs ${ARG_SUPPORT})
  endif()
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Bench.cpp)
  foreach(bench IN LISTS benches)
    get_filename_component(stem ${bench} NAME_WE)
    string(REGEX REPLACE "Bench$" "" short ${stem})
    volmara_add_benchmark(bench_${short} SOURCES ${bench} LIBS ${libs})
  endforeach()
endfunction()
