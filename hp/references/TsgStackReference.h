// One display stack of the file set as the hanging-protocol side and the windows address it:
// the UIDs of its patient, study and series, its four positions in the record tree and the
// stack record itself (owned by the tree; valid only until the tree is replaced).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace ORN_hp {

template <class TRecord>
class TsgStackReference {
 public:
  explicit TsgStackReference(TRecord* record) : FRecord(record) {}
  virtual ~TsgStackReference() = default;

  virtual std::string GetSeriesInstanceUid() const { return FSeriesInstanceUid; }
  virtual std::string GetStudyInstanceUid() const { return FStudyInstanceUid; }
  virtual std::string GetPatientId() const { return FPatientId; }
  virtual void SetSeriesInstanceUid(std::string uid) { FSeriesInstanceUid = std::move(uid); }
  virtual void SetStudyInstanceUid(std::string uid) { FStudyInstanceUid = std::move(uid); }
  virtual void SetPatientId(std::string id) { FPatientId = std::move(id); }
  virtual int32_t GetPatientIndex() const { return FPatientIndex; }
  virtual int32_t GetStudyIndex() const { return FStudyIndex; }
  virtual int32_t GetSeriesIndex() const { return FSeriesIndex; }
  virtual int32_t GetStackIndex() const { return FStackIndex; }
  virtual void SetIndexes(int32_t patient, int32_t study, int32_t series, int32_t stack) {
    FPatientIndex = patient;
    FStudyIndex = study;
    FSeriesIndex = series;
    FStackIndex = stack;
  }
  virtual TRecord* GetPrivateIE() const { return FRecord; }

 private:
  std::string FPatientId;
  std::string FStudyInstanceUid;
  std::string FSeriesInstanceUid;
  int32_t FPatientIndex = -1;
  int32_t FStudyIndex = -1;
  int32_t FSeriesIndex = -1;
  int32_t FStackIndex = -1;
  TRecord* FRecord;
};

}  // namespace ORN_hp
