/*
 * Builds a preset list by walking an ini file's sections and keeping those whose Modalities text
 * contains the trimmed modality. Rebuilding empties the list first; loading alone appends, so
 * loading twice lists the same presets twice.
 */
#include "viewer/frame/VoiPresets.h"

#include <cstring>

#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TIniFile.h"
#include "platform/vcl/TStringList.h"

bool ModalityListed(const std::string& modalities, const std::string& modality) {
  const std::string wanted = Trim(modality);
  // The search is by exact substring. The empty check is needed because an empty text is found at
  // position 0 of any text, which would make every modality list match.
  return !wanted.empty() && modalities.find(wanted) != std::string::npos;
}

void LoadVoiPresets(VoiPresetList& presets, const std::string& modality, const std::string& iniPath) {
  const std::string wanted = Trim(modality);
  if (wanted.empty()) return;
  TMemIniFile ini(iniPath);
  TStringList sections;
  ini.ReadSections(sections);
  for (int i = 0; i < sections.Count(); ++i) {
    const std::string section = sections.Strings[i];
    if (!ModalityListed(ini.ReadString(section, "Modalities", ""), wanted)) continue;
    if (!ini.ValueExists(section, "WindowCenter") || !ini.ValueExists(section, "WindowWidth")) continue;
    presets.push_back(VOI_FORM_PRESETS{Trim(section), ini.ReadInteger(section, "WindowCenter", 0),
                                       ini.ReadInteger(section, "WindowWidth", 0), 0});
  }
}

void RebuildVoiPresets(VoiPresetList& presets, const std::string& modality, const std::string& iniPath) {
  presets.clear();
  presets.push_back(VOI_FORM_PRESETS{kFullRangePresetName, 0, 0, 0});
  LoadVoiPresets(presets, modality, iniPath);
}

