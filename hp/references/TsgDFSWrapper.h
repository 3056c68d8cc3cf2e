// The application's file set with the two reference tables of the hanging-protocol side:
// stack references by stack key and, per patient, study references newest first. The tables
// point into the record tree, so the wrapper's own open, build and close operations rebuild
// them (or empty them) whenever the tree is replaced; a caller never meets a reference to a
// freed record.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/memory/HeapAllocated.h"
#include "fileset/set/TanDicomFileSet.h"
#include "hp/references/TsgStackReference.h"
#include "hp/references/TsgStudyReference.h"
#include "hp/references/iHP_DATASET_PROVIDER.h"

namespace ORN_dicom {
class iDDE;
class TanImageIE;
class TanPrivateIE;
class TanSeriesIE;
class TanStudyIE;
}  // namespace ORN_dicom

namespace ORN_hp {

template <class TFileSet, class TStackRef>
class TsgDFSWrapper : public nalloc::HeapAllocated<TsgDFSWrapper<TFileSet, TStackRef>>,
                      public TFileSet,
                      public iHP_DATASET_PROVIDER {
 public:
  // The wrapper's own heap: the file set's heap is sized for the file set alone.
  using nalloc::HeapAllocated<TsgDFSWrapper<TFileSet, TStackRef>>::operator new;
  using nalloc::HeapAllocated<TsgDFSWrapper<TFileSet, TStackRef>>::operator delete;

  using TStudyReferences = std::vector<std::unique_ptr<TsgStudyReference>>;

  TsgDFSWrapper() : TFileSet(std::string()) {}
  // The references go before the tree they point into.
  virtual ~TsgDFSWrapper() { ClearReferences(); }

  // The file set's operations that replace or close the record tree, each followed by a
  // rebuild of the references (or, when the file set is not valid afterwards, emptied tables).
  bool OpenDicomDir(const std::string& path);
  bool OpenFromBlob(const void* address, uint32_t length);
  bool BuildFromFolder(const std::string& folder, bool moveRejected);
  bool Refresh();
  bool BuildStacks(bool rebuild);
  void Close();

  // The engine's questions (iHP_DATASET_PROVIDER.h), answered from the record tree: the
  // STUDY, then the SERIES record of the stack and the IMAGE record of its first image; the
  // PATIENT record is not asked.
  bool GetNumericValue(const char* stackKey, uint16_t group, uint16_t element, const char* vr, uint16_t valueNumber,
                       double& answer, const wchar_t* creator) override;
  bool GetTextValue(const char* stackKey, uint16_t group, uint16_t element, const char* vr, uint16_t valueNumber,
                    std::wstring& answer, const wchar_t* creator) override;
  bool GetItemNumericValueV1(const char*, uint16_t, uint16_t, uint16_t, uint16_t, const char*, uint16_t, double&,
                             const wchar_t*) override {
    return false;
  }
  bool GetItemTextValueV1(const char*, uint16_t, uint16_t, uint16_t, uint16_t, const char*, uint16_t,
                          std::wstring&, const wchar_t*) override {
    return false;
  }
  bool GetFunctionalGroupNumericValueV1(const char*, uint16_t, uint16_t, uint16_t, uint16_t, const char*, uint16_t,
                                        double&, const wchar_t*) override {
    return false;
  }
  bool GetFunctionalGroupTextValueV1(const char*, uint16_t, uint16_t, uint16_t, uint16_t, const char*, uint16_t,
                                     std::wstring&, const wchar_t*) override {
    return false;
  }
  bool GetItemNumericValue(const char* stackKey, uint16_t sequenceGroup, uint16_t sequenceElement,
                           const wchar_t* sequenceCreator, uint16_t group, uint16_t element, const char* vr,
                           uint16_t valueNumber, double& answer, const wchar_t* creator) override;
  bool GetItemTextValue(const char* stackKey, uint16_t sequenceGroup, uint16_t sequenceElement,
                        const wchar_t* sequenceCreator, uint16_t group, uint16_t element, const char* vr,
                        uint16_t valueNumber, std::wstring& answer, const wchar_t* creator) override;
  bool GetFunctionalGroupNumericValue(const char* stackKey, uint16_t macroGroup, uint16_t macroElement,
                                      const wchar_t* macroCreator, uint16_t nestedGroup, uint16_t nestedElement,
                                      const wchar_t* nestedCreator, uint16_t group, uint16_t element, const char* vr,
                                      uint16_t valueNumber, double& answer, const wchar_t* creator) override;
  bool GetFunctionalGroupTextValue(const char* stackKey, uint16_t macroGroup, uint16_t macroElement,
                                   const wchar_t* macroCreator, uint16_t nestedGroup, uint16_t nestedElement,
                                   const wchar_t* nestedCreator, uint16_t group, uint16_t element, const char* vr,
                                   uint16_t valueNumber, std::wstring& answer, const wchar_t* creator) override;
  bool GetStackModality(const char* stackKey, std::string& answer) override;
  bool GetStackLaterality(const char* stackKey, char* answer) override;
  bool GetStackImageCount(const char* stackKey, int32_t* count) override;
  bool GetStudyStackKeys(const char* studyKey, std::vector<std::string>& list) override;

  // Fills both tables from the record tree; true when a series holds at least one stack
  // record. A file set that is not valid answers false and keeps the tables.
  virtual bool RebuildReferences();
  // The reference under the key, or null; never adds an entry.
  virtual TStackRef* GetStackReference(std::string key) const;
  // The Study Instance UID of the study at the positions; "" while the file set is not valid.
  virtual std::string GetStudyInstanceUid(int32_t patient, int32_t study) const;
  // The number of studies of the patient; -1 while the file set is not valid.
  virtual int32_t GetStudyCount(int32_t patient) const;

  // Appends the Study Instance UIDs of the studies related to the study of the key (patient
  // index, "-", UID; or a bare UID): kinds 1..7 a window of seconds .. years before it, other
  // kinds positions in the patient's newest-first list. True when the list is not empty.
  virtual bool GetRelatedStudies(const char* key, int32_t first, int32_t second, uint32_t kind,
                                 std::vector<std::string>& list) override;
  // Appends the stack keys of the patient's first study with the UID, series by series.
  virtual bool GetStackKeysOfStudy(int32_t patient, const std::string& uid, std::vector<std::string>& list) const;

  // The patient's study references, newest first; null when the patient has no entry.
  const TStudyReferences* GetStudyReferences(int32_t patient) const;
  std::size_t GetStackReferenceCount() const { return FStackReferences.size(); }
  void ClearReferences();

 protected:
  std::map<std::string, std::unique_ptr<TStackRef>> FStackReferences;
  std::map<int32_t, TStudyReferences> FStudyReferences;

 private:
  // The records of a stack whose reference, indexes and first image all exist.
  struct TStackRecords {
    ORN_dicom::TanStudyIE* study = nullptr;
    ORN_dicom::TanSeriesIE* series = nullptr;
    ORN_dicom::TanImageIE* image = nullptr;
    ORN_dicom::TanPrivateIE* stack = nullptr;
  };
  bool FindStackRecords(const char* stackKey, TStackRecords& out) const;
  // The element of the STUDY, SERIES or first IMAGE record (the first that holds it); the
  // character set of the level it came from is written when characterSet is empty.
  ORN_dicom::iDDE* ResolveAttribute(const char* stackKey, uint16_t group, uint16_t element, const wchar_t* creator,
                                    std::string& characterSet) const;
  // The macro sequence in the item of the functional-groups sequence that serves the stack.
  ORN_dicom::iDDE* FindFunctionalGroupMacro(const char* stackKey, uint16_t macroGroup, uint16_t macroElement,
                                            const wchar_t* macroCreator, uint32_t groupsTag,
                                            std::string& characterSet) const;
  template <class A, class Find>
  bool FindInFunctionalGroup(const char* stackKey, uint16_t macroGroup, uint16_t macroElement,
                             const wchar_t* macroCreator, uint16_t nestedGroup, uint16_t nestedElement,
                             const wchar_t* nestedCreator, Find find) const;
  bool AfterTreeChange(bool result);
  // The first study reference of the key's UID, from the key's patient on: patient and position.
  bool FindStudy(const char* key, int32_t& patient, int32_t& position) const;
  bool BuildStudyTime(int32_t patient, int32_t studyIndex, platform::FileTime& out) const;
  bool GetRelatedStudiesByUnit(const char* key, int32_t first, int32_t second, uint32_t kind,
                               std::vector<std::string>& list);
  bool GetRelatedStudiesByPosition(const char* key, int32_t first, int32_t second, std::vector<std::string>& list);
};

using TsgFileSetWrapper = TsgDFSWrapper<ORN_dicom::TanDicomFileSet, TsgStackReference<ORN_dicom::TanPrivateIE>>;

}  // namespace ORN_hp
