// The start of a stand-alone run, which has no saver to clean after the runs before it: once
// the program's file set is read and accepted, what a save killed half-way left in it is settled
// (writers' temporaries of ended processes; copies this program recorded and did not list), the
// key images and secondary MPR slices the user confirmed for saving in an ended run's folder are
// saved into the file set, and then what that run is done with is removed. Confirmed images are
// never deleted: one the file set cannot take (another file set's study) stays marked in its
// folder. Only folders the program recorded as its own are visited.
#pragma once

#include <string>
#include <vector>

namespace ORN_dicom {
class iDICOM_FILE_SET_PROXY;
class TanDicomFileSet;
}  // namespace ORN_dicom

namespace orn_key_images {

// `proxy`: the program's local file-set proxy over `dicomDir`; `roots`: the key-image and MPR
// roots; `accepted`: the file set of `dicomDir` as the caller read and accepted it, or null to
// have it read here, when nothing is touched unless it is valid and the program's own. True when
// the DICOMDIR was written meanwhile (the caller reads it again).
bool RecoverEndedStandaloneRuns(ORN_dicom::iDICOM_FILE_SET_PROXY* proxy, const std::string& dicomDir,
                                const std::vector<std::string>& roots, ORN_dicom::TanDicomFileSet* accepted = nullptr);

}  // namespace orn_key_images
