# Fails the configuration when a source file includes what its folder's README forbids (the
# "Must not include" lines). Each rule names a folder, the includes its code must not have (a
# regular expression over the text after #include) and why; a file falls under every rule of
# every folder that holds it. Tests are not checked: they may drive the system from outside
# (processes, signals, Qt widgets). Also runs as a script: cmake -DROOT=<source> -P IncludeCheck.cmake

# POSIX and Qt headers: code above platform/ reaches the system only through platform/.
set(_posix_qt "<(Q[A-Za-z0-9]+|Qt[A-Za-z]*/[^>]*|qt[a-z]*\\.h|unistd\\.h|sys/[^>]*|pthread\\.h|fcntl\\.h|dlfcn\\.h|dirent\\.h|signal\\.h|poll\\.h|semaphore\\.h|spawn\\.h|linux/[^>]*|iconv\\.h|glob\\.h|fnmatch\\.h|libgen\\.h|pwd\\.h|grp\\.h|termios\\.h|sched\\.h|netinet/[^>]*|arpa/[^>]*|X11/[^>]*|xcb/[^>]*)>")
set(_qt "<(Q[A-Za-z0-9]+|Qt[A-Za-z]*/[^>]*)>")
# Folders of the project, lowest first.
set(_above_platform "\"(base|dicom|imaging|fileset|app|browser|viewer|engine|outside|components)/")
set(_above_base "\"(dicom|imaging|fileset|app|browser|viewer|engine|outside)/")
set(_above_dicom_io "\"(dicom/(modules|entities)|fileset|app|browser|viewer|engine|outside)/")
set(_gui "\"(app|browser|viewer|engine|outside)/")

# folder | forbidden | what the README says
set(VISTREL_INCLUDE_RULES
  "platform|${_above_platform}|anything above platform"
  "platform/process|${_qt}|Qt"
  "base|${_posix_qt}|POSIX or Qt headers"
  "base|${_above_base}|anything of the DICOM library or the GUI"
  "dicom|${_posix_qt}|POSIX or Qt headers"
  "dicom|${_gui}|anything of the GUI"
  "dicom|\"fileset/(dicomdir|set|stacks|proxy|testing)/|the file set's own classes (its settings lie below the DICOM core)"
  "dicom/elements|\"(dicom/(io|modules|entities)|imaging)/|anything of dicom/io or above"
  "dicom/elements/values|\"dicom/elements/(element|dataset)/|elements or data sets"
  "dicom/elements/header|\"dicom/elements/(values|element|dataset)/|values, elements or data sets"
  "dicom/elements/dataset|\"dicom/io/|factories or readers"
  "dicom/io|${_above_dicom_io}|anything above dicom/io"
  "dicom/modules|\"(dicom/entities|fileset|app|browser|viewer|engine|outside)/|anything above dicom/io"
  "dicom/entities/registry|\"dicom/entities/(records|tree)/|records, the tree"
  "imaging|${_posix_qt}|POSIX or Qt headers"
  "fileset|${_posix_qt}|POSIX or Qt headers"
  "fileset|\"(app|browser|viewer|engine)/|anything of the GUI"
  "fileset/settings|\"(dicom|fileset/(dicomdir|set|stacks|proxy))/|DICOM libraries, records, the file set"
  "app|${_posix_qt}|POSIX or Qt headers"
  "browser|${_posix_qt}|POSIX or Qt headers"
  "viewer|${_posix_qt}|POSIX or Qt headers"
  "outside|${_posix_qt}|POSIX or Qt headers"
  "components|\"(base|dicom|imaging|fileset|app|browser|viewer|engine|outside)/|the DICOM library or anything above it"
  "components/motivar|${_posix_qt}|POSIX or Qt headers"
  "components/fetchbay|${_posix_qt}|POSIX or Qt headers"
)

function(vistrel_check_includes root)
  file(GLOB_RECURSE sources RELATIVE "${root}"
       "${root}/platform/*.h" "${root}/platform/*.cpp" "${root}/base/*.h" "${root}/base/*.cpp"
       "${root}/dicom/*.h" "${root}/dicom/*.cpp" "${root}/imaging/*.h" "${root}/imaging/*.cpp"
       "${root}/fileset/*.h" "${root}/fileset/*.cpp" "${root}/app/*.h" "${root}/app/*.cpp"
       "${root}/browser/*.h" "${root}/browser/*.cpp" "${root}/viewer/*.h" "${root}/viewer/*.cpp"
       "${root}/outside/*.h" "${root}/outside/*.cpp" "${root}/components/*.h" "${root}/components/*.cpp")
  set(wrong "")
  foreach(source ${sources})
    if(source MATCHES "/tests/")
      continue()
    endif()
    set(includes "")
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
      if(NOT includes)
        file(STRINGS "${root}/${source}" includes REGEX "^[ \t]*#[ \t]*include")
        if(NOT includes)
          set(includes "-")
        endif()
      endif()
      foreach(line ${includes})
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*" "" target "${line}")
        if(target MATCHES "^${pattern}")
          string(APPEND wrong "\n  ${source}: ${target} (${folder}/ must not include ${why})")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(wrong)
    message(FATAL_ERROR "Includes that a folder's README forbids:${wrong}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED ROOT)
  vistrel_check_includes("${ROOT}")
endif()
