// A point or direction in patient space (x, y, z in mm): three doubles.
#pragma once

#include "derived/mpr/IStreamed.h"

namespace ORN_vistrel {

// Slice parts expose their points through this interface, while the concrete objects live inside
// the part that owns them.
class IPoint3d : public IStreamed {
 public:
  virtual double GetX() const = 0;
  virtual void SetX(double v) = 0;
  virtual double GetY() const = 0;
  virtual void SetY(double v) = 0;
  virtual double GetZ() const = 0;
  virtual void SetZ(double v) = 0;

 protected:
  // Protected, so code holding only an IPoint3d pointer cannot delete the point.
  ~IPoint3d() = default;
};

class TanPoint3d final : public IPoint3d {
 public:
  double GetX() const override { return FX; }
  void SetX(double v) override { FX = v; }
  double GetY() const override { return FY; }
  void SetY(double v) override { FY = v; }
  double GetZ() const override { return FZ; }
  void SetZ(double v) override { FZ = v; }
  bool Read(std::istream& in) override;
  bool Write(std::ostream& out) const override;

 private:
  // A new point is the origin until set or read; as a direction that has no length.
  double FX = 0, FY = 0, FZ = 0;
};

}  // namespace ORN_vistrel
