// Little-endian explicit-VR element bytes for tests that write DICOM files by hand.
#pragma once

#include <cstdint>
#include <string>

namespace fileset_test {

inline void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF), s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, uint32_t v) { Put16(s, v & 0xFFFF), Put16(s, v >> 16); }

// One element: an odd value is padded as its VR wants; OB and SQ take the long length form.
inline std::string Element(uint16_t group, uint16_t element, const std::string& vr, std::string value) {
  if (value.size() % 2 != 0) value += vr == "UI" ? '\0' : ' ';
  std::string s;
  Put16(s, group), Put16(s, element);
  s += vr;
  if (vr == "OB" || vr == "SQ") Put16(s, 0), Put32(s, static_cast<uint32_t>(value.size()));
  else Put16(s, static_cast<uint32_t>(value.size()));
  return s + value;
}

}  // namespace fileset_test
