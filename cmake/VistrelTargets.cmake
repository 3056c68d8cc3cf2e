# Precompiled headers of the sanitizer build (the test command's): the standard headers the code
# includes most, parsed once for the whole build instead of once per file, where they were a third
# of a library file's compile time and half of a test file's. Four headers, each made once and
# reused by every target of its kind: test programs get GoogleTest's headers as well, and targets
# that link Qt's widgets (platform_gui and everything above it) Qt's most used headers as well (a
# widget file spent some 3 s in them). A target without C++ sources, or with a precompiled header
# of its own, is left alone.
# A precompiled header holds only where the flags that shape code are those it was made with, so
# every C++ target is compiled position-independent (libraries and the Qt programs already were);
# the project's macros differ between targets but appear in none of these headers. Only the
# sanitizer build uses them: optimised, gcc 12 reports its false overflow warnings about
# std::string (GCC bug 105329) from inside a precompiled standard header, which it keeps quiet in
# a header read as a system header. The Release build, without them, is the one that shows an
# include a file forgot.
# A target whose code-shaping flags differ from the donors' gets none: clang refuses a header made
# without them ("default visibility ... differs in PCH file", "-fsanitize=fuzzer ... but the AST
# file was not"). So the components built with hidden visibility compile without one, and the
# fuzz build (tests/tools/run_fuzzers.sh), whose targets and readers carry libFuzzer's coverage
# flags, uses none at all.
set(VISTREL_STD_HEADERS <algorithm> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib>
    <cstring> <deque> <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set>
    <sstream> <stdexcept> <string> <string_view> <thread> <utility> <vector>)
set(VISTREL_GTEST_HEADERS <gtest/gtest.h> <gmock/gmock.h>)
set(VISTREL_QT_HEADERS <QApplication> <QComboBox> <QImage> <QKeyEvent> <QLabel> <QLineEdit> <QMenu>
    <QMouseEvent> <QPainter> <QPushButton> <QScrollArea> <QTimer> <QWidget>)

# Marks a test program for the test headers (given by vistrel_precompile_headers).
function(vistrel_use_test_headers name)
  set_property(TARGET ${name} PROPERTY VISTREL_TEST_PROGRAM ON)
endfunction()

# Whether target links Qt's widgets, directly or through the project's libraries.
function(vistrel_links_qt_widgets target out)
  get_property(known GLOBAL PROPERTY VISTREL_QT_${target} SET)
  if(known)
    get_property(result GLOBAL PROPERTY VISTREL_QT_${target})
    set(${out} ${result} PARENT_SCOPE)
    return()
  endif()
  set(result OFF)
  vistrel_target_links(${target} links)
  foreach(link IN LISTS links)
    if(link STREQUAL "Qt6::Widgets")
      set(result ON)
    elseif(TARGET ${link})
      get_target_property(imported ${link} IMPORTED)
      if(NOT imported)
        vistrel_links_qt_widgets(${link} linked)
        if(linked)
          set(result ON)
        endif()
      endif()
    endif()
    if(result)
      break()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY VISTREL_QT_${target} ${result})
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# One donor target: an object made with the given headers precompiled.
function(vistrel_header_donor name)
  cmake_parse_arguments(D "" "" "HEADERS;LIBS" ${ARGN})
  add_library(${name} OBJECT "${CMAKE_SOURCE_DIR}/cmake/precompiled_headers.cpp")
  target_link_libraries(${name} PRIVATE ${D_LIBS})
  target_compile_options(${name} PRIVATE -fPIE -fPIC)
  target_precompile_headers(${name} PRIVATE ${D_HEADERS})
endfunction()

# Gives every C++ target of the build its precompiled header; called once every folder is added
# (CMakeLists.txt).
function(vistrel_precompile_headers)
  if(NOT VISTREL_SANITIZE OR VISTREL_FUZZ)
    return()
  endif()
  vistrel_collect_targets("${CMAKE_SOURCE_DIR}" targets)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  vistrel_header_donor(vistrel_library_headers HEADERS ${VISTREL_STD_HEADERS})
  vistrel_header_donor(vistrel_library_qt_headers HEADERS ${VISTREL_STD_HEADERS} ${VISTREL_QT_HEADERS}
                       LIBS Qt6::Widgets)
  if(VISTREL_TESTS)
    vistrel_header_donor(vistrel_test_headers HEADERS ${VISTREL_GTEST_HEADERS} ${VISTREL_STD_HEADERS}
                         LIBS GTest::gtest GTest::gmock)
    vistrel_header_donor(vistrel_test_qt_headers
                         HEADERS ${VISTREL_GTEST_HEADERS} ${VISTREL_STD_HEADERS} ${VISTREL_QT_HEADERS}
                         LIBS GTest::gtest GTest::gmock Qt6::Widgets)
  endif()
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    if(own OR NOT sources OR visibility STREQUAL "hidden")
      continue()
    endif()
    get_target_property(test ${target} VISTREL_TEST_PROGRAM)
    vistrel_links_qt_widgets(${target} qt)
    if(test)
      set(donor vistrel_test_headers)
    else()
      set(donor vistrel_library_headers)
    endif()
    if(qt)
      string(REPLACE "_headers" "_qt_headers" donor "${donor}")
    endif()
    target_compile_options(${target} PRIVATE -fPIC)
    target_precompile_headers(${target} REUSE_FROM ${donor})
  endforeach()
endfunction()

# vistrel_test(<name> SOURCES <files...> LIBS <targets...> [RESOURCE_LOCK <lock>])
# One GoogleTest executable, built into the output folder and registered with CTest, that takes
# the locale of its environment at start (tests/tools/DesktopLocaleAtStart.cpp). Its cases
# run as processes of their own, in parallel; RESOURCE_LOCK makes them take turns with every
# test of that lock (cases that write the program's ini beside the executable, for instance).
function(vistrel_test name)
  if(NOT VISTREL_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "RESOURCE_LOCK" "SOURCES;LIBS" ${ARGN})
  # Every test program takes the desktop's locale at start, as the workstation's programs do.
  add_executable(${name} ${T_SOURCES} "${CMAKE_SOURCE_DIR}/tests/tools/DesktopLocaleAtStart.cpp")
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  vistrel_use_test_headers(${name})
  # The ThreadSanitizer build makes and runs only the programs named for it (scripts/tsan.sh),
  # labelled "tsan"; the others stay targets that are not built.
  if(VISTREL_TSAN AND NOT name IN_LIST VISTREL_TSAN_TESTS)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(T_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  if(VISTREL_TSAN)
    list(APPEND properties LABELS tsan)
    add_dependencies(tsan_tests ${name})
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
