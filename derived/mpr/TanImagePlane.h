// The plane geometry of an MPR slice: the position of its first pixel, its orientation, its pixel
// spacing, then slice thickness and location. The concrete class owns its three sub-parts.
#pragma once

#include "derived/mpr/IStreamed.h"
#include "derived/mpr/TanImageOrientation.h"
#include "derived/mpr/TanPixelSpacing.h"
#include "derived/mpr/TanPoint3d.h"

namespace ORN_vistrel {

class IImagePlane : public IStreamed {
 public:
  virtual double GetSliceThickness() const = 0;
  virtual void SetSliceThickness(double v) = 0;
  virtual double GetSliceLocation() const = 0;
  virtual void SetSliceLocation(double v) = 0;
  IPoint3d* FPosition = nullptr;
  IImageOrientation* FOrientation = nullptr;
  IPixelSpacing* FPixelSpacing = nullptr;

 protected:
  ~IImagePlane() = default;
};

class TanImagePlane final : public IImagePlane {
 public:
  TanImagePlane();
  TanImagePlane(const TanImagePlane&) = delete;
  TanImagePlane& operator=(const TanImagePlane&) = delete;
  double GetSliceThickness() const override { return FThickness; }
  void SetSliceThickness(double v) override { FThickness = v; }
  double GetSliceLocation() const override { return FLocation; }
  void SetSliceLocation(double v) override { FLocation = v; }
  bool Read(std::istream& in) override;
  bool Write(std::ostream& out) const override;

 private:
  TanPoint3d FPositionPart;
  TanImageOrientation FOrientationPart;
  TanPixelSpacing FSpacingPart;
  double FThickness = 0, FLocation = 0;
};

}  // namespace ORN_vistrel
