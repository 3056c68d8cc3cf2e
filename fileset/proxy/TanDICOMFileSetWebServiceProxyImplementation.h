// The data-broker file-set proxy: the host's file set (its DICOMDIR image fetched through the
// broker), the host's start selection, patient list, messages, study statuses and
// attachments, and the hand-over of key-image folders to the key-object saver.
#pragma once

#include <string>

#include "fileset/proxy/TanDICOMObjectWebServiceProxyBasis.h"
#include "fileset/proxy/iDICOM_FILE_SET_PROXY.h"

namespace ORN_dicom_impl {

class TanDICOMFileSetWebServiceProxyImplementation : public ORN_dicom::iDICOM_FILE_SET_PROXY,
                                                     public TanDICOMObjectWebServiceProxyBasis {
 public:
  static constexpr const char* kSaverFileName = "Markstow.exe";
  // The largest DICOMDIR image taken from the broker.
  static constexpr uint64_t kMaxDicomDir = 0x7FFFFFFFull;
  // A saver started by this call may need this long to make its window. Looked for only a
  // second (1000 tries 1 ms apart), a saver that came up slowly on a busy machine was taken for
  // failed though it runs: the first save of such a run told the user of an error and its key
  // images were not sent. The wait ends as soon as the window is there or the saver has ended;
  // the bound only ends the wait for a saver that hangs.
  static constexpr uint32_t kSaverStartGraceMs = 60000;

 protected:
  int32_t LoadFileSet(ORN_dicom::TanDicomFileSet* fileSet, bool flag) override;
  int32_t GetStartSelection(char* patientID, char* studyUID, char* seriesUID, int32_t* stackIndex) override;
  bool IsAvailable() override { return FBroker.Get() != nullptr; }
  int32_t SaveKeyObjects(const char* folder, platform::WindowHandle notify) override;
  int32_t ShowPatientList() override;
  int32_t FirstPatient() override;
  int32_t LastPatient() override;
  int32_t NextPatient() override;
  int32_t PreviousPatient() override;
  int32_t GetPatientPosition(int32_t* count, int32_t* position) override;
  int32_t ShowStudyAttachments(const char* studyUID) override;
  int32_t NotifySeriesDisplayed(const char* patientID, const char* studyUID, const char* seriesUID,
                                uint8_t flag) override;
  int32_t GetNextMessage(char* buffer) override;
  int32_t GetPatientStudyStatuses(const char* patientID, const char** text, int32_t* length) override;
  int32_t SetStudyStatus(const char* studyUID, uint8_t statusID) override;
  int32_t GetStudyStatusDefinitions(char* folder, const char** text, int32_t* length) override;
  int32_t ReleaseBuffer(const char* text) override;
};

}  // namespace ORN_dicom_impl
