#include "app/mainwindow/EngineFileLists.h"

#include <stdexcept>
#include <vector>

#include "base/files/FolderContainment.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "fileset/proxy/ReferencedFile.h"
#include "fileset/set/TanDicomFileSet.h"
#include "fileset/stacks/TanStackBuilder.h"
#include "platform/files/FileAttributes.h"

namespace vistrel_main {

std::string LossyImagePath(const std::string& path) {
  if (path.find(kKeyImageExtension) != std::string::npos) return path;
  const size_t slash = path.rfind('/');
  const size_t at = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, at) + kLossyFolder + "/" + path.substr(at);
}

namespace {

// `name` (below a folder) is a ".ornkitmp" file `depth` folders further down.
bool TemporaryObjectName(const std::string& name, int depth) {
  std::vector<std::string> parts;
  for (size_t at = 0;;) {
    const size_t slash = name.find('/', at);
    parts.push_back(name.substr(at, slash == std::string::npos ? std::string::npos : slash - at));
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  if (parts.size() != size_t(depth) + 1) return false;
  for (size_t i = 0; i + 1 < parts.size(); ++i)
    if (parts[i].empty() || parts[i] == "." || parts[i] == "..") return false;
  const std::string& file = parts.back();
  const std::string extension = kKeyImageExtension;
  return file.size() > extension.size() &&
         file.compare(file.size() - extension.size(), std::string::npos, extension) == 0;
}

// The part of `path` below `folder`; empty when it does not lie below it.
std::string Below(const std::string& path, const std::string& folder) {
  if (folder.empty()) return {};
  const std::string prefix = folder + "/";
  return path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : std::string();
}

}  // namespace

std::string OwnKeyImagePath(const std::string& fileID, const std::string& ownKeyImageFolder,
                            const std::string& ownMprFolder) {
  if (fileID.empty() || fileID[0] != '\\') return {};
  std::string path = fileID;
  for (char& c : path)
    if (c == '\\') c = '/';
  if (TemporaryObjectName(Below(path, ownKeyImageFolder), 0)) return path;
  if (TemporaryObjectName(Below(path, ownMprFolder), 1)) return path;
  return {};
}

namespace {

// What the file set's passes would open: a path that is there is a regular file inside the
// folder once its links are resolved (no link out, no FIFO or device). A missing file is
// named all the same; the engine reports that it cannot read it.
bool WithinReach(ORN_std::TanContainedFiles& contained, const std::string& path) {
  if (platform::GetFileTypeAttributes(path) == platform::kInvalidFileAttributes) return true;
  return contained.IsRegularFileInside(path);
}

}  // namespace

namespace {

// The three lists of a stack as FillEngineFileLists writes them, without their NULs.
bool MakeStackLists(ORN_dicom::TanDicomFileSet& fileSet, int32_t patient, int32_t study, int32_t series,
                    int32_t stack, bool lossy, std::string& imageList, std::string& stateList,
                    std::string& frameList, const std::string& ownKeyImageFolder, const std::string& ownMprFolder) {
  ORN_dicom::TanStudyIE* studyRecord = fileSet.GetDicomDir()->Patients().At(patient)->FStudies.At(study);
  ORN_dicom::TanSeriesIE* seriesRecord = studyRecord->FSeries.At(series);
  ORN_dicom::TanPrivateIE* stackRecord = seriesRecord->Stacks().At(stack);
  const std::string& folder = fileSet.GetFolderWithSeparator();

  ORN_std::TanContainedFiles contained(ORN_std::ResolvedFolder(fileSet.GetFolder()));

  const int32_t count = stackRecord->GetStackImageCount();
  for (int32_t j = 0; j < count; ++j) {
    const int32_t index = stackRecord->GetStackImageIndex(j);
    if (index < 0 || index >= seriesRecord->FImages.Count()) return false;
    std::string path;
    const std::string id = seriesRecord->FImages.At(index)->GetReferencedFileID();
    std::string shown;
    if (ORN_dicom::ReferencedFilePath(folder, id, path)) {
      shown = lossy ? LossyImagePath(path) : path;
      if (!WithinReach(contained, shown)) return false;
    } else {
      // A temporary object of this run: a transient key image or a secondary MPR slice. Its
      // file ID is its own full path outside the file set's folder; joined to that folder it
      // named no file, and the run's key-image and reconstruction stacks showed nothing.
      shown = OwnKeyImagePath(id, ownKeyImageFolder, ownMprFolder);
      if (shown.empty()) return false;
    }
    imageList += shown + '\n';
    const int32_t frame = stackRecord->GetStackFrameNumber(j);
    frameList += std::to_string(frame < 0 ? 0 : frame) + '\n';
  }
  for (int32_t k = 0; k < stackRecord->GetPresentationRefCount(); ++k) {
    int32_t seriesIndex = -1, presentationIndex = -1;
    if (!stackRecord->GetPresentationRef(k, seriesIndex, presentationIndex)) continue;
    if (seriesIndex < 0 || seriesIndex >= studyRecord->FSeries.Count()) continue;
    const auto& states = studyRecord->FSeries.At(seriesIndex)->FPresentations;
    if (presentationIndex < 0 || presentationIndex >= states.Count()) continue;
    std::string path;
    if (!ORN_dicom::ReferencedFilePath(folder, states.At(presentationIndex)->GetReferencedFileID(), path)) continue;
    if (!WithinReach(contained, path)) continue;
    stateList += path + '\n';
  }
  return true;
}

}  // namespace

bool FillEngineFileLists(ORN_dicom::TanDicomFileSet* fileSet, int32_t patient, int32_t study, int32_t series,
                         int32_t stack, bool lossy, std::ostream& images, std::ostream& presentationStates,
                         std::ostream& frames, std::string& key, const std::string& ownKeyImageFolder,
                         const std::string& ownMprFolder) {
  if (!fileSet || !fileSet->FValid || !fileSet->GetDicomDir()) return false;
  // The lists are made whole before anything is written, so a refused stack writes nothing.
  std::string imageList, frameList, stateList;
  if (!MakeStackLists(*fileSet, patient, study, series, stack, lossy, imageList, stateList, frameList,
                      ownKeyImageFolder, ownMprFolder))
    return false;
  ORN_dicom::TanPrivateIE* stackRecord =
      fileSet->GetDicomDir()->Patients().At(patient)->FStudies.At(study)->FSeries.At(series)->Stacks().At(stack);
  if (stackRecord->GetStackKey().empty()) stackRecord->SetStackKey(ORN_dicom::CreateGuidString());
  key = stackRecord->GetStackKey();
  images << imageList << '\0';
  frames << frameList << '\0';
  presentationStates << stateList << '\0';
  return true;
}

}  // namespace vistrel_main
