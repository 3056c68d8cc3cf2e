// The [KEY IMAGES] settings of "<program name>.ini": whether key images are on (Allow above 0)
// and the root folder of their temporary files (TempDIR). A value object made afresh by every
// user, so that a change of the file counts at the next use.
#pragma once

#include <string>

namespace orn_ini {

class TanKeyImagesIni {
 public:
  // The program's own ini file: its executable's path with the last three characters "ini".
  TanKeyImagesIni();
  explicit TanKeyImagesIni(const std::string& iniPath);

  // A root is set and its folder exists or was made (one level only).
  bool IsValid() const;
  // The root with its trailing separator when valid, else null.
  const char* GetTempDir() const;

 private:
  std::string FTempDir;
};

}  // namespace orn_ini
