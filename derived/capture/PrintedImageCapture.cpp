#include "derived/capture/PrintedImageCapture.h"

#include "derived/capture/SecondaryCaptureWriters.h"
#include "dicom/entities/records/InstanceRecords.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "fileset/proxy/FileAccessProxies.h"
#include "fileset/set/TanDicomFileSet.h"

namespace ORN_image {

using namespace ORN_dicom;

namespace {

// The file of the stack's first image, or "" when a position lies outside its set.
std::string FirstImagePath(TanDicomFileSet& fileSet, const TStackPosition& at) {
  TanDicomDirObject* dir = fileSet.GetDicomDir();
  if (dir == nullptr || at.Patient >= dir->Patients().Count()) return {};
  TanPatientIE* patient = dir->Patients().At(at.Patient);
  if (at.Study >= patient->FStudies.Count()) return {};
  TanStudyIE* study = patient->FStudies.At(at.Study);
  if (at.Series >= study->FSeries.Count()) return {};
  TanSeriesIE* series = study->FSeries.At(at.Series);
  if (at.Stack >= series->Stacks().Count()) return {};
  const int32_t first = series->Stacks().At(at.Stack)->GetStackImageIndex(0);
  if (first < 0 || first >= series->FImages.Count()) return {};
  const std::string file = series->FImages.At(first)->GetReferencedFilePath();
  return file.empty() ? std::string() : fileSet.GetFolderWithSeparator() + file;
}

}  // namespace

TanPrintedImageCapture::TanPrintedImageCapture(std::string componentFile) : FComponentFile(std::move(componentFile)) {}

TanPrintedImageCapture::~TanPrintedImageCapture() = default;

bool TanPrintedImageCapture::CreateSecondaryCapture(TanDicomFileSet& fileSet, const TStackPosition& position,
                                                    const void* blocks, int64_t byteCount, const char* fileName,
                                                    const TErrorBox& errorBox, const TTexts& texts) {
  auto show = [&](const std::string& text) {
    if (errorBox) errorBox(text, texts.ErrorCaption);
  };
  if (!FUidMaker) FUidMaker = std::make_unique<TUidMaker>(orn_dicom_impl::kUidRoot, FComponentFile.c_str());
  if (!UidMakerIsValid(FUidMaker.get())) {
    show(texts.UidGenerationError + UidMakerGetErrorText(FUidMaker.get()));
    return false;
  }
  const std::string seriesUid = UidMakerNewUid(FUidMaker.get());
  const std::string sopUid = seriesUid.empty() ? std::string() : UidMakerNewUid(FUidMaker.get());
  if (sopUid.empty()) {
    show(texts.UidCreationError);
    return false;
  }

  // The previous call's source goes; a source that cannot be read leaves none. The header comes
  // through the file-object proxy, which also serves a host's files by their IDs.
  FSource.reset();
  if (position.Known()) {
    const std::string path = FirstImagePath(fileSet, position);
    auto source = std::make_unique<TanDicomFileObject>();
    iDICOM_FILE_OBJECT_PROXY* proxy = GetOrCreateFileObjectProxy();
    if (!path.empty() && proxy != nullptr && proxy->LoadFileObject(path.c_str(), source.get(), false, true) == 0)
      FSource = std::move(source);
  }
  if (!position.Known())
    return WriteSecondaryCapture(fileSet, blocks, byteCount, fileName, sopUid, seriesUid, FSource.get());
  // Later blocks of a run each take a UID of their own from the same maker: files of one UID
  // are one object to every archive, and all but one picture of the run would be lost.
  return WriteStackSecondaryCapture(fileSet, blocks, byteCount, position.Patient, position.Study, position.Series,
                                    position.Stack, fileName, sopUid, seriesUid, FSource.get(),
                                    [this] { return UidMakerNewUid(FUidMaker.get()); });
}

}  // namespace ORN_image
