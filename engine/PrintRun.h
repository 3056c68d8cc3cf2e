// A print set the engine renders for the program: which images, into which folder, and the
// files it leaves there. Each picture is written under a hidden temporary name and renamed to
// its 0-based position in eight upper-case hex digits only when complete; the run ends with
// exactly one marker file, "success", "cancel" or "error".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/PrintRecords.h"

namespace ORN_engine {

struct PrintRun {
  bool Active = false;
  bool Composer = false;  // pictures carry the image state and the overlay texts first
  bool CurrentView = false;
  bool Reconstruction = false;  // the current view is the reconstructed plane
  std::string Folder;
  std::vector<int> Images;  // stack indexes, in the order of the files
  size_t Next = 0;
};

// The positions a range request names: first, first + skip + 1, ... up to last, all below
// `count`. Empty when the range is not valid (first 0 is a valid start; -1 means "not a range").
std::vector<int> RangePositions(int32_t first, int32_t last, int32_t skip, int count);

// The overlay texts as the program reads them: one layout (four corners and its name), the
// orientation labels top, left, right, bottom, and the SVG document.
struct ScreenInfoLayout {
  std::vector<std::string> Corners[4];
  std::string Name;
};
std::vector<uint8_t> ScreenInfoBlock(const std::vector<ScreenInfoLayout>& layouts, const std::string (&labels)[4],
                                     const std::string& svg);

// Writes the bytes as folder/name, appearing under that name only when complete.
bool WriteComplete(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes);

// The file name of a picture: its position as eight upper-case hex digits.
std::string PictureName(size_t position);

}  // namespace ORN_engine
