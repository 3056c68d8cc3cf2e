// The start of a stand-alone run, which has no saver to clean after the runs before it: what a
// save killed half-way left in the program's file set goes (writers' temporaries, a copy its
// DICOMDIR does not list), the key images and secondary MPR slices the user confirmed for
// saving in an ended run's folder are saved into the file set, and then what that run is done
// with is removed. Confirmed images are never deleted: one the file set cannot take (another
// file set's study) stays marked in its folder.
#pragma once

#include <string>
#include <vector>

namespace ORN_dicom {
class iDICOM_FILE_SET_PROXY;
}

namespace orn_key_images {

// `proxy`: the program's local file-set proxy over `dicomDir`; `roots`: the key-image and MPR
// roots. Only while no other run of the program or saver works in them.
void RecoverEndedStandaloneRuns(ORN_dicom::iDICOM_FILE_SET_PROXY* proxy, const std::string& dicomDir,
                                const std::vector<std::string>& roots);

}  // namespace orn_key_images
