/*
 * Reads one time stamp of a file through the platform layer and ranks files by it. The constructor
 * does the file access, and a step that fails returns early with the time still zero and the
 * object not valid. The ordering functions share one comparison of stored times; the same-file
 * test works on names alone and asks the platform for file identities.
 */
#include "dicom/entities/registry/TanFileDateTime.h"

#include "dicom/entities/registry/RecordKeys.h"
#include "platform/files/FileHandle.h"
#include "platform/files/FileOperations.h"
#include "platform/files/FileTime.h"

namespace ORN_utility {

TanFileDateTime::TanFileDateTime(const std::string& fileName, int kind) : FPath(ORN_dicom::TrimText(fileName)) {
  platform::FileHandle handle = platform::CreateFile(FPath, platform::access::GenericRead, platform::share::Read,
                                                     platform::Disposition::OpenExisting, 0);
  if (handle == platform::kInvalidFileHandle) return;
  platform::FileTime creation, lastAccess, lastWrite;
  const bool read = platform::GetFileTime(handle, &creation, &lastAccess, &lastWrite);
  // Closed before the result is looked at, so the handle is released on both paths.
  platform::CloseFile(handle);
  if (!read) return;
  // A kind other than last access or last write falls back to the creation time.
  const platform::FileTime& asked = kind == kLastAccess ? lastAccess : kind == kLastWrite ? lastWrite : creation;
  platform::FileTime local;
  if (!platform::FileTimeToLocalFileTime(asked, &local)) return;
  FFileTime = local.ticks;
  FValid = true;
}

int TanFileDateTime::Compare(const TanFileDateTime& a, const TanFileDateTime& b) {
  if (a.FFileTime != b.FFileTime) return a.FFileTime < b.FFileTime ? -1 : 1;
  return 0;
}

bool TanFileDateTime::IsEarlier(const TanFileDateTime& a, const TanFileDateTime& b) { return Compare(a, b) < 0; }

bool TanFileDateTime::IsNotLater(const TanFileDateTime& a, const TanFileDateTime& b) { return Compare(a, b) <= 0; }

bool TanFileDateTime::IsSameFile(const std::string& a, const std::string& b) {
  platform::FileId idA, idB;
  // The identities are compared only after both lookups succeeded; two names that cannot be looked
  // up are not the same file.
  return platform::GetFileId(ORN_dicom::TrimText(a), &idA) && platform::GetFileId(ORN_dicom::TrimText(b), &idB) &&
         idA == idB;
}

}  // namespace ORN_utility
