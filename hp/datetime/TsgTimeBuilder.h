// Parses a DICOM TM text (HHMMSS.FFFFFF, or the older HH:MM:SS.FFF) into hours, minutes,
// seconds and milliseconds. Fields that the text does not reach read 0; an empty text leaves
// every field at -1.
#pragma once

#include <cstdint>
#include <string>

namespace ORN_hp {

class TsgTimeBuilder {
 public:
  explicit TsgTimeBuilder(std::string text);
  virtual ~TsgTimeBuilder() = default;

  virtual int32_t GetHours() const { return FHours; }
  // Each of these reads 0 rather than -1 once the hours were read.
  virtual int32_t GetMinutes() const { return Field(FMinutes); }
  virtual int32_t GetSeconds() const { return Field(FSeconds); }
  // Milliseconds from the first three fraction digits (".678" is 678); one or two digits are not
  // converted and read 0, digits after the third are not read.
  virtual int32_t GetFraction() const { return Field(FFraction); }

 private:
  // False when the parse ends at this character.
  bool Step(char c);
  int32_t Field(int32_t value) const { return FHours >= 0 && value == -1 ? 0 : value; }

  std::string FCollected;
  int32_t FHours = -1;
  int32_t FMinutes = -1;
  int32_t FSeconds = -1;
  int32_t FFraction = -1;
};

}  // namespace ORN_hp
