// The window of an MPR slice: width, then centre.
#pragma once

#include "derived/mpr/IStreamed.h"

namespace ORN_vistrel {

class IWindowLevel : public IStreamed {
 public:
  virtual double GetWidth() const = 0;
  virtual void SetWidth(double v) = 0;
  virtual double GetCenter() const = 0;
  virtual void SetCenter(double v) = 0;

 protected:
  // Protected, so a window cannot be deleted through this interface, only by whoever holds the
  // concrete object.
  ~IWindowLevel() = default;
};

class TanWindowLevel final : public IWindowLevel {
 public:
  double GetWidth() const override { return FWidth; }
  void SetWidth(double v) override { FWidth = v; }
  double GetCenter() const override { return FCenter; }
  void SetCenter(double v) override { FCenter = v; }
  bool Read(std::istream& in) override;
  bool Write(std::ostream& out) const override;

 private:
  // A new window has width 0, and the setters take any double, so code that divides by the width
  // must check it first.
  double FWidth = 0, FCenter = 0;
};

}  // namespace ORN_vistrel
