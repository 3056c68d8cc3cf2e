// One study of the file set as the hanging-protocol side addresses it: its Study Instance UID,
// its position in its patient's study set and its date-time from Study Date and Study Time.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files/FileTime.h"

namespace ORN_hp {

class TsgStudyReference {
 public:
  // A date and time that cannot be built leave the date-time at the earliest file time, so
  // that such a study sorts after every dated one.
  TsgStudyReference(std::string uid, int32_t studyIndex, const std::string& date, const std::string& time);
  virtual ~TsgStudyReference() = default;

  virtual int32_t GetStudyIndex() const { return FStudyIndex; }
  virtual std::string GetStudyInstanceUid() const { return FStudyInstanceUid; }
  virtual const platform::FileTime* GetStudyDateTime() const { return &FStudyDateTime; }
  bool IsDated() const { return FDated; }

 private:
  std::string FStudyInstanceUid;
  int32_t FStudyIndex;
  platform::FileTime FStudyDateTime;
  bool FDated;
};

}  // namespace ORN_hp
