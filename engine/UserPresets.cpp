#include "engine/UserPresets.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/TextDrawing.h"
#include "platform/com/Library.h"
#include "platform/files/SafeFileWrite.h"
#include "platform/process/Process.h"

namespace ORN_engine {
namespace {

// Tabs and line ends would break the line format: they become blanks.
std::string Clean(std::string s) {
  for (char& c : s)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return s;
}

}  // namespace

std::string UserPresetList::DefaultPath() {
  std::string path;
  if (platform::GetEnvironmentVariable("PIXTRANE_USER_PRESETS", path) && !path.empty()) return path;
  return platform::ProgramFolder() + "PixtraneUserPresets.txt";
}

void UserPresetList::Load() {
  presets_.clear();
  std::ifstream in(path_);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string f; std::getline(split, f, '\t');) fields.push_back(f);
    if (fields.size() < 4) continue;
    UserPreset p;
    p.Modality = fields[0];
    try {
      p.Centre = std::stod(fields[1]);
      p.Width = std::stod(fields[2]);
      p.Code = std::stoi(fields[3]);
    } catch (const std::exception&) {
      continue;
    }
    if (!(p.Width >= 1) || p.Code < 0 || p.Code > 9) continue;
    p.Name = fields.size() > 4 ? fields[4] : std::string();
    presets_.push_back(p);
  }
}

bool UserPresetList::Add(UserPreset preset) {
  preset.Modality = Clean(preset.Modality);
  preset.Name = Clean(preset.Name);
  Load();  // another engine may have added one meanwhile
  presets_.push_back(preset);
  std::ostringstream out;
  for (const UserPreset& p : presets_) {
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "%.17g\t%.17g\t%d", p.Centre, p.Width, p.Code);
    out << p.Modality << '\t' << numbers << '\t' << p.Name << '\n';
  }
  if (!platform::WriteFileSafely(path_, out.str())) {
    presets_.pop_back();
    return false;
  }
  return true;
}

std::vector<UserPreset> UserPresetList::ForModality(const std::string& modality) const {
  std::vector<UserPreset> out;
  for (const UserPreset& p : presets_)
    if (p.Modality == modality) out.push_back(p);
  return out;
}

std::u16string UserPresetListText(const std::vector<UserPreset>& presets) {
  std::u16string text;
  for (const UserPreset& p : presets) {
    text.push_back(char16_t(u'0' + p.Code));
    text += Utf16FromUtf8(p.Name);
    text.push_back(u'\n');
  }
  return text;
}

}  // namespace ORN_engine
