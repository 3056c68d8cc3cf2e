// The spacing of an MPR slice's pixels in mm: between rows, then between columns.
#pragma once

#include "derived/mpr/IStreamed.h"

namespace ORN_vistrel {

class IPixelSpacing : public IStreamed {
 public:
  virtual double GetRowSpacing() const = 0;
  virtual void SetRowSpacing(double v) = 0;
  virtual double GetColumnSpacing() const = 0;
  virtual void SetColumnSpacing(double v) = 0;

 protected:
  ~IPixelSpacing() = default;
};

class TanPixelSpacing final : public IPixelSpacing {
 public:
  double GetRowSpacing() const override { return FRow; }
  void SetRowSpacing(double v) override { FRow = v; }
  double GetColumnSpacing() const override { return FColumn; }
  void SetColumnSpacing(double v) override { FColumn = v; }
  bool Read(std::istream& in) override;
  bool Write(std::ostream& out) const override;

 private:
  double FRow = 0, FColumn = 0;
};

}  // namespace ORN_vistrel
