// The little-endian fields the parts of an MPR data file are made of; shared by the parts'
// sources only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>

namespace ORN_vistrel::mpr_fields {

// Little-endian fields; every read is checked at once.
template <class T>
bool ReadValue(std::istream& in, T& value) {
  unsigned char bytes[sizeof(T)];
  if (!in.read(reinterpret_cast<char*>(bytes), sizeof bytes)) return false;
  uint64_t raw = 0;
  for (size_t i = 0; i < sizeof bytes; ++i) raw |= uint64_t(bytes[i]) << (8 * i);
  if constexpr (sizeof(T) == 2) {
    const uint16_t v = uint16_t(raw);
    std::memcpy(&value, &v, 2);
  } else if constexpr (sizeof(T) == 4) {
    const uint32_t v = uint32_t(raw);
    std::memcpy(&value, &v, 4);
  } else {
    std::memcpy(&value, &raw, 8);
  }
  return true;
}

template <class T>
bool WriteValue(std::ostream& out, T value) {
  uint64_t raw = 0;
  std::memcpy(&raw, &value, sizeof(T));
  unsigned char bytes[sizeof(T)];
  for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = uint8_t(raw >> (8 * i));
  out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  return bool(out);
}

}  // namespace ORN_vistrel::mpr_fields
