// The key-object copies of a file set: "KEYOBJ/KO<6 digits>" beside its DICOMDIR, each listed
// there as an image. Both savers (the program's own, and the host's key-object saver) write
// them the same way, one at a time under the file set's lock: the copy recorded in the user's
// state folder, a temporary of the writing process, flushed, renamed to a free name, then the
// DICOMDIR rewritten. A writer killed on the way leaves a temporary or a recorded copy the
// DICOMDIR does not list; these helpers settle such leftovers and tell an already stored key
// image, so that a save taken up again stores nothing twice. Files nobody recorded are never
// removed: the folder may hold the user's own.
#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace ORN_dicom {
class TanDicomFileSet;
}

namespace ORN_dicom_impl::key_objects {

constexpr const char* kFolder = "KEYOBJ";

// The SOP Instance UID of a DICOM file (header only); empty when it does not read.
std::string InstanceUidOf(const std::string& path);
// Whether any record of the file set, of any type, references that SOP Instance UID.
bool ListsInstance(ORN_dicom::TanDicomFileSet& fileSet, const std::string& sopInstanceUid);
// The Referenced File IDs of every record of the file set, of any type, trimmed and in upper
// case ("KEYOBJ\KO000001").
std::set<std::string> ReferencedFileIds(ORN_dicom::TanDicomFileSet& fileSet);

// Settles what killed writers left in a file set whose DICOMDIR the caller has read and accepted:
// the temporaries of ended processes, and the copies this program recorded (in the user's state
// folder, with their SOP Instance UID, before making them) whose writer has ended and which the
// DICOMDIR does not list: a copy of a key image the file set lists already is removed, any other
// is listed. Nothing else is removed: a file that any record references, a file nobody recorded
// (the user's), a recorded name now holding another instance; a key-object folder that is a
// symbolic link is not entered. The DICOMDIR is read again under the file set's lock before
// anything is listed or removed. The number of files removed or listed.
int RemoveLeftovers(ORN_dicom::TanDicomFileSet& fileSet);
// The same for the file set of the DICOMDIR at that path, which is read first and must be valid
// and the program's own; otherwise nothing is touched.
int RemoveLeftoversBeside(const std::string& dicomDir);

// Stores the key image into the file set, one writer of the file set at a time (the lock of the
// file set's folder, which every saver takes): under the lock `fileSet` is read again from its
// DICOMDIR, so that what another run wrote meanwhile is kept; a key image the file set lists
// already is not copied again; else it is copied in (CopyIn) and listed, and the DICOMDIR
// written. True when the DICOMDIR lists the key image afterwards.
bool StoreKeyObject(ORN_dicom::TanDicomFileSet& fileSet, const std::string& path);

// Copies the key image into the key-object folder under the first free "KO<6 digits>" (through
// a temporary of this process, flushed, then renamed without replacing): the copy's path, empty
// on failure (nothing left behind). The copy's name and SOP Instance UID are recorded in the
// user's state folder before it is made; `record` gets the record's name ("" when none could be
// written), for ForgetCopy once the DICOMDIR lists the copy. A key-object folder that is a
// symbolic link is refused. The copy is the file set's own: plain, writable. Its Series Number
// is the one its series has in the file set, or for a series the set does not list yet the next
// after the highest of its study, so no two series of a study share one.
std::string CopyIn(ORN_dicom::TanDicomFileSet& fileSet, const std::string& path, std::string* record = nullptr);
// Drops the record of a copy.
void ForgetCopy(const std::string& record);

}  // namespace ORN_dicom_impl::key_objects
