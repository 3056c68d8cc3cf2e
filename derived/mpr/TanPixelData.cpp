#include "derived/mpr/TanPixelData.h"

#include <algorithm>

#include "derived/mpr/MprDataFields.h"

namespace ORN_vistrel {

namespace {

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

using mpr_fields::ReadValue;
using mpr_fields::WriteValue;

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

}  // namespace ORN_vistrel
