# Every test program is compiled with one precompiled header of GoogleTest and the standard
# headers the tests use most (vistrel_test_headers): parsed once for the whole build instead of
# once per test file, where it was about half of each file's compile time. A precompiled header
# holds only where the flags that shape code are those it was made with, so test programs are
# all compiled position-independent (those linked with Qt already were); the project's macros
# differ between tests but appear in none of these headers. Only the sanitizer build (the test
# command's) uses it: optimised, gcc 12 reports its false overflow warnings about std::string
# (GCC bug 105329) from inside a precompiled standard header, which it keeps quiet in a header
# read as a system header.
set(VISTREL_TEST_HEADERS <gtest/gtest.h> <gmock/gmock.h> <algorithm> <chrono> <cstdint> <cstdio>
    <cstdlib> <cstring> <filesystem> <fstream> <functional> <map> <memory> <set> <sstream> <string>
    <thread> <vector>)
function(vistrel_use_test_headers name)
  if(NOT VISTREL_SANITIZE)
    return()
  endif()
  if(NOT TARGET vistrel_test_headers)
    add_library(vistrel_test_headers OBJECT "${CMAKE_SOURCE_DIR}/cmake/test_headers.cpp")
    target_link_libraries(vistrel_test_headers PRIVATE GTest::gtest GTest::gmock)
    target_compile_options(vistrel_test_headers PRIVATE -fPIE -fPIC)
    target_precompile_headers(vistrel_test_headers PRIVATE ${VISTREL_TEST_HEADERS})
  endif()
  target_compile_options(${name} PRIVATE -fPIC)
  target_precompile_headers(${name} REUSE_FROM vistrel_test_headers)
endfunction()

# vistrel_test(<name> SOURCES <files...> LIBS <targets...> [RESOURCE_LOCK <lock>])
# One GoogleTest executable, built into the output folder and registered with CTest. Its cases
# run as processes of their own, in parallel; RESOURCE_LOCK makes them take turns with every
# test of that lock (cases that write the program's ini beside the executable, for instance).
function(vistrel_test name)
  if(NOT VISTREL_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "RESOURCE_LOCK" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  vistrel_use_test_headers(${name})
  set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(T_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY "${VISTREL_OUT}"
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${properties})
endfunction()

# vistrel_bench(<name> SOURCES <files...> LIBS <targets...>)
# One Google Benchmark executable (bench_<name>), built but never run by the tests.
function(vistrel_bench name)
  if(NOT VISTREL_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(bench_${name} ${B_SOURCES})
  target_link_libraries(bench_${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# vistrel_long_sweep(<name> TARGET <test program> FILTER <gtest filter> ROUNDS <n>
#                    [RESOURCE_LOCK <lock>])
# The kill test FILTER of TARGET again with VISTREL_KILL_ROUNDS=<n>, a longer sweep than its
# default run, under the ctest label "long" (scripts/test.sh runs it; `ctest -LE long` leaves
# it out). Its seed is printed and VISTREL_KILL_SEED replays it.
function(vistrel_long_sweep name)
  if(NOT VISTREL_TESTS)
    return()
  endif()
  cmake_parse_arguments(S "" "TARGET;FILTER;ROUNDS;RESOURCE_LOCK" "" ${ARGN})
  add_test(NAME ${name} COMMAND ${S_TARGET} --gtest_filter=${S_FILTER} WORKING_DIRECTORY "${VISTREL_OUT}")
  set_tests_properties(${name} PROPERTIES LABELS long TIMEOUT 1800
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VISTREL_KILL_ROUNDS=${S_ROUNDS}")
  if(S_RESOURCE_LOCK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ${S_RESOURCE_LOCK})
  endif()
endfunction()

# vistrel_fuzz_target(<name> SOURCES <files...> [LIBS <targets...>] [FUZZ_OPTIONS <flags...>]
#                     [CORPUS <files or folders...>])
# A fuzz target over the entry LLVMFuzzerTestOneInput of its sources. With VISTREL_FUZZ and clang
# it is a libFuzzer program (tests/tools/run_fuzzers.sh runs it; FUZZ_OPTIONS are added to
# -fsanitize=fuzzer); in every other build the same sources get a driver that runs the entry
# once on each file given (tests/tools/FuzzMain.cpp), so that every target builds in the test
# build, and the test <name>_corpus replays its seed corpus through it.
function(vistrel_fuzz_target name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS;FUZZ_OPTIONS;CORPUS" ${ARGN})
  if(VISTREL_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(${name} ${F_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer ${F_FUZZ_OPTIONS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer ${F_FUZZ_OPTIONS})
  elseif(VISTREL_TESTS)
    add_executable(${name} ${F_SOURCES} "${CMAKE_SOURCE_DIR}/tests/tools/FuzzMain.cpp")
    if(F_CORPUS)
      add_test(NAME ${name}_corpus COMMAND ${name} ${F_CORPUS} WORKING_DIRECTORY "${VISTREL_OUT}")
    endif()
  else()
    return()
  endif()
  if(F_LIBS)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
  endif()
endfunction()
