/*
 * Turns file-set operations into guarded calls on the host's broker interfaces and answers with
 * proxy codes. Loading the file set takes two broker calls, first the size and then the image,
 * before the file set opens the bytes. Saving key images bypasses the broker: it starts or reuses
 * a saver process recorded for the folder and then notifies it. The saver records belong to the
 * process, not to a proxy object; SaveKeyObjects and KeyObjectSaverEnded share them under
 * gSaverLock.
 */
#include "fileset/proxy/TanDICOMFileSetWebServiceProxyImplementation.h"

#include <map>
#include <mutex>
#include <vector>

#include "fileset/proxy/FileAccessProxies.h"
#include "fileset/proxy/KeyObjectSaver.h"
#include "fileset/set/TanDicomFileSet.h"
#include "platform/com/Library.h"

namespace ORN_dicom_impl {

using namespace ORN_dicom::proxy_code;
using namespace ORN_dicom_com;

namespace {

// Asked anew for each operation, so no proxy object keeps a session number that could go stale.
int64_t Session() { return ORN_dicom::GetSessionNumber(); }

// The savers started in this process, by folder; a saver once started stays recorded.
std::mutex gSaverLock;
// Callers must hold gSaverLock. The map is made on first use and never deleted, so no static
// destructor removes the records while the process ends.
std::map<std::string, ORN_key_images::TgbKeyImagesProcess>& Savers() {
  static auto* savers = new std::map<std::string, ORN_key_images::TgbKeyImagesProcess>();
  return *savers;
}

}  // namespace

int32_t TanDICOMFileSetWebServiceProxyImplementation::LoadFileSet(ORN_dicom::TanDicomFileSet* fileSet, bool) {
  try {
    if (!fileSet) return kBadArgument;
    uint64_t size = 0;
    int32_t code = CallBroker(FBroker, [&](IDataBroker* b) { return b->GetDicomDirSize(Session(), &size); });
    if (code != kDone) return code;
    // The host writes its whole DICOMDIR into a buffer of the size it tells. Beyond the file
    // set's 32-bit length a buffer made from the low bits let a broken or hostile host write
    // past its end (or took gigabytes); a size of 0 left it no room at all. Refused.
    if (size == 0 || size > kMaxDicomDir) return kFailed;
    // The size was checked against kMaxDicomDir first, so neither this cast nor the 32-bit one
    // below can cut it.
    std::vector<unsigned char> image(static_cast<size_t>(size));
    code = CallBroker(FBroker, [&](IDataBroker* b) { return b->GetDicomDir(Session(), image.data()); });
    if (code != kDone) return code;
    fileSet->OpenFromBlob(image.data(), static_cast<uint32_t>(size));
    // A broker that delivered its bytes is not enough for success: the file set must also have
    // accepted them as valid.
    return fileSet->FValid ? kDone : kFailed;
  } catch (...) {
    // CallBroker already catches what a broker call throws; this covers the rest, such as a failed
    // allocation of the image buffer.
    return kException;
  }
}

int32_t TanDICOMFileSetWebServiceProxyImplementation::GetStartSelection(char* patientID, char* studyUID,
                                                                        char* seriesUID, int32_t*) {
  // Checked before the broker is looked up, so a null buffer gives kBadArgument even where no
  // broker exists. The stack index is left untouched.
  if (!patientID || !studyUID || !seriesUID) return kBadArgument;
  return CallBroker(FBroker, [&](IDataBroker* b) { return b->GetStartSelection(Session(), patientID, studyUID, seriesUID); });
}

int32_t TanDICOMFileSetWebServiceProxyImplementation::SaveKeyObjects(const char* folder, platform::WindowHandle notify) {
  int32_t code = kDone;
  try {
    // ToProxyArgument reports a folder it cannot take through the code, which therefore has to
    // start as kDone. The converted text, not the caller's, becomes the key of the saver record.
    const std::string name = ToProxyArgument(folder, code);
    if (code != kDone) return code;
    const std::string folderOfProgram = platform::ProgramFolder();
    if (folderOfProgram.empty()) return kNotPresent;
    // Joined without a separator, so the program folder's text must end with one.
    const std::string saver = folderOfProgram + kSaverFileName;
    const uint64_t session = static_cast<uint64_t>(Session());
    // Held from the lookup through the notification, so two threads saving to one folder cannot
    // both find it unrecorded and start two savers. KeyObjectSaverEnded waits meanwhile.
    std::lock_guard<std::mutex> hold(gSaverLock);
    // A saver once started stays recorded for the folder and is never started again: one that
    // has ended makes no window, and the save answers that the message was not posted. Its
    // folder's marked files wait there for the next session's cleaning.
    ORN_key_images::TgbKeyImagesProcess& record = Savers()[name];
    // Must be read before the start call, which receives the record and may fill in its process
    // ID; read afterwards, a new saver would get no time to make its window.
    const bool fresh = record.ProcessId == 0;
    // The 64-bit session number travels as two halves, low first: 0x0000000100000002 is passed as
    // 2 and then 1.
    if (!ORN_key_images::StartKeyObjectSaver(record, saver, name, notify, static_cast<uint32_t>(session),
                                             static_cast<uint32_t>(session >> 32)))
      return kNotPresent;
    return ORN_key_images::NotifyKeyObjectSaver(record, fresh ? kSaverStartGraceMs : 0) ? kDone : kFailed;
  } catch (...) {
    return kException;
  }
}

// Patient navigation and attachments need the third broker interface, while IsAvailable looks only
// at the first. An available proxy can therefore still answer kNotPresent here.
int32_t TanDICOMFileSetWebServiceProxyImplementation::ShowPatientList() {
  return CallBroker(FBroker3, [&](IDataBroker3* b) { return b->ShowPatientList(Session()); });
}
int32_t TanDICOMFileSetWebServiceProxyImplementation::FirstPatient() {
  return CallBroker(FBroker3, [&](IDataBroker3* b) { return b->FirstPatient(Session()); });
}
int32_t TanDICOMFileSetWebServiceProxyImplementation::LastPatient() {
  return CallBroker(FBroker3, [&](IDataBroker3* b) { return b->LastPatient(Session()); });
}
int32_t TanDICOMFileSetWebServiceProxyImplementation::NextPatient() {
  return CallBroker(FBroker3, [&](IDataBroker3* b) { return b->NextPatient(Session()); });
}
int32_t TanDICOMFileSetWebServiceProxyImplementation::PreviousPatient() {
  return CallBroker(FBroker3, [&](IDataBroker3* b) { return b->PreviousPatient(Session()); });
}

int32_t TanDICOMFileSetWebServiceProxyImplementation::GetPatientPosition(int32_t* count, int32_t* position) {
  // The broker works on local copies, so either pointer may be null, and a call that fails after
  // writing one value changes nothing for the caller.
  int32_t localCount = count ? *count : 0;
  int32_t localPosition = position ? *position : 0;
  const int32_t code = CallBroker(FBroker3, [&](IDataBroker3* b) {
    return b->GetPatientPosition(Session(), &localCount, &localPosition);
  });
  if (code == kDone) {
    if (count) *count = localCount;
    if (position) *position = localPosition;
  }
  return code;
}

int32_t TanDICOMFileSetWebServiceProxyImplementation::ShowStudyAttachments(const char* studyUID) {
  return CallBroker(FBroker3, [&](IDataBroker3* b) { return b->ShowStudyAttachments(Session(), studyUID); });
}

int32_t TanDICOMFileSetWebServiceProxyImplementation::NotifySeriesDisplayed(const char* patientID,
                                                                            const char* studyUID,
                                                                            const char* seriesUID, uint8_t flag) {
  return CallBroker(FBroker3, [&](IDataBroker3* b) {
    return b->NotifySeriesDisplayed(Session(), patientID, studyUID, seriesUID, flag);
  });
}

// Without a fourth interface only the last byte is written, and the text before it is still what
// the caller had there. The code must be checked before the text is used.
int32_t TanDICOMFileSetWebServiceProxyImplementation::GetNextMessage(char* buffer) {
  if (!buffer) return kBadArgument;
  const int32_t code = CallBroker(FBroker4, [&](IDataBroker4* b) { return b->GetNextMessage(Session(), buffer); });
  // The caller reads the buffer as a text: it ends within its 256 bytes whatever the host did.
  buffer[255] = '\0';
  return code;
}

int32_t TanDICOMFileSetWebServiceProxyImplementation::GetPatientStudyStatuses(const char* patientID,
                                                                              const char** text, int32_t* length) {
  return CallBroker(FBroker5, [&](IDataBroker5* b) {
    return b->GetPatientStudyStatuses(Session(), patientID, text, length);
  });
}

int32_t TanDICOMFileSetWebServiceProxyImplementation::SetStudyStatus(const char* studyUID, uint8_t statusID) {
  return CallBroker(FBroker5, [&](IDataBroker5* b) { return b->SetStudyStatus(Session(), studyUID, statusID); });
}

int32_t TanDICOMFileSetWebServiceProxyImplementation::GetStudyStatusDefinitions(char* folder, const char** text,
                                                                                int32_t* length) {
  return CallBroker(FBroker5, [&](IDataBroker5* b) {
    return b->GetStudyStatusDefinitions(Session(), folder, text, length);
  });
}

// Uses the same interface as the two status calls that hand texts out, so each text goes back to
// the client it came from.
int32_t TanDICOMFileSetWebServiceProxyImplementation::ReleaseBuffer(const char* text) {
  return CallBroker(FBroker5, [&](IDataBroker5* b) { return b->ReleaseBuffer(text); });
}

}  // namespace ORN_dicom_impl

namespace ORN_key_images {

bool KeyObjectSaverEnded(const std::string& folder) {
  std::lock_guard<std::mutex> hold(ORN_dicom_impl::gSaverLock);
  // A lookup with find, since the index operator would add an empty record for a folder merely
  // asked about. An unknown folder, or a record without a process ID, counts as not ended.
  const auto found = ORN_dicom_impl::Savers().find(folder);
  return found != ORN_dicom_impl::Savers().end() && found->second.ProcessId != 0 &&
         !IsKeyObjectSaverRunning(found->second);
}

}  // namespace ORN_key_images
