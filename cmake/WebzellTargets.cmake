# Helpers shared by every library of the tree.
#
#   webzell_add_tests(<library> SOURCES <files...> [LIBS <more libs...>] [LABELS <labels...>])
#       One GoogleTest executable "<library>_tests" linked against <library>, its tests
#       registered one by one with ctest (discovered when ctest runs, so building stays fast).
#       Fixture files are read from the source tree through WEBZELL_TEST_DATA_DIR, which
#       points at the library's tests/ folder.
#
#   webzell_add_benchmark(<name> SOURCES <files...> LIBS <libs...>)
#       A Google Benchmark program, built only with -DWEBZELL_BENCHMARKS=ON.
#
#   webzell_add_fuzzer(<name> SOURCES <files...> LIBS <libs...>)
#       A libFuzzer target, built only with -DWEBZELL_FUZZERS=ON and clang.

find_package(GTest REQUIRED)
include(GoogleTest)

set(WEBZELL_TEST_BIN_DIR ${CMAKE_BINARY_DIR}/tests)

function(webzell_add_tests library)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  set(exe ${library}_tests)
  add_executable(${exe} ${ARG_SOURCES})
  target_link_libraries(${exe} PRIVATE ${library} ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${exe} PRIVATE
    WEBZELL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests"
    WEBZELL_BIN_DIR="${WEBZELL_BIN_DIR}")
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${WEBZELL_TEST_BIN_DIR})
  gtest_discover_tests(${exe}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_PREFIX "${library}."
    PROPERTIES LABELS "${library};${ARG_LABELS}" TIMEOUT 300)
endfunction()

function(webzell_add_benchmark name)
  if(NOT WEBZELL_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

function(webzell_add_fuzzer name)
  if(NOT WEBZELL_FUZZERS)
    return()
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "WEBZELL_FUZZERS needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

# A library of ours with the usual folder shape: include/ (public, "#include <dir>/X.h"),
# src/ (private). Sources are picked up from src/ so adding a file needs no CMake edit.
#   webzell_add_library(<name> [SHARED|STATIC] [LIBS <public libs...>] [PRIVATE_LIBS <libs...>])
function(webzell_add_library name)
  cmake_parse_arguments(ARG "SHARED;STATIC" "" "LIBS;PRIVATE_LIBS;SOURCES" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  list(APPEND srcs ${ARG_SOURCES})
  if(ARG_SHARED)
    add_library(${name} SHARED ${srcs})
  else()
    add_library(${name} STATIC ${srcs})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                     PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()
