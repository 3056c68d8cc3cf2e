// The key-object copies of a file set: "KEYOBJ/KO<6 digits>" beside its DICOMDIR, each listed
// there as an image. Both savers (the program's own, and the host's key-object saver) write
// them the same way: a temporary of the writing process, flushed, renamed to a free name, then
// the DICOMDIR rewritten. A writer killed on the way leaves a temporary or a copy the DICOMDIR
// does not list; these helpers find and remove such leftovers and tell an already stored key
// image, so that a save taken up again stores nothing twice.
#pragma once

#include <string>

namespace ORN_dicom {
class TanDicomFileSet;
}

namespace ORN_dicom_impl::key_objects {

constexpr const char* kFolder = "KEYOBJ";

// The SOP Instance UID of a DICOM file (header only); empty when it does not read.
std::string InstanceUidOf(const std::string& path);
// Whether the file set lists an image of that SOP Instance UID.
bool ListsInstance(ORN_dicom::TanDicomFileSet& fileSet, const std::string& sopInstanceUid);

// Removes what killed writers left: in the key-object folder the temporaries of ended
// processes, those of older namings that carry no process id ("KO<n>.tmp<digits>",
// "KO<n>.copying", ".vistrel-copy-<x>") and the copies the DICOMDIR does not list; at the top of
// the file set the temporaries of ended processes (the DICOMDIR's). Only for a caller that no
// other writer of the file set runs beside (it holds the store's lock, or is the only program
// on the file set): a live writer's copy between its rename and its DICOMDIR would go too.
// The number of files removed.
int RemoveLeftovers(ORN_dicom::TanDicomFileSet& fileSet);
// The same for the file set of the DICOMDIR at that path, which is read only when the
// key-object folder holds a copy to judge (reading a large DICOMDIR at every start takes long);
// when it must be read and does not, no copy is removed.
int RemoveLeftoversBeside(const std::string& dicomDir);

// Copies the key image into the key-object folder under the first free "KO<6 digits>" (through
// a temporary of this process, flushed, then renamed without replacing): the copy's path, empty
// on failure (nothing left behind). The copy is the file set's own: plain, writable. Its
// Series Number is the one its series has in the file set, or for a series the set does not
// list yet the next after the highest of its study, so no two series of a study share one.
std::string CopyIn(ORN_dicom::TanDicomFileSet& fileSet, const std::string& path);

}  // namespace ORN_dicom_impl::key_objects
