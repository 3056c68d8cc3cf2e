// The user's window/level presets: kept by the engine in a file of their own (one line each:
// modality, centre, width, function code and name, separated by tabs; UTF-8), offered by
// every engine that shows an image of that modality.
#pragma once

#include <string>
#include <vector>

namespace ORN_engine {

struct UserPreset {
  std::string Modality;
  double Centre = 0, Width = 1;
  int Code = 0;  // the window's function: 0 linear (the only one this engine applies)
  std::string Name;
};

class UserPresetList {
 public:
  // The file named by PIXTRANE_USER_PRESETS, else "PixtraneUserPresets.txt" beside the program.
  static std::string DefaultPath();

  explicit UserPresetList(std::string path) : path_(std::move(path)) {}
  // Reads the file again; a missing file is an empty list, malformed lines are skipped.
  void Load();
  // The presets of a modality, in the order they were added: their index is the menu's tag.
  std::vector<UserPreset> ForModality(const std::string& modality) const;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::vector<UserPreset> presets_;
};

// The list as the stack window's menu reads it: one line per preset, the function code's digit
// and the name, each ended by LF; UTF-16.
std::u16string UserPresetListText(const std::vector<UserPreset>& presets);

}  // namespace ORN_engine
