// Fetchbay.dll: the stand-in for the host application's data broker. It serves a host store on
// disk (HostStore.h): the DICOMDIR image and the files of the host's current patient, the
// start selection, the patient list position and navigation, the host's messages one at a
// time, the study-status definitions and each study's status, and the study attachments.
// Every call re-reads the store, so the broker objects of one process and the key-object saver
// see one state. The fault switch of the store makes a named method fail (or throw) for tests.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <istream>
#include <mutex>
#include <new>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include "components/fetchbay/FetchbayInterface.h"
#include "components/fetchbay/HostStore.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/HResult.h"
#include "platform/core/LastError.h"
#include "platform/files/FileReadBuffer.h"
#include "platform/files/ReadWholeFile.h"

using namespace platform::com;
using namespace ORN_dicom_com;
namespace fs = std::filesystem;

namespace fetchbay {
namespace {

// Win32 codes wrapped as results.
constexpr HRESULT kFileNotFound = static_cast<HRESULT>(0x80070002u);
constexpr HRESULT kPathNotFound = static_cast<HRESULT>(0x80070003u);
constexpr HRESULT kHandleEof = static_cast<HRESULT>(0x80070026u);
constexpr HRESULT kAccessDenied = static_cast<HRESULT>(0x80070005u);

// A store call that failed, with the reason it left as the last error (E_FAIL without one).
HRESULT StoreFailure() {
  const HRESULT status = HResultFromWin32(platform::GetLastError());
  return status == 0 ? hr::Fail : status;
}

// The largest file the broker hands out (the workstation uses 32-bit sizes).
constexpr uint64_t kMaxFileSize = 0xFFFFFFFFull;

// Texts handed out by GetPatientStudyStatuses and GetStudyStatusDefinitions, until released.
std::mutex gBufferLock;
std::set<const char*> gBuffers;

const char* HandOut(const std::string& text) {
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  std::lock_guard<std::mutex> hold(gBufferLock);
  gBuffers.insert(copy);
  return copy;
}

void CopyText(char* buffer, size_t size, const std::string& text) {
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

std::string XmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

class DataBroker final : public IDataBroker5 {
 public:
  // IUnknown: one object answers all five interfaces through its one table.
  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (object == nullptr) return hr::Pointer;
    if (iid == IID_IUnknown || iid == IID_IDataBroker || iid == IID_IDataBroker2 || iid == IID_IDataBroker3 ||
        iid == IID_IDataBroker4 || iid == IID_IDataBroker5) {
      *object = static_cast<IDataBroker5*>(this);
      AddRef();
      return hr::Ok;
    }
    *object = nullptr;
    return hr::NoInterface;
  }
  uint32_t AddRef() override { return FRefs.fetch_add(1) + 1; }
  uint32_t Release() override {
    const uint32_t left = FRefs.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
  }

  // IDataBroker
  HRESULT GetDicomDirSize(int64_t session, uint64_t* size) override {
    return Serve("GetDicomDirSize", session, [&](THostStore& store) -> HRESULT {
      if (!size) return hr::Pointer;
      const THostPatient* patient = store.CurrentPatient();
      if (!patient) return kPathNotFound;
      std::string image;
      if (!platform::ReadWholeFile(patient->Folder + "/DICOMDIR", kMaxFileSize, image)) return kFileNotFound;
      FDicomDir = std::move(image);
      *size = FDicomDir.size();
      return hr::Ok;
    });
  }

  HRESULT GetDicomDir(int64_t session, void* buffer) override {
    return Serve("GetDicomDir", session, [&](THostStore&) -> HRESULT {
      if (!buffer) return hr::Pointer;
      // The image told by GetDicomDirSize, so that a DICOMDIR rewritten in between never
      // overruns the caller's buffer.
      if (FDicomDir.empty()) return hr::Unexpected;
      std::memcpy(buffer, FDicomDir.data(), FDicomDir.size());
      return hr::Ok;
    });
  }

  HRESULT GetStartSelection(int64_t session, char* patientID, char* studyUID, char* seriesUID) override {
    return Serve("GetStartSelection", session, [&](THostStore& store) -> HRESULT {
      if (!patientID || !studyUID || !seriesUID) return hr::Pointer;
      const THostPatient* patient = store.CurrentPatient();
      if (!patient) return kPathNotFound;
      CopyText(patientID, 65, patient->PatientID);
      CopyText(studyUID, 65, patient->StudyUID);
      CopyText(seriesUID, 65, patient->SeriesUID);
      return hr::Ok;
    });
  }

  HRESULT GetFileSize(int64_t session, const char* fileID, uint64_t* size) override {
    return Serve("GetFileSize", session, [&](THostStore& store) -> HRESULT {
      if (!fileID || !size) return hr::Pointer;
      const std::string path = store.FilePath(fileID);
      if (path.empty()) return hr::InvalidArg;
      std::error_code error;
      if (!fs::is_regular_file(path, error)) return kFileNotFound;
      *size = fs::file_size(path, error);
      return error ? kAccessDenied : hr::Ok;
    });
  }

  HRESULT ReadFileRange(int64_t session, const char* fileID, uint64_t offset, uint64_t length,
                        void* buffer) override {
    return Serve("ReadFileRange", session, [&](THostStore& store) -> HRESULT {
      if (!fileID || (!buffer && length > 0)) return hr::Pointer;
      store.LogRequest("ReadFileRange " + std::string(fileID) + " " + std::to_string(offset) + " " +
                       std::to_string(length));
      const std::string path = store.FilePath(fileID);
      if (path.empty()) return hr::InvalidArg;
      // Opened as a regular file only and never waiting: a FIFO at the name is refused at once
      // instead of stalling the broker for ever (a type check before a plain open left room to
      // put one there in between). The range is read from the file that opened, measured as it
      // opened.
      platform::FileReadBuffer file(path);
      if (!file.IsOpen()) {
        // Nothing there, or no regular file: not found; a regular file that does not open: denied.
        std::error_code error;
        return fs::is_regular_file(path, error) ? kAccessDenied : kFileNotFound;
      }
      // A range that passes the end gives the bytes the file has, at the start of the buffer;
      // the rest of the buffer is left as the caller made it (the client asks for the first
      // 100 KiB of every header, also of shorter files). A range that starts past the end is
      // an error.
      const auto size = static_cast<uint64_t>(file.Size());
      if (offset > size) return kHandleEof;
      const uint64_t there = std::min(length, size - offset);
      std::istream in(&file);
      if (!in.seekg(static_cast<std::streamoff>(offset))) return kAccessDenied;
      in.read(static_cast<char*>(buffer), static_cast<std::streamsize>(there));
      return static_cast<uint64_t>(in.gcount()) == there ? hr::Ok : kHandleEof;
    });
  }

  // IDataBroker2
  HRESULT GetBrokerVersion(int64_t session, uint32_t* version) override {
    return Serve("GetBrokerVersion", session, [&](THostStore&) -> HRESULT {
      if (!version) return hr::Pointer;
      *version = 5;
      return hr::Ok;
    });
  }

  // IDataBroker3
  HRESULT GetPatientPosition(int64_t session, int32_t* count, int32_t* position) override {
    return Serve("GetPatientPosition", session, [&](THostStore& store) -> HRESULT {
      if (!count || !position) return hr::Pointer;
      *count = store.PatientCount();
      *position = store.Current();
      return hr::Ok;
    });
  }
  HRESULT FirstPatient(int64_t session) override {
    return Move("FirstPatient", session, [](const THostStore&) { return 0; });
  }
  HRESULT LastPatient(int64_t session) override {
    return Move("LastPatient", session, [](const THostStore& s) { return s.PatientCount() - 1; });
  }
  HRESULT NextPatient(int64_t session) override {
    return Move("NextPatient", session, [](const THostStore& s) { return s.Current() + 1; });
  }
  HRESULT PreviousPatient(int64_t session) override {
    return Move("PreviousPatient", session, [](const THostStore& s) { return s.Current() - 1; });
  }
  HRESULT ShowPatientList(int64_t session) override {
    return Serve("ShowPatientList", session, [&](THostStore& store) -> HRESULT {
      store.LogRequest("ShowPatientList");
      std::string list = "Patients:";
      for (size_t i = 0; i < store.Patients().size(); ++i)
        list += (i ? ", " : " ") + store.Patients()[i].PatientID;
      return store.PushMessage(list) ? hr::Ok : StoreFailure();
    });
  }
  HRESULT ShowStudyAttachments(int64_t session, const char* studyUID) override {
    return Serve("ShowStudyAttachments", session, [&](THostStore& store) -> HRESULT {
      if (!studyUID || !*studyUID) return hr::InvalidArg;
      const std::string uid = studyUID;
      if (uid.find_first_of("/\\") != std::string::npos || uid == "." || uid == "..") return hr::InvalidArg;
      store.LogRequest("ShowStudyAttachments " + uid);
      // The host shows the study's attachments: here it names them in its message line.
      std::error_code error;
      fs::directory_iterator entries(store.Folder() + "/attachments/" + uid, error);
      if (error) {
        return store.PushMessage("No attachments for study " + uid) ? kPathNotFound : StoreFailure();
      }
      std::set<std::string> names;
      for (const auto& entry : entries)
        if (entry.is_regular_file(error)) names.insert(entry.path().filename().string());
      std::string text = "Attachments of study " + uid + ":";
      bool first = true;
      for (const std::string& name : names) {
        text += (first ? " " : ", ") + name;
        first = false;
      }
      if (names.empty()) text += " none";
      return store.PushMessage(text) ? hr::Ok : StoreFailure();
    });
  }
  HRESULT NotifySeriesDisplayed(int64_t session, const char* patientID, const char* studyUID, const char* seriesUID,
                                uint8_t flag) override {
    return Serve("NotifySeriesDisplayed", session, [&](THostStore& store) -> HRESULT {
      if (!patientID || !studyUID || !seriesUID) return hr::Pointer;
      store.LogRequest(std::string("NotifySeriesDisplayed ") + patientID + " " + studyUID + " " + seriesUID + " " +
                       std::to_string(flag));
      return hr::Ok;
    });
  }

  // IDataBroker4
  HRESULT GetNextMessage(int64_t session, char* buffer) override {
    return Serve("GetNextMessage", session, [&](THostStore& store) -> HRESULT {
      if (!buffer) return hr::Pointer;
      std::string message;
      if (!store.PopMessage(message)) return StoreFailure();
      CopyText(buffer, 256, message);
      return hr::Ok;
    });
  }

  // IDataBroker5
  HRESULT GetPatientStudyStatuses(int64_t session, const char* patientID, const char** text,
                                  int32_t* length) override {
    return Serve("GetPatientStudyStatuses", session, [&](THostStore& store) -> HRESULT {
      if (!patientID || !text || !length) return hr::Pointer;
      // Quoted: the ID as it came, padding space and all.
      store.LogRequest(std::string("GetPatientStudyStatuses \"") + patientID + "\"");
      const THostPatient* patient = store.PatientByID(patientID);
      if (!patient) return hr::InvalidArg;
      std::map<std::string, int> statuses;
      if (!store.ReadStudyStatuses(statuses)) return StoreFailure();
      std::ostringstream xml;
      xml << "<StudyStatuses>";
      for (const std::string& uid : patient->Studies) {
        const auto found = statuses.find(uid);
        if (found == statuses.end()) continue;
        xml << "<Study StudyUID=\"" << XmlEscaped(uid) << "\" StatusID=\"" << found->second << "\"/>";
      }
      xml << "</StudyStatuses>";
      *text = HandOut(xml.str());
      *length = static_cast<int32_t>(xml.str().size());
      return hr::Ok;
    });
  }

  HRESULT SetStudyStatus(int64_t session, const char* studyUID, uint8_t statusID) override {
    return Serve("SetStudyStatus", session, [&](THostStore& store) -> HRESULT {
      if (!studyUID) return hr::Pointer;
      bool known = false;
      for (const THostPatient& patient : store.Patients())
        for (const std::string& uid : patient.Studies) known = known || uid == studyUID;
      if (!known) return hr::InvalidArg;
      store.LogRequest(std::string("SetStudyStatus ") + studyUID + " " + std::to_string(statusID));
      return store.WriteStudyStatus(studyUID, statusID) ? hr::Ok : StoreFailure();
    });
  }

  HRESULT GetStudyStatusDefinitions(int64_t session, char* folder, const char** text, int32_t* length) override {
    return Serve("GetStudyStatusDefinitions", session, [&](THostStore& store) -> HRESULT {
      if (!folder || !text || !length) return hr::Pointer;
      std::string definitions;
      if (!platform::ReadWholeFile(store.Folder() + "/statuses/definitions.xml", 1u << 20, definitions))
        return kFileNotFound;
      CopyText(folder, 255, store.Folder() + "/statuses/icons/");
      *text = HandOut(definitions);
      *length = static_cast<int32_t>(definitions.size());
      return hr::Ok;
    });
  }

  HRESULT ReleaseBuffer(const char* text) override {
    std::lock_guard<std::mutex> hold(gBufferLock);
    // Only a text this broker handed out is freed; anything else is refused, never freed.
    if (gBuffers.erase(text) == 0) return hr::InvalidArg;
    delete[] text;
    return hr::Ok;
  }

 private:
  ~DataBroker() = default;

  // Loads the store, checks the session and the fault switch, and runs the method.
  template <class Body>
  HRESULT Serve(const char* method, int64_t session, Body body) {
    THostStore store(THostStore::Locate());
    if (!store.Load()) return kPathNotFound;
    if (store.FaultMethod() == method) {
      const std::string result = store.FaultResult();
      // A test waits for the failed call before it looks at what the program did next.
      store.LogRequest(std::string("fault ") + method);
      if (result == "throw") throw std::runtime_error(std::string("host fault in ") + method);
      if (result.empty()) return hr::Fail;
      return static_cast<HRESULT>(std::stoul(result, nullptr, 0));
    }
    if (session != store.Session()) return hr::InvalidArg;
    return body(store);
  }

  template <class Target>
  HRESULT Move(const char* method, int64_t session, Target target) {
    return Serve(method, session, [&](THostStore& store) -> HRESULT {
      store.LogRequest(method);
      const int32_t position = target(store);
      // At either end of the list the current patient stays: not a failure.
      if (position < 0 || position >= store.PatientCount() || position == store.Current()) return hr::False;
      return store.SetCurrent(position) ? hr::Ok : kAccessDenied;
    });
  }

  std::atomic<uint32_t> FRefs{1};
  std::string FDicomDir;
};

}  // namespace
}  // namespace fetchbay

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid,
                                                                             void** object) {
  return GetClassObject<ClassFactory<fetchbay::DataBroker, IDataBroker5>>(CLSID_DataBroker, clsid, iid, object);
}
