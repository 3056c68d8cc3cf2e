// The [WEB SETTINGS] Lossy setting of the program's ini file (the executable's path with
// "ini" in place of its last three characters): whether a session shows lossy copies.
#pragma once

#include <string>

namespace orn_ini {

class TanWebSettingsIni {
 public:
  TanWebSettingsIni();
  // Tests name another ini file.
  explicit TanWebSettingsIni(std::string iniPath) : FIniPath(std::move(iniPath)) {}

  // The ini file exists and Lossy (default -1) is 0 or more.
  bool HasLossy() const;
  // HasLossy and Lossy (default 0) is not 0.
  bool GetLossy() const;
  // Writes Lossy as 0 or 1 when the ini file exists; nothing otherwise.
  void SetLossy(bool lossy) const;
  const std::string& IniPath() const { return FIniPath; }

 private:
  std::string FIniPath;
};

}  // namespace orn_ini
