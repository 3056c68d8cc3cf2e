#include "fileset/proxy/TanDICOMFileSetProxyImplementation.h"

#include <cstdio>
#include <string>
#include <vector>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "fileset/proxy/FileAccessProxies.h"
#include "fileset/proxy/KeyFileProtocol.h"
#include "fileset/proxy/KeyObjectFolder.h"
#include "fileset/proxy/ProxyCodes.h"
#include "fileset/set/TanDicomFileSet.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/FileOperations.h"
#include "platform/windows/Messages.h"

namespace ORN_dicom_impl {

using namespace ORN_dicom::proxy_code;

bool TanDICOMFileSetProxyImplementation::IsAvailable() {
  try {
    const std::string path = ORN_dicom::GetLocalDicomDirPath();
    if (path.empty()) return false;
    const uint32_t attributes = platform::GetFileAttributes(path);
    return attributes != platform::kInvalidFileAttributes && (attributes & platform::attr::Directory) == 0;
  } catch (...) {
    return false;
  }
}

int32_t TanDICOMFileSetProxyImplementation::LoadFileSet(ORN_dicom::TanDicomFileSet* fileSet, bool) {
  try {
    if (!IsAvailable()) return kNotPresent;
    int32_t code = kDone;
    const std::string path = ToProxyArgument(ORN_dicom::GetLocalDicomDirPath().c_str(), code);
    if (code != kDone) return code;
    if (!fileSet) return kBadArgument;
    fileSet->OpenDicomDir(path);
    return fileSet->FValid ? kDone : kFailed;
  } catch (...) {
    return kException;
  }
}

int32_t TanDICOMFileSetProxyImplementation::GetStartSelection(char*, char*, char*, int32_t*) {
  // Nothing is selected: the buffers stay as they are.
  return kDone;
}

namespace {

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A key-image file that reads and names a study the file set does not hold: one left ready by
// another file set of the run (its save failed there). Added here, it put another file set's
// patient into this DICOMDIR.
bool IsOfAnotherFileSet(ORN_dicom::TanDicomFileSet& fileSet, const std::string& path) {
  ORN_dicom::TanDicomFileObject file;
  if (!file.LoadHeaderFromFile(path, false).empty()) return false;
  const ORN_dicom::iDDE* element = file.FDataSet.Find(tag::StudyInstanceUID);
  const std::string study = element ? Trimmed(element->GetString()) : std::string();
  if (study.empty() || !fileSet.GetDicomDir()) return false;
  for (ORN_dicom::TanPatientIE* patient : fileSet.GetDicomDir()->Patients())
    for (ORN_dicom::TanStudyIE* each : patient->FStudies)
      if (each->GetStudyInstanceUID() == study) return false;
  return true;
}

}  // namespace

int32_t TanDICOMFileSetProxyImplementation::SaveKeyObject(ORN_dicom::TanDicomFileSet& fileSet,
                                                          const std::string& path) {
  if (!key_file::IsReady(path)) return -1;
  // Left as it is, ready, for its own file set.
  if (IsOfAnotherFileSet(fileSet, path)) return -1;
  // The key image stays ready (the user's confirmed save) until the file set lists it; only
  // then is it taken (offline: done with). Taken before, a save killed on the way lost the
  // user's key image: neither listed nor ever taken up again. The key image is copied into the
  // file set's own folder under a file ID of the standard's form: added by its full path, the
  // DICOMDIR named a file of the temporary folder, which is emptied when the run ends, so the
  // saved key image was gone at the next start. The copy is made under the file set's lock
  // with its DICOMDIR read again, so that two runs saving into one file set keep each other's
  // records.
  if (!key_objects::StoreKeyObject(fileSet, path)) return kFailed;
  return key_file::Claim(path, kClaimAttempts) ? kDone : kFailed;
}

int32_t TanDICOMFileSetProxyImplementation::SaveKeyObjects(const char* folder, platform::WindowHandle notify) {
  try {
    if (!IsAvailable()) return kNotPresent;
    int32_t code = kDone;
    const std::string name = ToProxyArgument(folder, code);
    if (code != kDone) return code;
    const std::vector<std::string> files = key_file::FilesBelow(name);
    if (files.empty()) return kDone;
    ORN_dicom::TanDicomFileSet fileSet{std::string()};
    code = LoadFileSet(&fileSet, false);
    if (code != kDone) return code;
    int32_t last = kDone;
    for (const std::string& path : files) {
      const int32_t result = SaveKeyObject(fileSet, path);
      if (result < 0) continue;  // not ready: left alone, nothing posted
      last = result;
      platform::PostMessage(notify, kKeyObjectSavedMessage, 0, result);
      platform::ProcessMessages();
    }
    return last;
  } catch (...) {
    return kException;
  }
}

int32_t TanDICOMFileSetProxyImplementation::ShowPatientList() { return kNotSupported; }
int32_t TanDICOMFileSetProxyImplementation::FirstPatient() { return kNotSupported; }
int32_t TanDICOMFileSetProxyImplementation::LastPatient() { return kNotSupported; }
int32_t TanDICOMFileSetProxyImplementation::NextPatient() { return kNotSupported; }
int32_t TanDICOMFileSetProxyImplementation::PreviousPatient() { return kNotSupported; }
int32_t TanDICOMFileSetProxyImplementation::GetPatientPosition(int32_t*, int32_t*) { return kNotSupported; }
int32_t TanDICOMFileSetProxyImplementation::ShowStudyAttachments(const char*) { return kNotSupported; }
int32_t TanDICOMFileSetProxyImplementation::NotifySeriesDisplayed(const char*, const char*, const char*, uint8_t) {
  return kNotSupported;
}
int32_t TanDICOMFileSetProxyImplementation::GetNextMessage(char*) { return kNotSupported; }
int32_t TanDICOMFileSetProxyImplementation::GetPatientStudyStatuses(const char*, const char**, int32_t*) {
  return kNotSupported;
}
int32_t TanDICOMFileSetProxyImplementation::SetStudyStatus(const char*, uint8_t) { return kNotSupported; }
int32_t TanDICOMFileSetProxyImplementation::GetStudyStatusDefinitions(char*, const char**, int32_t*) {
  return kNotSupported;
}
int32_t TanDICOMFileSetProxyImplementation::ReleaseBuffer(const char*) { return kNotSupported; }

}  // namespace ORN_dicom_impl
