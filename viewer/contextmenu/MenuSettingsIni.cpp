/*
 * Reads the print and composer settings from the program's ini file. Each constructor reads its
 * section once and normalises the values, while IsValid looks at the disk anew on every call. The
 * checks build on that normalising: a folder value ends with a separator, which TempFolderUsable
 * cuts off again. When the ini file is missing, the members keep their empty defaults and the
 * reader is not valid.
 */
#include "viewer/contextmenu/MenuSettingsIni.h"

#include "platform/com/Library.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/FileOperations.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TIniFile.h"

namespace orn_ini {

namespace {

bool Exists(const System::AnsiString& path, bool folder) {
  const uint32_t attributes = platform::GetFileAttributes(path);
  if (attributes == platform::kInvalidFileAttributes) return false;
  // The kind must match as well: a folder standing where a file is expected counts as absent.
  return ((attributes & platform::attr::Directory) != 0) == folder;
}

TShortCut ReadShortCut(TIniFile& ini, const char* section, const char* key) {
  const System::AnsiString text = Trim(ini.ReadString(section, key, ""));
  return text.empty() ? 0 : TextToShortCut(text);
}

}  // namespace

System::AnsiString ProgramIniPath() {
  const System::AnsiString exe = platform::ModuleFileName();
  // Cuts the last four characters whatever they are, so "/opt/viewer.exe" gives "/opt/viewer.ini".
  // A shorter path gives just ".ini".
  return (exe.size() >= 4 ? exe.substr(0, exe.size() - 4) : System::AnsiString()) + ".ini";
}

bool TempFolderUsable(const System::AnsiString& folder) {
  if (folder.empty()) return false;
  const System::AnsiString path = folder.substr(0, folder.size() - 1);  // without its separator
  // A value of "/" alone ends up empty here and is refused.
  if (path.empty()) return false;
  return Exists(path, true) || platform::CreateDirectory(path);
}

System::AnsiString ReadFolderSetting(const System::AnsiString& value) {
  System::AnsiString folder = Trim(value);
  if (folder.empty()) return folder;
  if (folder.back() != '/') folder += '/';
  if (folder[0] == '.') {
    System::AnsiString absolute;
    // If the path cannot be resolved, or has 1024 characters or more, the relative value stays.
    if (platform::FullPath(folder, &absolute) && absolute.size() < 1024) folder = absolute;
  }
  return folder;
}

System::AnsiString ReadProgramSetting(const System::AnsiString& value) {
  System::AnsiString program = ReadFolderSetting(value);
  // The separator removed is the one ReadFolderSetting ensured, so "/opt/print" and "/opt/print/"
  // both give "/opt/print".
  if (!program.empty()) program.pop_back();
  return program;
}

TanDicomPrintIni::TanDicomPrintIni(const System::AnsiString& iniPath) {
  if (!Exists(iniPath, false)) return;
  TIniFile ini(iniPath);
  temp_ = ReadFolderSetting(ini.ReadString("DICOM PRINT", "TempDIR", ""));
  manager_ = ReadProgramSetting(ini.ReadString("DICOM PRINT", "PrintManager", ""));
  log_ = Trim(ini.ReadString("DICOM PRINT", "LogFile", ""));
  printScreen_ = ReadShortCut(ini, "DICOM PRINT", "PrintScreenShortCut");
}

bool TanDicomPrintIni::IsValid() const {
  // The folder is checked first, so asking for validity can create it even when the program then
  // turns out to be missing.
  return TempFolderUsable(temp_) && !manager_.empty() && Exists(manager_, false);
}

TanComposerIni::TanComposerIni(const System::AnsiString& iniPath) {
  if (!Exists(iniPath, false)) return;
  TIniFile ini(iniPath);
  temp_ = ReadFolderSetting(ini.ReadString("COMPOSER", "TempDIR", ""));
  executive_ = ReadProgramSetting(ini.ReadString("COMPOSER", "Executive", ""));
  log_ = Trim(ini.ReadString("COMPOSER", "LogFile", ""));
  showComposer_ = ReadShortCut(ini, "COMPOSER", "ShowComposerShortCut");
  addImage_ = ReadShortCut(ini, "COMPOSER", "AddImageShortCut");
  addPage_ = ReadShortCut(ini, "COMPOSER", "AddPageShortCut");
  addStack_ = ReadShortCut(ini, "COMPOSER", "AddStackShortCut");
  addRange_ = ReadShortCut(ini, "COMPOSER", "AddRangeShortCut");
  markFirst_ = ReadShortCut(ini, "COMPOSER", "MarkFirstImageOfRangeShortCut");
}

bool TanComposerIni::IsValid() const {
  return TempFolderUsable(temp_) && !executive_.empty() && Exists(executive_, false);
}

}  // namespace orn_ini
