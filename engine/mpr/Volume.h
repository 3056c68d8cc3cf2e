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
#include "engine/mpr/Lerp.h"
#include "platform/memory/LargeBuffer.h"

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
  size_t Bytes() const { return count_ * sizeof(float); }

  // The continuous voxel index of a patient point.
  void IndexOf(Vec3 p, double& i, double& j, double& k) const;
  // The trilinear value at a continuous voxel index; false outside the voxel centres' box.
  bool Sample(double i, double j, double k, float& value) const {
    // The box of the voxel centres, with a hair of slack for rounding at its faces.
    if (!(i >= -kEdge && j >= -kEdge && k >= -kEdge && i <= maxI_ && j <= maxJ_ && k <= maxK_)) return false;
    value = Interpolate(std::clamp(int(i), 0, std::max(0, geometry_.Columns - 2)),
                        std::clamp(int(j), 0, std::max(0, geometry_.Rows - 2)),
                        std::clamp(int(k), 0, std::max(0, geometry_.Slices - 2)), i, j, k);
    return true;
  }
  // Whether a continuous index along one voxel axis (0 along the rows, 1 down the columns, 2
  // along the slices) lies within the box Sample takes.
  bool Within(int axis, double index) const {
    return index >= -kEdge && index <= (axis == 0 ? maxI_ : axis == 1 ? maxJ_ : maxK_);
  }
  // The voxels: (i, j, k) at i + Columns (j + Rows k).
  const float* Voxels() const { return values_.get(); }
  // Whether a point lies at least `margin` inside the box where its eight voxels need no
  // clamping; there SampleInterior gives what Sample gives, without the checks.
  bool Interior(double i, double j, double k, double margin) const {
    return i >= margin && j >= margin && k >= margin && i <= interiorI_ - margin && j <= interiorJ_ - margin &&
           k <= interiorK_ - margin;
  }
  float SampleInterior(double i, double j, double k) const { return Interpolate(int(i), int(j), int(k), i, j, k); }
  // The range of a continuous index along one voxel axis that Within takes, and the narrower
  // one Interior takes with `margin`: low <= index <= high.
  void WithinRange(int axis, double& low, double& high) const {
    low = -kEdge;
    high = axis == 0 ? maxI_ : axis == 1 ? maxJ_ : maxK_;
  }
  void InteriorRange(int axis, double margin, double& low, double& high) const {
    low = margin;
    high = (axis == 0 ? interiorI_ : axis == 1 ? interiorJ_ : interiorK_) - margin;
  }

 private:
  // Across a row: voxel p and the one `dx` after it.
  static float AlongRow(const float* p, size_t dx, float fi) { return Lerp(p[0], p[dx], fi); }
  // Within a slice: the four voxels from p.
  static float InSlice(const float* p, size_t dx, size_t dy, float fi, float fj) {
    return Lerp(AlongRow(p, dx, fi), AlongRow(p + dy, dx, fi), fj);
  }
  float Interpolate(int i0, int j0, int k0, double i, double j, double k) const {
    const float fi = float(i - i0), fj = float(j - j0), fk = float(k - k0);
    const size_t sx = 1, sy = size_t(geometry_.Columns), sz = sy * size_t(geometry_.Rows);
    const float* p = values_.get() + size_t(k0) * sz + size_t(j0) * sy + size_t(i0);
    const size_t dx = geometry_.Columns > 1 ? sx : 0, dy = geometry_.Rows > 1 ? sy : 0, dz = geometry_.Slices > 1 ? sz : 0;
    return Lerp(InSlice(p, dx, dy, fi, fj), InSlice(p + dz, dx, dy, fi, fj), fk);
  }

  static constexpr double kEdge = 1e-6;
  VolumeGeometry geometry_;
  platform::LargeBuffer<float> values_;  // read across in long strides: in huge pages
  size_t count_ = 0;
  double minimum_ = 0, maximum_ = 0;
  double maxI_ = 0, maxJ_ = 0, maxK_ = 0;
  // Below these the truncated index leaves room for the next voxel (one less than the size; a
  // side of one voxel has no interior).
  double interiorI_ = -1, interiorJ_ = -1, interiorK_ = -1;
};

}  // namespace ORN_engine::mpr
