# The floors of the tree, lowest first: the one table that both configure-time checks read
# (LayerCheck.cmake for links, IncludeCheck.cmake for includes). A folder stands on the floors
# below it: its libraries link, and its sources include, only folders of its own floor or lower,
# and the links within one floor form no circle. Folders that are not listed (tests/, bench/,
# data/, scripts/) are not checked.
set(VISTREL_FLOORS
  "platform"                                # 0 the stand-ins for Win32, COM and the VCL
  "base protocol"                           # 1 the base template library; the engine's window protocol
  "components codecs"                       # 2 the in-process components; the clients of the codec components
  "dicom"                                   # 3 the DICOM core
  "imaging fileset"                         # 4 what stands on the core
  "gui"                                     # 5 the GUI support library, start-up, shared controls
  "viewer"                                  # 6 image frames
  "browser"                                 # 7 the study browser
  "engine outside hp print derived tools"   # 8 programs of their own; the subsystems on the viewer and browser
  "app")                                    # 9 the main window and Vistrel.exe

# The floor of a project folder (its first path component), or "" when it is not on a floor.
function(vistrel_floor_of folder out)
  set(floor "")
  set(index 0)
  foreach(names ${VISTREL_FLOORS})
    string(REPLACE " " ";" names "${names}")
    if(folder IN_LIST names)
      set(floor ${index})
      break()
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out} "${floor}" PARENT_SCOPE)
endfunction()

# Every folder on a floor.
function(vistrel_floor_folders out)
  set(all "")
  foreach(names ${VISTREL_FLOORS})
    string(REPLACE " " ";" names "${names}")
    list(APPEND all ${names})
  endforeach()
  set(${out} "${all}" PARENT_SCOPE)
endfunction()
