#include "derived/mpr/SecondaryMprData.h"

#include <fstream>

namespace ORN_vistrel {

TanSecondaryMprData::TanSecondaryMprData() {
  FPixelMacro = &FMacro;
  FImagePlane = &FPlane;
  FSourceImageIndxes = &FIndexes;
  FWindowLevel = &FWindow;
  FPixelData = &FPixels;
}

bool TanSecondaryMprData::Read(std::istream& in) {
  return FMacro.Read(in) && FPlane.Read(in) && FIndexes.Read(in) && FWindow.Read(in) && FPixels.Read(in);
}

bool TanSecondaryMprData::Write(std::ostream& out) const {
  return FMacro.Write(out) && FPlane.Write(out) && FIndexes.Write(out) && FWindow.Write(out) && FPixels.Write(out);
}

bool ReadMprDataFile(ISecondaryMprData& data, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  return data.Read(in);
}

}  // namespace ORN_vistrel
