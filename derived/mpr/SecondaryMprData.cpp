#include "derived/mpr/SecondaryMprData.h"

#include <istream>

#include "platform/files/FileReadBuffer.h"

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
  // Only a regular file opens (a pipe is refused at once, never waited for); the reading
  // checks each count against the file's size.
  platform::FileReadBuffer buffer(path, 1 << 16);
  if (!buffer.IsOpen()) return false;
  std::istream in(&buffer);
  return data.Read(in);
}

}  // namespace ORN_vistrel
