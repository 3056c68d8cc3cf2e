/*
 * Keeps one integer of an ini file, opening the file anew for each access so that outside edits
 * are seen; a missing file means no setting and is not created.
 */
#include "fileset/proxy/TanWebSettingsIni.h"

#include "platform/com/Library.h"
#include "platform/files/FileAttributes.h"
#include "platform/vcl/TIniFile.h"

namespace orn_ini {

namespace {
bool FileExists(const std::string& path) {
  const uint32_t attributes = platform::GetFileAttributes(path);
  return !path.empty() && attributes != platform::kInvalidFileAttributes &&
         (attributes & platform::attr::Directory) == 0;
}
}  // namespace

TanWebSettingsIni::TanWebSettingsIni() {
  const std::string program = platform::ModuleFileName();
  // "view.exe" becomes "view.ini"; a path under three characters leaves FIniPath empty, which
  // FileExists rejects.
  if (program.size() >= 3) FIniPath = program.substr(0, program.size() - 3) + "ini";
}

bool TanWebSettingsIni::HasLossy() const {
  if (!FileExists(FIniPath)) return false;
  TIniFile ini(FIniPath);
  return ini.ReadInteger("WEB SETTINGS", "Lossy", -1) >= 0;
}

bool TanWebSettingsIni::GetLossy() const {
  // Needed for negative values: a stored -1 is not 0, yet must not read as lossy.
  if (!HasLossy()) return false;
  TIniFile ini(FIniPath);
  return ini.ReadInteger("WEB SETTINGS", "Lossy", 0) != 0;
}

void TanWebSettingsIni::SetLossy(bool lossy) const {
  if (!FileExists(FIniPath)) return;
  TIniFile ini(FIniPath);
  ini.WriteInteger("WEB SETTINGS", "Lossy", lossy ? 1 : 0);
}

}  // namespace orn_ini
