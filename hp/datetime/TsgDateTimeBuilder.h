// A DICOM DA text and TM text as a file time: the calendar fields converted as they stand,
// without any time-zone conversion.
#pragma once

#include <string>

#include "platform/files/FileTime.h"

namespace ORN_hp {

class TsgDateTimeBuilder {
 public:
  virtual ~TsgDateTimeBuilder() = default;

  // The DA text counts by its digits only (YYYYMMDD, also YYYY.MM.DD); an empty TM text is
  // midnight. False, with out untouched, for a date or time that does not exist.
  virtual bool Build(std::string date, std::string time, platform::FileTime& out) const;
};

}  // namespace ORN_hp
