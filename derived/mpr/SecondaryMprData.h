// One secondary MPR data file in memory: the slice the rendering engine computed, with its pixel
// description, plane geometry, source stack positions, window and pixels, each part read and
// written in the file's order (little endian, no header). Every part is an interface with a
// concrete class that owns its sub-parts (one pair per file, included here); interfaces are
// never deleted through.
#pragma once

#include <string>

#include "derived/mpr/IStreamed.h"
#include "derived/mpr/TanImagePlane.h"
#include "derived/mpr/TanPixelData.h"
#include "derived/mpr/TanPixelMacro.h"
#include "derived/mpr/TanSourceImageIndxes.h"
#include "derived/mpr/TanWindowLevel.h"

namespace ORN_vistrel {

class ISecondaryMprData : public IStreamed {
 public:
  IPixelMacro* FPixelMacro = nullptr;
  IImagePlane* FImagePlane = nullptr;
  ISourceImageIndxes* FSourceImageIndxes = nullptr;
  IWindowLevel* FWindowLevel = nullptr;
  IPixelData* FPixelData = nullptr;

 protected:
  ~ISecondaryMprData() = default;
};

class TanSecondaryMprData final : public ISecondaryMprData {
 public:
  TanSecondaryMprData();
  TanSecondaryMprData(const TanSecondaryMprData&) = delete;
  TanSecondaryMprData& operator=(const TanSecondaryMprData&) = delete;
  bool Read(std::istream& in) override;
  bool Write(std::ostream& out) const override;

 private:
  TanPixelMacro FMacro;
  TanImagePlane FPlane;
  TanSourceImageIndxes FIndexes;
  TanWindowLevel FWindow;
  TanPixelData FPixels;
};

// Opens the file as binary and reads the root object; false when it cannot be opened (missing,
// a pipe, a device, a folder) or read.
bool ReadMprDataFile(ISecondaryMprData& data, const std::string& path);

}  // namespace ORN_vistrel
