// A stack seen as a volume: the check that its images can be stacked (one size, spacing and
// orientation, positions along the normal at an even spacing) and the volume of modality
// values built from them, with trilinear sampling in patient coordinates.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/StackImage.h"

namespace ORN_engine::mpr {

struct Vec3 {
  double X = 0, Y = 0, Z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }
inline Vec3 operator*(double s, Vec3 a) { return {s * a.X, s * a.Y, s * a.Z}; }
inline double Dot(Vec3 a, Vec3 b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
inline Vec3 Cross(Vec3 a, Vec3 b) { return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X}; }
Vec3 Normalised(Vec3 a);

// Where the voxels lie: voxel (i, j, k) is column i of row j of slice k, its centre at
// Origin + i ColumnSpacing Row + j RowSpacing Column + k SliceSpacing Normal.
struct VolumeGeometry {
  int Columns = 0, Rows = 0, Slices = 0;
  Vec3 Origin, Row, Column, Normal;
  double ColumnSpacing = 1, RowSpacing = 1, SliceSpacing = 1;
  std::vector<int> Order;  // stack indexes of the slices, by position along the normal
};

// The geometry of a stack's images when they form a volume; otherwise false with the reason.
bool CheckVolume(const std::vector<ImageHeader>& headers, VolumeGeometry& geometry, std::string& reason);

class Volume {
 public:
  // Decodes every slice (through `decode`, by stack index) into modality values; null with
  // the reason when a slice cannot be read.
  using Decoder = std::function<std::shared_ptr<DecodedImage>(int stackIndex, std::string& error)>;
  static std::unique_ptr<Volume> Build(const VolumeGeometry& geometry, const std::vector<ImageHeader>& headers,
                                       const Decoder& decode, std::string& reason);

  const VolumeGeometry& Geometry() const { return geometry_; }
  double Minimum() const { return minimum_; }
  double Maximum() const { return maximum_; }
  size_t Bytes() const { return values_.size() * sizeof(float); }

  // The continuous voxel index of a patient point.
  void IndexOf(Vec3 p, double& i, double& j, double& k) const;
  // The trilinear value at a continuous voxel index; false outside the voxel centres' box.
  bool Sample(double i, double j, double k, float& value) const {
    // The box of the voxel centres, with a hair of slack for rounding at its faces.
    if (!(i >= -kEdge && j >= -kEdge && k >= -kEdge && i <= maxI_ && j <= maxJ_ && k <= maxK_)) return false;
    const int i0 = std::clamp(int(i), 0, std::max(0, geometry_.Columns - 2));
    const int j0 = std::clamp(int(j), 0, std::max(0, geometry_.Rows - 2));
    const int k0 = std::clamp(int(k), 0, std::max(0, geometry_.Slices - 2));
    const float fi = float(i - i0), fj = float(j - j0), fk = float(k - k0);
    const size_t sx = 1, sy = size_t(geometry_.Columns), sz = sy * size_t(geometry_.Rows);
    const float* p = values_.data() + size_t(k0) * sz + size_t(j0) * sy + size_t(i0);
    const size_t dx = geometry_.Columns > 1 ? sx : 0, dy = geometry_.Rows > 1 ? sy : 0, dz = geometry_.Slices > 1 ? sz : 0;
    const float a = p[0] + fi * (p[dx] - p[0]);
    const float b = p[dy] + fi * (p[dy + dx] - p[dy]);
    const float c = p[dz] + fi * (p[dz + dx] - p[dz]);
    const float d = p[dz + dy] + fi * (p[dz + dy + dx] - p[dz + dy]);
    const float e = a + fj * (b - a), f = c + fj * (d - c);
    value = e + fk * (f - e);
    return true;
  }

 private:
  static constexpr double kEdge = 1e-6;
  VolumeGeometry geometry_;
  std::vector<float> values_;
  double minimum_ = 0, maximum_ = 0;
  double maxI_ = 0, maxJ_ = 0, maxK_ = 0;
};

}  // namespace ORN_engine::mpr
