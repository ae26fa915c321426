# User-interface test folders: GoogleTest with a main that runs a QApplication on Qt's offscreen
# platform, and the project's fontconfig file, so that text measures the same everywhere.
#
#   include(${PROJECT_SOURCE_DIR}/tests/ui/support/UiTests.cmake)
#   volmara_add_ui_test_folder(ui_views_tests LIBS volmara_uiviews [LABELS threaded] [BRIDGE_PORTS])
include_guard(GLOBAL)

set(VOLMARA_UI_FONTCONFIG ${PROJECT_SOURCE_DIR}/ui/platform/fonts.conf)
# A global property, not a variable: the guard above makes the first includer's directory the
# only one that runs this file, and every test folder needs the value.
set(_volmara_ui_environment "QT_QPA_PLATFORM=offscreen;FONTCONFIG_FILE=${VOLMARA_UI_FONTCONFIG}")
if(VOLMARA_SANITIZE MATCHES "thread")
  list(APPEND _volmara_ui_environment
       "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${CMAKE_CURRENT_LIST_DIR}/tsan.supp")
endif()
set_property(GLOBAL PROPERTY VOLMARA_UI_TEST_ENVIRONMENT "${_volmara_ui_environment}")

# The paths the user-interface tests and benchmarks take from the build: the generated skins, the
# project's fontconfig file and the folder of the dialogs' pictures (tests/app/screenshots).
add_library(volmara_test_build_folders STATIC EXCLUDE_FROM_ALL)
volmara_build_folders(volmara_test_build_folders NAMESPACE uitest
  kSkinsFolder "${VOLMARA_SKINS_DIR}"
  kFontConfig "${VOLMARA_UI_FONTCONFIG}"
  kScreenshotFolder "${PROJECT_BINARY_DIR}/tests/app/screenshots")

# The user interface's shared test support (a recording window, scripted message boxes), free
# of GoogleTest like every layer's, so the fuzz targets of the folders above may link it too; it
# stands on the document layer's.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
# Qt's test module defines the folders of each target that links it (QT_TESTCASE_BUILDDIR and
# QT_TESTCASE_SOURCEDIR, which only QFINDTESTDATA and QTEST_MAIN read, and no test here uses):
# definitions that name the clone make every user-interface test group miss a compiler cache that
# another clone filled.
get_target_property(_volmara_qt_test_definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
list(FILTER _volmara_qt_test_definitions EXCLUDE REGEX "^QT_TESTCASE_")
set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${_volmara_qt_test_definitions}")
file(GLOB _volmara_ui_support CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(volmara_test_support_ui STATIC EXCLUDE_FROM_ALL ${_volmara_ui_support})
target_include_directories(volmara_test_support_ui PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(volmara_test_support_ui PUBLIC volmara_uiplatform volmara_test_support_document
                      volmara_test_build_folders Qt6::Widgets Qt6::Test)

if(VOLMARA_TESTS)
  find_package(GTest REQUIRED)
  # An object library: its main replaces GoogleTest's own, and fuzz targets never see it.
  add_library(volmara_ui_test_main OBJECT ${PROJECT_SOURCE_DIR}/tests/ui/UiTestMain.cpp)
  target_include_directories(volmara_ui_test_main PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(volmara_ui_test_main PUBLIC volmara_uiplatform volmara_test_build_folders GTest::gtest)
endif()

# Counting each thread's allocations replaces the process's allocation functions, so only the
# folders whose tests count (and the benchmarks that count) link it, as an object library that is
# always linked whole.
add_library(volmara_ui_test_allocations OBJECT EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/allocations/ThreadAllocations.cpp)
target_include_directories(volmara_ui_test_allocations PUBLIC ${PROJECT_SOURCE_DIR})

function(volmara_add_ui_test_folder name)
  cmake_parse_arguments(ARG "BRIDGE_PORTS" "" "LIBS;LABELS" ${ARGN})
  set(bridge_ports "")
  if(ARG_BRIDGE_PORTS)
    set(bridge_ports BRIDGE_PORTS)
  endif()
  volmara_add_test_folder(${name} LIBS ${ARG_LIBS} LABELS ${ARG_LABELS} ${bridge_ports})
  if(TARGET ${name})
    target_link_libraries(${name} PRIVATE volmara_ui_test_main volmara_test_support_ui)
    get_property(environment GLOBAL PROPERTY VOLMARA_UI_TEST_ENVIRONMENT)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
  endif()
endfunction()
