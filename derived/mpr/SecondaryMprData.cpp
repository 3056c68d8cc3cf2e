#include "derived/mpr/SecondaryMprData.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace ORN_vistrel {

namespace {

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

// The bytes left from the read position, or -1 when the stream cannot tell.
int64_t BytesLeft(std::istream& in) {
  const std::streampos here = in.tellg();
  if (here == std::streampos(-1)) return -1;
  in.seekg(0, std::ios::end);
  const std::streampos end = in.tellg();
  in.seekg(here);
  if (end == std::streampos(-1) || !in) {
    in.clear();
    in.seekg(here);
    return -1;
  }
  return int64_t(end - here);
}

}  // namespace

bool TanPixelMacro::Read(std::istream& in) {
  for (int16_t& value : FValues)
    if (!ReadValue(in, value) || in.eof()) return false;
  // Sizes are signed 16-bit numbers: a negative one is no size, not a large one.
  if (GetRows() < 0 || GetColumns() < 0) return false;
  FPhotometric.clear();
  char c = 0;
  while (in.get(c) && c != '\0') FPhotometric += c;
  return !in.fail() && !in.bad();
}

bool TanPixelMacro::Write(std::ostream& out) const {
  for (int16_t value : FValues)
    if (!WriteValue(out, value)) return false;
  out.write(FPhotometric.c_str(), std::streamsize(FPhotometric.size() + 1));
  return bool(out);
}

bool TanPoint3d::Read(std::istream& in) { return ReadValue(in, FX) && ReadValue(in, FY) && ReadValue(in, FZ); }

bool TanPoint3d::Write(std::ostream& out) const {
  return WriteValue(out, FX) && WriteValue(out, FY) && WriteValue(out, FZ);
}

TanImageOrientation::TanImageOrientation() {
  FRowVector = &FRow;
  FColumnVector = &FColumn;
}

bool TanImageOrientation::Read(std::istream& in) { return FRow.Read(in) && FColumn.Read(in); }

bool TanImageOrientation::Write(std::ostream& out) const { return FRow.Write(out) && FColumn.Write(out); }

bool TanPixelSpacing::Read(std::istream& in) { return ReadValue(in, FRow) && ReadValue(in, FColumn); }

bool TanPixelSpacing::Write(std::ostream& out) const { return WriteValue(out, FRow) && WriteValue(out, FColumn); }

TanImagePlane::TanImagePlane() {
  FPosition = &FPositionPart;
  FOrientation = &FOrientationPart;
  FPixelSpacing = &FSpacingPart;
}

bool TanImagePlane::Read(std::istream& in) {
  return FPositionPart.Read(in) && FOrientationPart.Read(in) && FSpacingPart.Read(in) && ReadValue(in, FThickness) &&
         ReadValue(in, FLocation);
}

bool TanImagePlane::Write(std::ostream& out) const {
  return FPositionPart.Write(out) && FOrientationPart.Write(out) && FSpacingPart.Write(out) &&
         WriteValue(out, FThickness) && WriteValue(out, FLocation);
}

bool TanSourceImageIndxes::Read(std::istream& in) { return ReadValue(in, FFirst) && ReadValue(in, FCount); }

bool TanSourceImageIndxes::Write(std::ostream& out) const { return WriteValue(out, FFirst) && WriteValue(out, FCount); }

bool TanWindowLevel::Read(std::istream& in) { return ReadValue(in, FWidth) && ReadValue(in, FCenter); }

bool TanWindowLevel::Write(std::ostream& out) const { return WriteValue(out, FWidth) && WriteValue(out, FCenter); }

void TanPixelData::Assign(const void* data, uint32_t size) {
  FBytes.clear();
  if (data != nullptr && size != 0) {
    const auto* p = static_cast<const uint8_t*>(data);
    FBytes.assign(p, p + size);
  }
}

bool TanPixelData::Read(std::istream& in) {
  FBytes.clear();
  uint32_t count = 0;
  if (!ReadValue(in, count)) return false;
  if (count == 0) return true;
  // A count the stream cannot hold is refused before the buffer is sized.
  const int64_t left = BytesLeft(in);
  if (left >= 0) {
    if (int64_t(count) > left) return false;
    FBytes.resize(count);
    return bool(in.read(reinterpret_cast<char*>(FBytes.data()), std::streamsize(count)));
  }
  // A stream that cannot tell (a pipe) is read in pieces, so that the buffer never grows far
  // beyond the bytes that really come.
  constexpr uint32_t kPiece = 1u << 20;
  while (FBytes.size() < count) {
    const size_t at = FBytes.size();
    const size_t piece = std::min<size_t>(kPiece, count - at);
    FBytes.resize(at + piece);
    if (!in.read(reinterpret_cast<char*>(FBytes.data() + at), std::streamsize(piece))) {
      FBytes.clear();
      return false;
    }
  }
  return true;
}

bool TanPixelData::Write(std::ostream& out) const {
  if (!WriteValue(out, uint32_t(FBytes.size()))) return false;
  if (!FBytes.empty()) out.write(reinterpret_cast<const char*>(FBytes.data()), std::streamsize(FBytes.size()));
  return bool(out);
}

TanSecondaryMprData::TanSecondaryMprData() {
  FPixelMacro = &FMacro;
  FImagePlane = &FPlane;
  FSourceImageIndxes = &FIndexes;
  FWindowLevel = &FWindow;
  FPixelData = &FPixels;
}

bool TanSecondaryMprData::Read(std::istream& in) {
  return FMacro.Read(in) && FPlane.Read(in) && FIndexes.Read(in) && FWindow.Read(in) && FPixels.Read(in);
}

bool TanSecondaryMprData::Write(std::ostream& out) const {
  return FMacro.Write(out) && FPlane.Write(out) && FIndexes.Write(out) && FWindow.Write(out) && FPixels.Write(out);
}

bool ReadMprDataFile(ISecondaryMprData& data, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  return data.Read(in);
}

}  // namespace ORN_vistrel
