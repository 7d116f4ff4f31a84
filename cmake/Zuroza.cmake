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
  if(ARG_DEPS)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

if(ZUROZA_FUZZ)
  # Coverage instrumentation for libFuzzer in every library. Undefined
  # behaviour stops the run like a crash (no recovery), so that every
  # "runtime error" is a finding with its input saved.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

if(ZUROZA_TESTS)
  include(GoogleTest)
  find_package(GTest REQUIRED)
endif()

# zuroza_test(<target> <folder> [LIBS libs...] [MAIN custom|gtest])
function(zuroza_test target folder)
  cmake_parse_arguments(ARG "" "MAIN" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
  if(NOT srcs MATCHES "\\.cpp")
    return()
  endif()
  add_executable(${target} ${srcs})
  target_compile_options(${target} PRIVATE ${ZUROZA_WARNINGS})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gmock)
  # Tests read the generated data files.
  if(TARGET zuroza_data)
    add_dependencies(${target} zuroza_data)
  endif()
  if(NOT ARG_MAIN STREQUAL "custom")
    target_link_libraries(${target} PRIVATE GTest::gtest_main)
  endif()
  target_compile_definitions(${target} PRIVATE
    ZUROZA_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    ZUROZA_BUILD_DATA_DIR="${ZUROZA_DATA_DIR}")
  # Each test runs in its own process: the engine keeps its state in globals.
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
