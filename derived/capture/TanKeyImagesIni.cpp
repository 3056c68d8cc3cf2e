/*
 * Loads the key-image settings once, in the constructor, and keeps nothing but the root folder. An
 * empty root stands for no ini file, a switch that is off or no folder named. IsValid looks at the
 * disk again at each call and may create the folder, and GetTempDir runs it first.
 */
#include "derived/capture/TanKeyImagesIni.h"

#include "platform/com/Library.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/FileOperations.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TIniFile.h"

namespace orn_ini {

namespace {

constexpr size_t kFullPathBytes = 1024;

bool Exists(const std::string& path, bool folder) {
  const uint32_t attributes = platform::GetFileAttributes(path);
  if (attributes == platform::kInvalidFileAttributes) return false;
  return ((attributes & platform::attr::Directory) != 0) == folder;
}

std::string ProgramIniPath() {
  const std::string program = platform::ModuleFileName();
  return program.size() >= 3 ? program.substr(0, program.size() - 3) + "ini" : std::string();
}

}  // namespace

TanKeyImagesIni::TanKeyImagesIni() : TanKeyImagesIni(ProgramIniPath()) {}

TanKeyImagesIni::TanKeyImagesIni(const std::string& iniPath) {
  if (iniPath.empty() || !Exists(iniPath, false)) return;
  TIniFile ini(iniPath);
  if (ini.ReadInteger("KEY IMAGES", "Allow", 0) <= 0) return;
  FTempDir = Trim(ini.ReadString("KEY IMAGES", "TempDIR", ""));
  if (FTempDir.empty()) return;
  if (FTempDir.back() != '/') FTempDir += '/';
  if (FTempDir[0] == '.') {
    std::string absolute;
    if (platform::FullPath(FTempDir, &absolute) && absolute.size() < kFullPathBytes) FTempDir = absolute;
  }
}

// The last character is cut before the test: "/tmp/keys/" is looked up as "/tmp/keys", while "/"
// leaves nothing and is looked up as itself.
bool TanKeyImagesIni::IsValid() const {
  if (FTempDir.empty()) return false;
  const std::string folder = FTempDir.substr(0, FTempDir.size() - 1);
  if (folder.empty()) return Exists("/", true);
  return Exists(folder, true) || platform::CreateDirectory(folder);
}

// The pointer leads into this object's own string and must not outlive it.
const char* TanKeyImagesIni::GetTempDir() const { return IsValid() ? FTempDir.c_str() : nullptr; }

}  // namespace orn_ini
