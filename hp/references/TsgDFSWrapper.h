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

namespace ORN_dicom {
class TanPrivateIE;
}

namespace ORN_hp {

template <class TFileSet, class TStackRef>
class TsgDFSWrapper : public nalloc::HeapAllocated<TsgDFSWrapper<TFileSet, TStackRef>>, public TFileSet {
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
                                 std::vector<std::string>& list);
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
