# Fails the configuration when a source file includes a folder of a higher floor
# (cmake/Layers.cmake), or what its folder's README forbids (the "Must not include" lines). Each rule names a folder, the includes its code must not have (a
# regular expression over the text after #include) and why; a file falls under every rule of
# every folder that holds it. Tests are not checked: they may drive the system from outside
# (processes, signals, Qt widgets). Also runs as a script: cmake -DROOT=<source> -P IncludeCheck.cmake

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)  # the project's policies when run as a script
endif()

# POSIX and Qt headers: code above platform/ reaches the system only through platform/.
set(_posix_qt "<(Q[A-Za-z0-9]+|Qt[A-Za-z]*/[^>]*|qt[a-z]*\\.h|unistd\\.h|sys/[^>]*|pthread\\.h|fcntl\\.h|dlfcn\\.h|dirent\\.h|signal\\.h|poll\\.h|semaphore\\.h|spawn\\.h|linux/[^>]*|iconv\\.h|glob\\.h|fnmatch\\.h|libgen\\.h|pwd\\.h|grp\\.h|termios\\.h|sched\\.h|netinet/[^>]*|arpa/[^>]*|X11/[^>]*|xcb/[^>]*)>")
set(_qt "<(Q[A-Za-z0-9]+|Qt[A-Za-z]*/[^>]*)>")
# Folders of the project, lowest first (the floors of cmake/Layers.cmake).
set(_above_platform "\"(base|protocol|components|codecs|dicom|imaging|fileset|gui|viewer|browser|engine|outside|hp|print|derived|tools|app)/")
set(_above_base "\"(components|codecs|dicom|imaging|fileset|gui|viewer|browser|engine|outside|hp|print|derived|tools|app)/")
set(_above_dicom_io "\"(dicom/(modules|entities)|imaging|fileset|gui|viewer|browser|engine|outside|hp|print|derived|tools|app)/")
set(_above_dicom "\"(imaging|fileset|gui|viewer|browser|engine|outside|hp|print|derived|tools|app)/")
set(_gui "\"(gui|viewer|browser|engine|outside|hp|print|derived|tools|app)/")

# folder | forbidden | what the README says
set(VISTREL_INCLUDE_RULES
  "platform|${_above_platform}|anything above platform"
  "platform/process|${_qt}|Qt"
  "base|${_posix_qt}|POSIX or Qt headers"
  "base|${_above_base}|anything of the DICOM library or the GUI"
  "protocol|${_posix_qt}|POSIX or Qt headers"
  "protocol|${_above_platform}|anything of the project"
  "components|\"(base|codecs|dicom|imaging|fileset|gui|viewer|browser|engine|outside|hp|print|derived|tools|app)/|the DICOM library or anything above it"
  "components/motivar|${_posix_qt}|POSIX or Qt headers"
  "components/fetchbay|${_posix_qt}|POSIX or Qt headers"
  "codecs|${_posix_qt}|POSIX or Qt headers"
  "codecs|\"(dicom|imaging|fileset|gui|viewer|browser|engine|outside|hp|print|derived|tools|app)/|the DICOM library or anything above it"
  "dicom|${_posix_qt}|POSIX or Qt headers"
  "dicom|${_above_dicom}|imaging, the file set or anything above them"
  "dicom/elements|\"(dicom/(io|modules|entities|settings)|codecs)/|anything of dicom/io or above"
  "dicom/elements/values|\"dicom/elements/(element|dataset)/|elements or data sets"
  "dicom/elements/header|\"dicom/elements/(values|element|dataset)/|values, elements or data sets"
  "dicom/elements/dataset|\"dicom/io/|factories or readers"
  "dicom/settings|\"dicom/(elements|io|modules|entities)/|DICOM libraries, records, the file set"
  "dicom/io|${_above_dicom_io}|anything above dicom/io"
  "dicom/modules|\"(dicom/entities|imaging|fileset|gui|viewer|browser|engine|outside|hp|print|derived|tools|app)/|anything above dicom/io"
  "dicom/entities/registry|\"dicom/entities/(records|tree)/|records, the tree"
  "imaging|${_posix_qt}|POSIX or Qt headers"
  "fileset|${_posix_qt}|POSIX or Qt headers"
  "fileset|${_gui}|anything of the GUI"
  "gui|${_posix_qt}|POSIX or Qt headers"
  "viewer|${_posix_qt}|POSIX or Qt headers"
  "browser|${_posix_qt}|POSIX or Qt headers"
  "engine|${_posix_qt}|POSIX or Qt headers"
  "engine|\"(gui|viewer|browser|app)/|the GUI support library, the viewer, the browser or the main window"
  "outside|${_posix_qt}|POSIX or Qt headers"
  "hp|${_posix_qt}|POSIX or Qt headers"
  "print|${_posix_qt}|POSIX or Qt headers"
  "derived|${_posix_qt}|POSIX or Qt headers"
  "tools|${_posix_qt}|POSIX or Qt headers"
  "app|${_posix_qt}|POSIX or Qt headers"
)

include("${CMAKE_CURRENT_LIST_DIR}/Layers.cmake")

# Beside the README rules, one rule for every folder: its code includes no folder of a higher
# floor (cmake/Layers.cmake).
function(vistrel_check_includes root)
  vistrel_floor_folders(folders)
  set(globs "")
  foreach(folder ${folders})
    list(APPEND globs "${root}/${folder}/*.h" "${root}/${folder}/*.cpp")
  endforeach()
  file(GLOB_RECURSE sources RELATIVE "${root}" ${globs})
  set(wrong "")
  foreach(source ${sources})
    if(source MATCHES "/tests/")
      continue()
    endif()
    file(STRINGS "${root}/${source}" includes REGEX "^[ \t]*#[ \t]*include")
    string(REGEX REPLACE "/.*" "" own_folder "${source}")
    vistrel_floor_of("${own_folder}" own_floor)
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*" "" target "${line}")
      if(target MATCHES "^\"([a-z]+)/")
        vistrel_floor_of("${CMAKE_MATCH_1}" other_floor)
        if(NOT other_floor STREQUAL "" AND other_floor GREATER own_floor)
          string(APPEND wrong "\n  ${source}: ${target} (floor ${own_floor} must not include floor ${other_floor})")
        endif()
      endif()
    endforeach()
    foreach(rule ${VISTREL_INCLUDE_RULES})
      string(REPLACE "|" ";" parts "${rule}")
      list(GET parts 0 folder)
      string(FIND "${source}" "${folder}/" at)
      if(NOT at EQUAL 0)
        continue()
      endif()
      # The regular expression may itself hold "|": everything between the first and the last
      # field is the expression.
      list(LENGTH parts n)
      math(EXPR last "${n} - 1")
      list(GET parts ${last} why)
      list(SUBLIST parts 1 ${last} pattern)
      list(JOIN pattern "|" pattern)
      foreach(line ${includes})
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*" "" target "${line}")
        if(target MATCHES "^${pattern}")
          string(APPEND wrong "\n  ${source}: ${target} (${folder}/ must not include ${why})")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(wrong)
    message(FATAL_ERROR "Includes that run up the floors or that a folder's README forbids:${wrong}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED ROOT)
  get_filename_component(ROOT "${ROOT}" ABSOLUTE)
  vistrel_check_includes("${ROOT}")
endif()
