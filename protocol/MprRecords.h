// The records of the secondary reconstruction series between the stack window and its engine:
// the projection record the engine sends back for 0x80D3 (three preview pictures with the
// plane's line in the two edge-on ones) and the 288-byte series request of 0x80D4.
// Little-endian, no padding. The reader checks every field against the record's byte count
// before it reads it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ORN_image::engine_msg {

#pragma pack(push, 1)
struct MprSeriesRequest {
  double FirstBoundary = 0;   // mm from the centre plane to the first slab boundary
  double SecondBoundary = 0;  // mm to the second boundary
  double SliceSpacing = 0;    // mm
  int32_t Slices = 0;
  char Folder[260] = {};  // the engine folder; ended by the zero bytes after it
};
#pragma pack(pop)
static_assert(sizeof(MprSeriesRequest) == 288, "the series request is 288 bytes");

// Projection kinds of the record.
constexpr int32_t kProjectionOblique = 0, kProjectionAxial = 1, kProjectionCoronal = 2, kProjectionSagittal = 3;

struct MprPreview {
  int32_t Kind = 0;
  int32_t Width = 0, Height = 0;
  std::vector<uint8_t> Rgb;  // width x height x 3, red, green, blue; the first row is the bottom one
  // Projections 2 and 3: the plane's line (x1, y1, x2, y2) and the extents of the data on its
  // two sides, in preview pixels.
  double Line[4] = {0, 0, 0, 0};
  double FirstExtent = 0, SecondExtent = 0;
};

struct MprProjectionRecord {
  double SliceThickness = 0;
  double PixelSize2 = 0, PixelSize3 = 0;  // mm per preview pixel of projections 2 and 3
  MprPreview Previews[3];
};

namespace mpr_detail {
template <typename T>
void Put(std::vector<uint8_t>& out, T value) {
  // Grown, then copied into: gcc 12 reports a false overflow (-Wstringop-overflow) for an insert
  // of the bytes into an empty vector.
  const size_t at = out.size();
  out.resize(at + sizeof value);
  std::memcpy(out.data() + at, &value, sizeof value);
}

class Cursor {
 public:
  Cursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  template <typename T>
  bool Take(T& value) {
    if (data_ == nullptr || size_ - at_ < sizeof value) return false;
    std::memcpy(&value, data_ + at_, sizeof value);
    at_ += sizeof value;
    return true;
  }
  bool TakeBytes(std::vector<uint8_t>& out, uint64_t count) {
    if (data_ == nullptr || count > size_ - at_) return false;
    out.assign(data_ + at_, data_ + at_ + count);
    at_ += size_t(count);
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};
}  // namespace mpr_detail

inline std::vector<uint8_t> WriteMprProjectionRecord(const MprProjectionRecord& r) {
  std::vector<uint8_t> out;
  mpr_detail::Put(out, r.SliceThickness);
  mpr_detail::Put(out, r.PixelSize2);
  mpr_detail::Put(out, r.PixelSize3);
  for (int p = 0; p < 3; ++p) {
    const MprPreview& v = r.Previews[p];
    mpr_detail::Put(out, v.Kind);
    mpr_detail::Put(out, v.Width);
    mpr_detail::Put(out, v.Height);
    out.insert(out.end(), v.Rgb.begin(), v.Rgb.end());
    if (p > 0) {
      for (double d : v.Line) mpr_detail::Put(out, d);
      mpr_detail::Put(out, v.FirstExtent);
      mpr_detail::Put(out, v.SecondExtent);
    }
  }
  return out;
}

// Reads a projection record of `size` bytes. False with the reason when a field lies past the
// end, or a picture's size is negative or larger than the bytes left.
inline bool ReadMprProjectionRecord(const void* data, size_t size, MprProjectionRecord& r, std::string& error) {
  mpr_detail::Cursor in(static_cast<const uint8_t*>(data), size);
  r = MprProjectionRecord{};
  if (!in.Take(r.SliceThickness) || !in.Take(r.PixelSize2) || !in.Take(r.PixelSize3)) {
    error = "the projection record ends before its pixel sizes";
    return false;
  }
  for (int p = 0; p < 3; ++p) {
    MprPreview& v = r.Previews[p];
    const std::string which = "projection " + std::to_string(p + 1);
    if (!in.Take(v.Kind) || !in.Take(v.Width) || !in.Take(v.Height)) {
      error = "the projection record ends before the size of " + which;
      return false;
    }
    if (v.Width < 0 || v.Height < 0) {
      error = "the size of " + which + " is negative";
      return false;
    }
    if (!in.TakeBytes(v.Rgb, uint64_t(v.Width) * uint64_t(v.Height) * 3u)) {
      error = "the picture of " + which + " is larger than the record";
      return false;
    }
    if (p > 0) {
      bool ok = true;
      for (double& d : v.Line) ok = ok && in.Take(d);
      if (!ok || !in.Take(v.FirstExtent) || !in.Take(v.SecondExtent)) {
        error = "the projection record ends before the line of " + which;
        return false;
      }
    }
  }
  return true;
}

}  // namespace ORN_image::engine_msg
