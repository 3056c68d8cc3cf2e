// The binary interface of Fetchbay.dll, the host's data broker, shared by the component and its
// client: one class asked for five interfaces, each extending the one before. Slots 0 to 2 are
// IUnknown's, the rest in declaration order. Every method but ReleaseBuffer takes the session
// number first; texts are 8-bit C texts; a negative result is a failure.
#pragma once

#include <cstdint>

#include "platform/com/Unknown.h"

namespace ORN_dicom_com {

using platform::com::HRESULT;

class IDataBroker : public platform::com::IUnknown {
 public:
  // The size of the DICOMDIR file image of the session's file set.
  virtual HRESULT GetDicomDirSize(int64_t session, uint64_t* size) = 0;  // slot 3
  // Fills the buffer with the image whose size the last GetDicomDirSize of this object told
  // (never more bytes than that).
  virtual HRESULT GetDicomDir(int64_t session, void* buffer) = 0;  // slot 4
  // Three buffers of 65 bytes: Patient ID, Study and Series Instance UID to show first.
  virtual HRESULT GetStartSelection(int64_t session, char* patientID, char* studyUID, char* seriesUID) = 0;  // 5
  virtual HRESULT GetFileSize(int64_t session, const char* fileID, uint64_t* size) = 0;                  // slot 6
  // Copies `length` bytes from `offset`; a range past the end of the file fails and copies nothing.
  virtual HRESULT ReadFileRange(int64_t session, const char* fileID, uint64_t offset, uint64_t length,
                                void* buffer) = 0;  // slot 7

 protected:
  ~IDataBroker() = default;
};

class IDataBroker2 : public IDataBroker {
 public:
  // Not called by the workstation: the broker's interface version (5).
  virtual HRESULT GetBrokerVersion(int64_t session, uint32_t* version) = 0;  // slot 8

 protected:
  ~IDataBroker2() = default;
};

class IDataBroker3 : public IDataBroker2 {
 public:
  // In: the caller's values; out: the number of patients in the host's list and the 0-based
  // position of the current one.
  virtual HRESULT GetPatientPosition(int64_t session, int32_t* count, int32_t* position) = 0;  // slot 9
  virtual HRESULT FirstPatient(int64_t session) = 0;                                          // slot 10
  virtual HRESULT LastPatient(int64_t session) = 0;                                           // slot 11
  virtual HRESULT NextPatient(int64_t session) = 0;                                           // slot 12
  virtual HRESULT PreviousPatient(int64_t session) = 0;                                       // slot 13
  virtual HRESULT ShowPatientList(int64_t session) = 0;                                       // slot 14
  virtual HRESULT ShowStudyAttachments(int64_t session, const char* studyUID) = 0;            // slot 15
  virtual HRESULT NotifySeriesDisplayed(int64_t session, const char* patientID, const char* studyUID,
                                        const char* seriesUID, uint8_t flag) = 0;  // slot 16

 protected:
  ~IDataBroker3() = default;
};

class IDataBroker4 : public IDataBroker3 {
 public:
  // Writes the host's next message into the 256-byte buffer, zero-terminated; an empty text
  // when none is waiting.
  virtual HRESULT GetNextMessage(int64_t session, char* buffer) = 0;  // slot 17

 protected:
  ~IDataBroker4() = default;
};

class IDataBroker5 : public IDataBroker4 {
 public:
  // A text owned by the broker (XML, one child element per study with "StudyUID" and
  // "StatusID") and its length; given back with ReleaseBuffer.
  virtual HRESULT GetPatientStudyStatuses(int64_t session, const char* patientID, const char** text,
                                          int32_t* length) = 0;                               // slot 18
  virtual HRESULT SetStudyStatus(int64_t session, const char* studyUID, uint8_t statusID) = 0;  // slot 19
  // Fills the 255-byte folder buffer with the folder of the status icons and returns the
  // status definitions (UTF-8 XML, with a byte-order mark as hosts write it) and its length.
  virtual HRESULT GetStudyStatusDefinitions(int64_t session, char* folder, const char** text,
                                            int32_t* length) = 0;  // slot 20
  virtual HRESULT ReleaseBuffer(const char* text) = 0;             // slot 21

 protected:
  ~IDataBroker5() = default;
};

// {5F3A9C10-2B7D-4E61-8A44-9D0C1E2F3A40}: the data broker class; ...41 to ...45 its interfaces.
inline constexpr platform::com::CLSID CLSID_DataBroker = {
    0x5F3A9C10, 0x2B7D, 0x4E61, {0x8A, 0x44, 0x9D, 0x0C, 0x1E, 0x2F, 0x3A, 0x40}};
inline constexpr platform::com::IID IID_IDataBroker = {
    0x5F3A9C11, 0x2B7D, 0x4E61, {0x8A, 0x44, 0x9D, 0x0C, 0x1E, 0x2F, 0x3A, 0x41}};
inline constexpr platform::com::IID IID_IDataBroker2 = {
    0x5F3A9C12, 0x2B7D, 0x4E61, {0x8A, 0x44, 0x9D, 0x0C, 0x1E, 0x2F, 0x3A, 0x42}};
inline constexpr platform::com::IID IID_IDataBroker3 = {
    0x5F3A9C13, 0x2B7D, 0x4E61, {0x8A, 0x44, 0x9D, 0x0C, 0x1E, 0x2F, 0x3A, 0x43}};
inline constexpr platform::com::IID IID_IDataBroker4 = {
    0x5F3A9C14, 0x2B7D, 0x4E61, {0x8A, 0x44, 0x9D, 0x0C, 0x1E, 0x2F, 0x3A, 0x44}};
inline constexpr platform::com::IID IID_IDataBroker5 = {
    0x5F3A9C15, 0x2B7D, 0x4E61, {0x8A, 0x44, 0x9D, 0x0C, 0x1E, 0x2F, 0x3A, 0x45}};

inline constexpr const char* kFetchbayFileName = "Fetchbay.dll";

// The host store the stand-in serves: this environment variable, else the key StoreFolder of
// section [HOST] of the program's ini (the executable's path with "ini" for its extension).
inline constexpr const char* kHostStoreVariable = "VISTREL_HOST_STORE";

}  // namespace ORN_dicom_com
