/*
 * Holds the three parts of a DICOMDIR together and turns them back into a file. Queries and edits
 * go straight to the record tree of the directory information, while the counts add up what the
 * patients report. The four output methods share one path: a temporary file object is filled by
 * Render, written or measured, and then made to let go of the elements it was lent. Rendering may
 * build stacks first, so even asking for the length can change the tree.
 */
#include "fileset/dicomdir/TanDicomDirObject.h"

#include "dicom/io/file/TanDicomFileObject.h"
#include "platform/files/SafeFileWrite.h"
#include "fileset/dicomdir/RecordTree.h"

namespace ORN_dicom {

namespace {

// Takes the lent elements back from the temporary file object on every way out.
constexpr char kNoStacks[] = "Cannot build any stack.";

// Must be declared after the file object it guards: locals are destroyed in reverse order, so the
// data set drops its pointers before the file object itself goes.
class LentElements {
 public:
  explicit LentElements(TanDicomFileObject& file) : FFile(file) {}
  ~LentElements() { FFile.FDataSet.ReleaseAll(); }
  LentElements(const LentElements&) = delete;
  LentElements& operator=(const LentElements&) = delete;

 private:
  TanDicomFileObject& FFile;
};

}  // namespace

TanDicomDirObject::TanDicomDirObject()
    : FMetaInfo(std::make_unique<TanFileMetaInfo>()),
      FIdentification(std::make_unique<TanFileSetIdentification>()),
      FDirectoryInfo(std::make_unique<TanDirectoryInformation>()) {
  FValid = FMetaInfo->FValid;
}

// The items' file positions are taken before the identification takes its element out.
TanDicomDirObject::TanDicomDirObject(TanDicomFileObject& file, TProgressHandler progress)
    : TanDicomDirObject(file, std::move(progress), TanDirRecSequence::FirstItemPosition(file)) {}

// The position has to come in ready-made because it sums the sizes of the elements before
// (0004,1220). Were a 30-byte element already taken out, each item would seem to start 30 bytes
// too early, the stored offsets would miss, and the reader would fall back to the items' order.
TanDicomDirObject::TanDicomDirObject(TanDicomFileObject& file, TProgressHandler progress, uint32_t firstItemPosition)
    : FMetaInfo(std::make_unique<TanFileMetaInfo>(file)),
      FIdentification(std::make_unique<TanFileSetIdentification>(file)),
      FDirectoryInfo(std::make_unique<TanDirectoryInformation>(file, std::move(progress), firstItemPosition)) {
  // A (0004,1220) that holds bytes, not items, makes the DICOMDIR unusable rather than empty:
  // its records are there, unread, so it must not open as a file set without patients, and a
  // save of it would write that empty tree over the user's DICOMDIR.
  FValid = FMetaInfo->FValid && FDirectoryInfo->Records().IsRecordSequence();
}

// Last built goes first, the same order in which the members would be destroyed without these
// calls.
TanDicomDirObject::~TanDicomDirObject() {
  FDirectoryInfo.reset();
  FIdentification.reset();
  FMetaInfo.reset();
}

std::string TanDicomDirObject::AddFile(const std::string& path) { return FDirectoryInfo->Tree().AddFile(path); }

bool TanDicomDirObject::DeleteInstance(const std::string& sopInstanceUID, const std::string& seriesUID,
                                       const std::string& studyUID, const std::string& patientID) {
  return FDirectoryInfo->Tree().DeleteInstance(sopInstanceUID.c_str(), seriesUID.c_str(), studyUID.c_str(),
                                               patientID.c_str(), nullptr);
}

bool TanDicomDirObject::HasInstance(const std::string& sopInstanceUID, const std::string& seriesUID,
                                    const std::string& studyUID, const std::string& patientID) {
  return FDirectoryInfo->Tree().ContainsInstance(sopInstanceUID.c_str(), seriesUID.c_str(), studyUID.c_str(),
                                                 patientID.c_str());
}

bool TanDicomDirObject::FindInstance(const std::string& sopInstanceUID, int32_t* instanceIndex, int32_t* seriesIndex,
                                     int32_t* studyIndex, int32_t* patientIndex, TanIEKind* kind) {
  return FDirectoryInfo->Tree().FindInstance(sopInstanceUID.c_str(), instanceIndex, seriesIndex, studyIndex,
                                             patientIndex, kind);
}

int32_t TanDicomDirObject::DeleteSeries(const std::string& seriesUID, const std::string& studyUID,
                                       const std::string& patientID) {
  return FDirectoryInfo->Tree().DeleteSeries(seriesUID.c_str(), studyUID.c_str(), patientID.c_str());
}

bool TanDicomDirObject::Refresh() { return FDirectoryInfo && FDirectoryInfo->Tree().OrganizeAllStudies(); }

// Only the patients are walked here and in the two counts below; series or images held under a
// root TOPIC are not included.
int32_t TanDicomDirObject::GetSeriesCount() const {
  int32_t n = 0;
  for (TanPatientIE* p : Patients()) n += p->GetSeriesCount();
  return n;
}

int32_t TanDicomDirObject::GetStackCount() const {
  int32_t n = 0;
  for (TanPatientIE* p : Patients()) n += p->GetStackCount();
  return n;
}

int32_t TanDicomDirObject::GetImageCount() const {
  int32_t n = 0;
  for (TanPatientIE* p : Patients()) n += p->GetImageCount();
  return n;
}

bool TanDicomDirObject::IsOwnDicomDir() const {
  if (!FMetaInfo) return false;
  if (FMetaInfo->FImplementationClassUID != TanFileMetaInfo::kOwnImplementationClassUID ||
      FMetaInfo->FImplementationVersionName != TanFileMetaInfo::kOwnImplementationVersionName)
    return false;
  // One stack anywhere is enough. With 12 images and no stack both tests fail and the answer is
  // false; with no images it is true whatever the stacks.
  return GetImageCount() == 0 || GetStackCount() > 0;
}

bool TanDicomDirObject::Render(TanDicomFileObject& file) {
  // Comes before anything is put into the file object, so a failure leaves it empty.
  if (!FDirectoryInfo->Tree().EnsureStacks(true)) return false;
  file.FDataSet.SetTransferSyntax(TransferSyntaxKind::ExplicitLittle);
  FMetaInfo->WriteTo(file);
  FIdentification->WriteTo(file);
  // Has to be last: the offset of the first record is 132 plus the lengths of the meta group, of
  // the data set so far and of the sequence header. With 200, 60 and 12 bytes that gives 404, and
  // an element added in front afterwards would shift the records away from their offsets.
  FDirectoryInfo->WriteDirectoryRecords(file);
  return true;
}

// An exception while stacks are built or the file is rendered passes on to the caller (only the
// blob catches it); the lent elements are taken back on the way.
std::string TanDicomDirObject::SaveToFile(const std::string& path, bool asynchronous) {
  TanDicomFileObject file;
  LentElements lent(file);
  if (!Render(file)) return kNoStacks;
  return file.SaveAs(path, asynchronous) ? std::string() : "Cannot save the file \"" + path + "\".";
}

std::string TanDicomDirObject::WriteToTemporary(platform::SafeFileWrite& temporary) {
  TanDicomFileObject file;
  LentElements lent(file);
  if (!Render(file)) return kNoStacks;
  // The text names the target, the file the user knows, not the temporary.
  return file.WriteToTemporary(temporary) ? std::string() : "Cannot save the file \"" + temporary.Target() + "\".";
}

std::string TanDicomDirObject::SaveToBlob(void* buffer) {
  TanDicomFileObject file;
  LentElements lent(file);
  try {
    if (!Render(file)) return kNoStacks;
    // The buffer comes without a size, so the caller must provide room for the whole encoded file,
    // as GetFileLength gives it for the same tree. A null buffer is refused only after rendering,
    // so missing stacks are reported first.
    return buffer != nullptr && file.WriteToMemory(buffer) ? std::string() : "Cannot save the blob.";
  } catch (...) {
    return "Cannot save the blob.";
  }
}

// Does the full rendering of a save, stacks included, and only leaves out the writing; costly to
// call repeatedly on a large tree.
uint32_t TanDicomDirObject::GetFileLength() {
  TanDicomFileObject file;
  LentElements lent(file);
  if (!Render(file)) return 0;
  return file.GetEncodedSize();
}

}  // namespace ORN_dicom
