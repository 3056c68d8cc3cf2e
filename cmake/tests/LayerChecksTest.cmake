# Plants upward links and includes between every two floors of cmake/Layers.cmake in scratch
# projects (never in the tree) and checks that LayerCheck.cmake and IncludeCheck.cmake refuse
# each one, that a circle within one floor is refused, and that a copy of the tree passes.
# cmake -DSOURCE=<tree> -DSCRATCH=<empty folder> -P LayerChecksTest.cmake
cmake_minimum_required(VERSION 3.25)
include("${SOURCE}/cmake/Layers.cmake")

set(failures "")
macro(expect_contains output text what)
  string(FIND "${output}" "${text}" at)
  if(at EQUAL -1)
    string(APPEND failures "\n  ${what}: output lacks \"${text}\"")
  endif()
endmacro()

# A pair "a>b": from, to, and their floors from_floor, to_floor.
macro(split_pair pair)
  string(REPLACE ">" ";" ends "${pair}")
  list(GET ends 0 from)
  list(GET ends 1 to)
  vistrel_floor_of(${from} from_floor)
  vistrel_floor_of(${to} to_floor)
endmacro()

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
vistrel_floor_folders(folders)

# Configures a scratch project whose folder <f> adds library lib_<f>; `links` holds "a>b" pairs.
function(configure_links name links out_result out_output)
  set(root "${SCRATCH}/${name}")
  file(REMOVE_RECURSE "${root}")
  set(top "cmake_minimum_required(VERSION 3.25)\nproject(${name} NONE)\n")
  foreach(f ${folders})
    file(WRITE "${root}/${f}/CMakeLists.txt" "add_library(lib_${f} INTERFACE)\n")
    string(APPEND top "add_subdirectory(${f})\n")
  endforeach()
  foreach(pair ${links})
    split_pair("${pair}")
    string(APPEND top "target_link_libraries(lib_${from} INTERFACE lib_${to})\n")
  endforeach()
  string(APPEND top "include(\"${SOURCE}/cmake/LayerCheck.cmake\")\nvistrel_check_layers()\n")
  file(WRITE "${root}/CMakeLists.txt" "${top}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${root}" -B "${root}/build" -G Ninja
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

# Every pair of folders on two floors, lower first.
set(upward "")
set(downward "")
foreach(low ${folders})
  vistrel_floor_of(${low} low_floor)
  foreach(high ${folders})
    vistrel_floor_of(${high} high_floor)
    if(high_floor GREATER low_floor)
      list(APPEND upward "${low}>${high}")
      list(APPEND downward "${high}>${low}")
    endif()
  endforeach()
endforeach()

# Links down every floor, and sideways without a circle, configure.
configure_links(down "${downward};imaging>fileset;engine>outside" result output)
if(NOT result EQUAL 0)
  string(APPEND failures "\n  links that point down were refused:\n${output}")
endif()

# Every upward link is named.
configure_links(up "${upward}" result output)
if(result EQUAL 0)
  string(APPEND failures "\n  upward links were accepted")
endif()
foreach(pair ${upward})
  split_pair("${pair}")
  expect_contains("${output}" "lib_${from} (floor ${from_floor}) links lib_${to} (floor ${to_floor})" "upward link")
endforeach()

# A circle within one floor, and one of three libraries.
configure_links(circle "imaging>fileset;fileset>imaging" result output)
if(result EQUAL 0)
  string(APPEND failures "\n  a circle of two libraries was accepted")
endif()
expect_contains("${output}" "link in a circle" "circle of two")
configure_links(circle3 "engine>outside;outside>print;print>engine;tools>engine" result output)
if(result EQUAL 0)
  string(APPEND failures "\n  a circle of three libraries was accepted")
endif()
expect_contains("${output}" "lib_print (floor 8) links lib_engine" "circle of three")
string(FIND "${output}" "lib_tools" at)
if(NOT at EQUAL -1)
  string(APPEND failures "\n  a library that only leads into a circle was named as on it")
endif()

# Includes: a planted file in each lower folder includes each higher one.
set(root "${SCRATCH}/includes")
foreach(pair ${upward})
  split_pair("${pair}")
  file(WRITE "${root}/${from}/sub/Planted_${to}.h" "#pragma once\n#include \"${to}/Some.h\"\n")
  # Tests may drive the system from outside: the same include under tests/ is allowed.
  file(WRITE "${root}/${from}/tests/Planted_${to}.cpp" "#include \"${to}/Some.h\"\n")
endforeach()
execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${root} -P "${SOURCE}/cmake/IncludeCheck.cmake"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  string(APPEND failures "\n  upward includes were accepted")
endif()
foreach(pair ${upward})
  split_pair("${pair}")
  expect_contains("${output}" "${from}/sub/Planted_${to}.h: \"${to}/Some.h\" (floor ${from_floor} must not include floor ${to_floor})" "upward include")
endforeach()
string(FIND "${output}" "/tests/Planted_" at)
if(NOT at EQUAL -1)
  string(APPEND failures "\n  an include in a tests/ folder was refused")
endif()

# A copy of the tree passes; the same copy with one planted include does not.
set(copy "${SCRATCH}/tree")
foreach(f ${folders})
  if(EXISTS "${SOURCE}/${f}")
    file(COPY "${SOURCE}/${f}" DESTINATION "${copy}" FILES_MATCHING PATTERN "*.h" PATTERN "*.cpp")
  endif()
endforeach()
execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${copy} -P "${SOURCE}/cmake/IncludeCheck.cmake"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR output MATCHES "must not include")
  string(APPEND failures "\n  the tree's own includes were refused:\n${output}")
endif()
file(WRITE "${copy}/dicom/io/Planted.cpp" "#include \"gui/support/ErrorGuard.h\"\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${copy} -P "${SOURCE}/cmake/IncludeCheck.cmake"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
expect_contains("${output}" "dicom/io/Planted.cpp: \"gui/support/ErrorGuard.h\" (floor 3 must not include floor 5)" "planted include in the tree's copy")

file(REMOVE_RECURSE "${SCRATCH}")
if(failures)
  message(FATAL_ERROR "Layer checks:${failures}")
endif()
message(STATUS "Layer checks: every upward link and include between two floors is refused")
