// The directions of an MPR slice's rows and columns: two points, the row vector first. The
// concrete class owns both.
#pragma once

#include "derived/mpr/IStreamed.h"
#include "derived/mpr/TanPoint3d.h"

namespace ORN_vistrel {

class IImageOrientation : public IStreamed {
 public:
  IPoint3d* FRowVector = nullptr;
  IPoint3d* FColumnVector = nullptr;

 protected:
  ~IImageOrientation() = default;
};

class TanImageOrientation final : public IImageOrientation {
 public:
  TanImageOrientation();
  TanImageOrientation(const TanImageOrientation&) = delete;
  TanImageOrientation& operator=(const TanImageOrientation&) = delete;
  bool Read(std::istream& in) override;
  bool Write(std::ostream& out) const override;

 private:
  TanPoint3d FRow, FColumn;
};

}  // namespace ORN_vistrel
