#include "derived/keyimages/KeyImageStore.h"

#include <vector>

#include "derived/capture/SecondaryCaptureWriters.h"
#include "derived/keyimages/KeyImageFiles.h"
#include "dicom/entities/records/InstanceRecords.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanPrivateIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "fileset/proxy/KeyFileProtocol.h"
#include "fileset/set/TanDicomFileSet.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/FileOperations.h"
#include "platform/files/OwnFolders.h"
#include "platform/files/FindFiles.h"
#include "platform/files/FolderEntries.h"

namespace ORN_key_images {

using namespace ORN_dicom;

namespace {

// The series and stack records of a position; null where a number lies outside the set.
struct TPlace {
  TanStudyIE* Study = nullptr;
  TanSeriesIE* Series = nullptr;
  TanPrivateIE* Stack = nullptr;
};

TPlace PlaceOf(TanDicomFileSet& fileSet, int32_t patient, int32_t study, int32_t series, int32_t stack) {
  TPlace place;
  TanDicomDirObject* dir = fileSet.GetDicomDir();
  if (!fileSet.FValid || dir == nullptr || patient < 0 || study < 0 || series < 0 || stack < 0) return place;
  if (patient >= dir->Patients().Count()) return place;
  TanPatientIE* p = dir->Patients().At(patient);
  if (study >= p->FStudies.Count()) return place;
  place.Study = p->FStudies.At(study);
  if (series >= place.Study->FSeries.Count()) return place;
  place.Series = place.Study->FSeries.At(series);
  if (stack < place.Series->Stacks().Count()) place.Stack = place.Series->Stacks().At(stack);
  return place;
}

// The file of every image of the stack, in stack order.
std::vector<std::string> StackImagePaths(TanDicomFileSet& fileSet, const TPlace& place) {
  std::vector<std::string> paths;
  if (!place.Stack) return paths;
  for (int32_t i = 0; i < place.Stack->GetStackImageCount(); ++i) {
    const int32_t index = place.Stack->GetStackImageIndex(i);
    if (index < 0 || index >= place.Series->FImages.Count()) continue;
    paths.push_back(TanKeyImageStore::ImagePath(fileSet, *place.Series->FImages.At(index)));
  }
  return paths;
}

}  // namespace

TanKeyImageStore::TanKeyImageStore(std::string componentFile) : FComponentFile(std::move(componentFile)) {}
TanKeyImageStore::~TanKeyImageStore() = default;

std::string TanKeyImageStore::ImagePath(const TanDicomFileSet& fileSet, const TanDirectoryRecord& image) {
  const std::string relative = image.GetReferencedFilePath();
  if (!relative.empty()) return fileSet.GetFolderWithSeparator() + relative;
  // A transient key image is named by its full path; only such a file is read that way.
  std::string id = image.GetReferencedFileID();
  if (id.empty() || id[0] != '\\' || !HasKeyImageExtension(id)) return {};
  for (char& c : id)
    if (c == '\\') c = '/';
  if (id.find("/../") != std::string::npos) return {};
  return id;
}

TKeyImageError TanKeyImageStore::Create(TanDicomFileSet& fileSet, const ORN_image::TStackPosition& at,
                                        const void* block, int64_t byteCount, const std::string& folder,
                                        uint8_t& newSeries, int32_t& position, std::string* uidError,
                                        std::string* path) {
  if (!FUidMaker) FUidMaker = std::make_unique<TUidMaker>(orn_dicom_impl::kUidRoot, FComponentFile.c_str());
  if (!UidMakerIsValid(FUidMaker.get())) {
    if (uidError) *uidError = UidMakerGetErrorText(FUidMaker.get());
    return TKeyImageError::UidGeneration;
  }
  if (folder.empty()) return TKeyImageError::TempFolder;
  const std::string seriesUid = UidMakerNewUid(FUidMaker.get());
  const std::string sopUid = seriesUid.empty() ? std::string() : UidMakerNewUid(FUidMaker.get());
  if (sopUid.empty()) return TKeyImageError::UidCreation;
  const std::string file = MakeKeyImageFileName(folder);
  if (path) *path = file;
  if (!at.Known()) return TKeyImageError::Saving;
  if (!ORN_image::WriteKeyImageObject(fileSet, block, byteCount, at.Patient, at.Study, at.Series, at.Stack,
                                      file.c_str(), sopUid, seriesUid, &newSeries))
    return TKeyImageError::Saving;
  // Not in the file set: the file stays in the folder, not hidden, so it is no transient key
  // image; the cleaning of stale folders removes it.
  if (!fileSet.AddFile(file) || !fileSet.Refresh() || fileSet.GetDicomDirLength() == 0) return TKeyImageError::Saving;
  TPlace place = PlaceOf(fileSet, at.Patient, at.Study, 0, 0);
  if (place.Study) {
    const int32_t keySeries = place.Study->FindKeyImageSeries();
    int32_t before = 0;
    for (int32_t i = 0; i < keySeries; ++i) before += place.Study->FSeries.At(i)->Stacks().Count();
    if (keySeries >= 0) position = before;
  }
  MakeTransient(file);
  return TKeyImageError::None;
}

bool TanKeyImageStore::Remove(TanDicomFileSet& fileSet, const std::string& sopInstanceUid) {
  int32_t image = -1, series = -1, study = -1, patient = -1;
  TanIEKind kind{};
  if (!fileSet.FindInstance(sopInstanceUid, &image, &series, &study, &patient, &kind) || kind != ieImage) return false;
  TanSeriesIE* record = fileSet.GetDicomDir()->Patients().At(patient)->FStudies.At(study)->FSeries.At(series);
  const std::string path = ImagePath(fileSet, *record->FImages.At(image));
  // Only a transient key image is this run's to remove (its mark is the program's): any other
  // image of the file set, or a link in a key image's place, is left as it is.
  if (!platform::IsPlainFileNoLink(path) || !IsTransientKeyImage(path)) return false;
  const std::string seriesUid = record->GetSeriesInstanceUID();
  if (!fileSet.DeleteInstance(sopInstanceUid, "", "", "") || !fileSet.GetLastError().empty()) return false;
  platform::SetFileAttributes(path, platform::attr::Normal);
  if (!platform::DeleteFile(path)) {
    fileSet.AddFile(path);
    MakeTransient(path);
    return false;
  }
  // The series may be gone with its last image.
  TanStudyIE* studyRecord = fileSet.GetDicomDir()->Patients().At(patient)->FStudies.At(study);
  bool ok = true;
  for (int32_t s = 0; s < studyRecord->FSeries.Count(); ++s) {
    TanSeriesIE* left = studyRecord->FSeries.At(s);
    if (left->GetSeriesInstanceUID() != seriesUid) continue;
    for (int32_t i = 0; i < left->FImages.Count() && ok; ++i) {
      TanImageIE* each = left->FImages.At(i);
      const std::string file = ImagePath(fileSet, *each);
      if (!IsTransientKeyImage(file)) continue;
      // For speed: an image that already holds its number keeps its file as it is.
      if (each->GetInstanceNumber() == i + 1) continue;
      // The record follows the file only once the file holds the new number: set first, a
      // failed rewrite left the record (and the DICOMDIR) naming a number its file does not hold.
      ok = RenumberKeyImage(file, i + 1);
      if (ok) each->SetInstanceNumber(i + 1);
    }
  }
  return ok && fileSet.GetDicomDirLength() != 0;
}

bool TanKeyImageStore::GetStackImageKeys(TanDicomFileSet& fileSet, int32_t patient, int32_t study, int32_t series,
                                         int32_t stack, int32_t index, std::string& uid, std::string& path) {
  TPlace place = PlaceOf(fileSet, patient, study, series, stack);
  if (!place.Stack || index < 0 || index >= place.Stack->GetStackImageCount()) return false;
  const int32_t image = place.Stack->GetStackImageIndex(index);
  if (image < 0 || image >= place.Series->FImages.Count()) return false;
  const TanImageIE& record = *place.Series->FImages.At(image);
  uid = record.GetReferencedSOPInstanceUID();
  path = ImagePath(fileSet, record);
  return !uid.empty() && !path.empty();
}

int TanKeyImageStore::MarkStackForSaving(TanDicomFileSet& fileSet, int32_t patient, int32_t study, int32_t series,
                                         int32_t stack) {
  int count = 0;
  for (const std::string& path : StackImagePaths(fileSet, PlaceOf(fileSet, patient, study, series, stack)))
    if (IsTransientKeyImage(path) && MarkForSaving(path)) ++count;
  return count;
}

int TanKeyImageStore::MarkFolderForSaving(const std::string& folder) {
  if (folder.empty()) return 0;
  int count = 0;
  for (const std::string& path : ORN_dicom_impl::key_file::FilesBelow(folder))
    if (IsTransientKeyImage(path) && MarkForSaving(path)) ++count;
  return count;
}

int TanKeyImageStore::DiscardTransient(const std::string& folder) {
  if (folder.empty()) return 0;
  int count = 0;
  std::vector<platform::FolderEntry> entries;
  platform::ListFolderEntries(folder, entries);
  // Files of the folder only: a link's target is someone else's.
  for (const platform::FolderEntry& entry : entries) {
    if (entry.kind != platform::EntryKind::File || !platform::MaskMatches(std::string("*") + kKeyImageExtension, entry.name))
      continue;
    const std::string path = folder + "/" + entry.name;
    if (IsTransientKeyImage(path) && MarkDiscarded(path)) ++count;
  }
  return count;
}

}  // namespace ORN_key_images
