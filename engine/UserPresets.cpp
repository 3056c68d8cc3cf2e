#include "engine/UserPresets.h"

#include <cmath>
#include <sstream>

#include "engine/TextDrawing.h"
#include "platform/com/Library.h"
#include "platform/files/ReadWholeFile.h"
#include "platform/process/Process.h"
#include "platform/text/CForm.h"

namespace ORN_engine {
std::string UserPresetList::DefaultPath() {
  std::string path;
  if (platform::GetEnvironmentVariable("PIXTRANE_USER_PRESETS", path) && !path.empty()) return path;
  return platform::ProgramFolder() + "PixtraneUserPresets.txt";
}

void UserPresetList::Load() {
  presets_.clear();
  // A list of presets is a few kilobytes: a larger file, a link or anything but a plain file
  // gives no presets, as a missing one does.
  constexpr uint64_t kMaxFileBytes = 4u << 20;
  std::string bytes;
  if (!platform::ReadWholeFile(path_, kMaxFileBytes, bytes)) return;
  std::istringstream in(bytes);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string f; std::getline(split, f, '\t');) fields.push_back(f);
    if (fields.size() < 4) continue;
    UserPreset p;
    p.Modality = fields[0];
    // The number at the start of a field, in the C form whatever the desktop's locale.
    const auto number = [](const std::string& field, double& value) {
      char* end = nullptr;
      value = platform::ReadC(field.c_str(), &end);
      return end != field.c_str() && std::isfinite(value);
    };
    if (!number(fields[1], p.Centre) || !number(fields[2], p.Width)) continue;
    try {
      p.Code = std::stoi(fields[3]);
    } catch (const std::exception&) {
      continue;
    }
    if (!(p.Width >= 1) || p.Code < 0 || p.Code > 9) continue;
    p.Name = fields.size() > 4 ? fields[4] : std::string();
    presets_.push_back(p);
  }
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
