# Shared build rules. Every library is one static library built from all
# sources below its folder; every test executable from all sources below its
# test folder. New files are picked up without editing CMake files.

set(ZUROZA_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(ZUROZA_WERROR)
  list(APPEND ZUROZA_WARNINGS -Werror)
endif()

if(ZUROZA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
  add_compile_definitions(ZUROZA_SANITIZE=1)
endif()

# zuroza_library(<target> <folder> [DEPS libs...])
function(zuroza_library target folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${folder}/*.cpp ${folder}/*.h)
  if(NOT srcs MATCHES "\\.cpp")
    # A layer whose modules are not written yet still links.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${stub} "// no modules yet\n")
    list(APPEND srcs ${stub})
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${ZUROZA_WARNINGS})
  if(ZUROZA_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  if(ARG_DEPS)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

if(ZUROZA_FUZZ)
  # AddressSanitizer and UndefinedBehaviorSanitizer everywhere; undefined
  # behaviour stops the run like a crash (no recovery), so that every
  # "runtime error" is a finding with its input saved. libFuzzer's coverage
  # instrumentation goes into the libraries only (zuroza_library): the tests
  # built beside the fuzz targets need none.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

if(ZUROZA_TESTS)
  find_package(GTest REQUIRED)
endif()

# The tests' own sources are compiled for debugging: with GCC -Og, which
# keeps the full debug information and takes about half the compile time of
# -O2; in a Debug build (the sanitizer build) -O0. The code under test (the
# libraries) and the test helpers keep the build type's optimisation.
set(ZUROZA_TEST_CODE_OPTIONS "")
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(ZUROZA_TEST_CODE_OPTIONS -O0)
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(ZUROZA_TEST_CODE_OPTIONS -Og)
endif()

# Precompiled headers (ZUROZA_PCH): GoogleTest and the standard headers most
# tests include, for every test executable; the front end adds its Qt
# headers. A compile that uses one is still a ccache hit (the launcher's
# sloppiness, CMakeLists.txt).
set(ZUROZA_TEST_PCH <gtest/gtest.h> <algorithm> <cstdint> <string> <vector>)
set(ZUROZA_QT_PCH <QApplication> <QCheckBox> <QComboBox> <QDialog> <QGridLayout> <QGroupBox>
    <QHBoxLayout> <QLabel> <QLineEdit> <QPainter> <QPushButton> <QRadioButton> <QString> <QTimer>
    <QVBoxLayout> <QWidget> <string> <vector>)

# zuroza_test(<target> <folder> [LIBS libs...] [MAIN custom|gtest])
function(zuroza_test target folder)
  cmake_parse_arguments(ARG "" "MAIN" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
  if(NOT srcs MATCHES "\\.cpp")
    return()
  endif()
  add_executable(${target} ${srcs})
  target_compile_options(${target} PRIVATE ${ZUROZA_WARNINGS} ${ZUROZA_TEST_CODE_OPTIONS})
  if(ZUROZA_PCH)
    target_precompile_headers(${target} PRIVATE ${ZUROZA_TEST_PCH})
  endif()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gmock)
  # Tests read the generated data files.
  if(TARGET zuroza_data)
    add_dependencies(${target} zuroza_data)
  endif()
  if(NOT ARG_MAIN STREQUAL "custom")
    target_link_libraries(${target} PRIVATE zr_testmain)
  endif()
  target_compile_definitions(${target} PRIVATE
    ZUROZA_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    ZUROZA_BUILD_DATA_DIR="${ZUROZA_DATA_DIR}")
  zuroza_order_tests(${target})
endfunction()

# The runs of a test executable under ctest (tests/support/test_runner.h):
# every test in one process in an order drawn from the seed
# (ZUROZA_TEST_SEED, default 1), then, in a second process, the same order
# backwards, so every pair of tests runs in both orders and a test that
# leaves state behind fails in one of them. The sanitizer build runs the
# first order only: the default build's pair covers the order, it looks for
# memory and undefined-behaviour faults. Running every test alone in its own
# process is `scripts/test --isolated`.
if(ZUROZA_SANITIZE)
  set(ZUROZA_TEST_ORDERS shuffle)
else()
  set(ZUROZA_TEST_ORDERS shuffle reverse)
endif()
function(zuroza_order_tests target)
  foreach(order ${ZUROZA_TEST_ORDERS})
    add_test(NAME ${target}.${order} COMMAND ${target} --zuroza_order=${order})
    set_tests_properties(${target}.${order} PROPERTIES
                         ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 3600
                         LABELS "ordered")
  endforeach()
endfunction()
