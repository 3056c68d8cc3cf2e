/*
 * Loads the settings once, in the constructor, and afterwards only hands them out. A file that is
 * absent, or one whose Allow is 0 or less, leaves the fields at their empty defaults. Each getter
 * goes through IsValid, which tests the folder anew, so its answer can change during the object's
 * life.
 */
#include "viewer/contextmenu/TanSecondaryMPRSeriesIni.h"

#include "platform/files/FileAttributes.h"
#include "platform/files/FileOperations.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TIniFile.h"
#include "viewer/contextmenu/MenuSettingsIni.h"

namespace orn_ini {

namespace {

constexpr const char* kSection = "SECONDARY MPR SERIES";
constexpr size_t kFullPathBytes = 1024;

bool IsFile(const std::string& path) {
  const uint32_t attributes = platform::GetFileAttributes(path);
  return attributes != platform::kInvalidFileAttributes && (attributes & platform::attr::Directory) == 0;
}

}  // namespace

TanSecondaryMPRSeriesIni::TanSecondaryMPRSeriesIni() : TanSecondaryMPRSeriesIni(ProgramIniPath()) {}

TanSecondaryMPRSeriesIni::TanSecondaryMPRSeriesIni(const std::string& iniPath) {
  if (iniPath.empty() || !IsFile(iniPath)) return;
  TIniFile ini(iniPath);
  if (ini.ReadInteger(kSection, "Allow", 0) <= 0) return;
  FLogFile = Trim(ini.ReadString(kSection, "LogFile", ""));
  FTempDir = Trim(ini.ReadString(kSection, "TempDIR", ""));
  const std::string shortCut = Trim(ini.ReadString(kSection, "ShortCut", ""));
  FShortCut = shortCut.empty() ? 0 : TextToShortCut(shortCut);
  FRealName = Trim(ini.ReadString("USER", "RealName", ""));
  if (FTempDir.empty()) return;
  if (FTempDir.back() != '/') FTempDir += '/';
  // A folder that starts with a dot, such as ./tmp, is made absolute; if that fails or gives 1024
  // bytes or more, the relative path stays.
  if (FTempDir[0] == '.') {
    std::string absolute;
    if (platform::FullPath(FTempDir, &absolute) && absolute.size() < kFullPathBytes) FTempDir = absolute;
  }
}

bool TanSecondaryMPRSeriesIni::IsValid() const { return TempFolderUsable(FTempDir); }

// The pointer reaches into this object's own string, so the text must be copied if it has to
// outlive the object.
const char* TanSecondaryMPRSeriesIni::GetTempDir() const { return IsValid() ? FTempDir.c_str() : nullptr; }

const char* TanSecondaryMPRSeriesIni::GetLogFile() const {
  return IsValid() && !FLogFile.empty() ? FLogFile.c_str() : nullptr;
}

TShortCut TanSecondaryMPRSeriesIni::GetShortCut() const { return IsValid() ? FShortCut : 0; }

const char* TanSecondaryMPRSeriesIni::GetRealName() const { return IsValid() ? FRealName.c_str() : nullptr; }

}  // namespace orn_ini
