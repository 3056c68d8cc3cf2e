/*
 * Fills two settings objects from one INI file while they are constructed; nothing is read again
 * later. Each constructor first checks that the path names a plain file and otherwise returns with
 * its defaults, zero keys or -1 counts, which IsLoaded and IsValid report as unusable. Shortcut
 * texts pass through Parse, while the statistics are plain integers that GetFlags packs into bits.
 */
#include "gui/startup/ToolsIni.h"

#include "platform/com/Library.h"
#include "platform/files/FileAttributes.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TIniFile.h"

namespace orn_ini {

namespace {

bool FileExists(const System::AnsiString& path) {
  const uint32_t attributes = platform::GetFileAttributes(path);
  return attributes != platform::kInvalidFileAttributes && !(attributes & platform::attr::Directory);
}

}  // namespace

void TanIniShortCut::Parse(const System::AnsiString& text) {
  const System::AnsiString trimmed = Trim(text);
  if (trimmed.empty()) return;
  const TShortCut shortCut = TextToShortCut(trimmed);
  uint16_t k = 0;
  TShiftState shiftState = 0;
  ShortCutToKey(shortCut, k, shiftState);
  key = k;
  if (k == 0) return;
  ctrl = shiftState & ssCtrl;
  alt = shiftState & ssAlt;
  shift = shiftState & ssShift;
  value = shortCut;
}

System::AnsiString ProgramBaseIniPath() {
  const System::AnsiString exe = platform::ModuleFileName();
  // Cuts four characters by count without looking for a dot: "/opt/View.exe" gives
  // "/opt/ViewBase.ini", and a path shorter than four gives just "Base.ini".
  return (exe.size() >= 4 ? exe.substr(0, exe.size() - 4) : System::AnsiString()) + "Base.ini";
}

TanToolsrIni::TanToolsrIni(const System::AnsiString& baseIniPath) {
  if (!FileExists(baseIniPath)) return;
  const std::pair<const char*, TanIniShortCut*> tools[] = {
      {"ZoomShortCut", &zoom_}, {"VoiShortCut", &voi_}, {"PanShortCut", &pan_}, {"NavigationShortCut", &navigation_}};
  for (const auto& [key, record] : tools) {
    TIniFile ini(baseIniPath);
    record->Parse(Trim(ini.ReadString("MAIN TOOLS", key, "")));
    // A text that names no key leaves only this tool without a shortcut.
    if (record->IsEmpty()) record->Clear();
  }
}

bool TanToolsrIni::IsLoaded() const {
  return !zoom_.IsEmpty() && !voi_.IsEmpty() && !pan_.IsEmpty() && !navigation_.IsEmpty();
}

TanMeasurementStatisticsIni::TanMeasurementStatisticsIni(const System::AnsiString& baseIniPath) {
  if (!FileExists(baseIniPath)) return;
  TIniFile ini(baseIniPath);
  // An absent entry reads as 0, hidden but valid. Only a missing file or a negative number makes
  // IsValid false.
  min_ = ini.ReadInteger("MEASUREMENT STATISTICS", "Min", 0);
  max_ = ini.ReadInteger("MEASUREMENT STATISTICS", "Max", 0);
  mean_ = ini.ReadInteger("MEASUREMENT STATISTICS", "Mean", 0);
  stdDev_ = ini.ReadInteger("MEASUREMENT STATISTICS", "StdDev", 0);
}

int TanMeasurementStatisticsIni::GetFlags() const {
  if (!IsValid()) return 0;
  // With Min=1, Max=0, Mean=1 and StdDev=0 the result is 1 | 4 = 5.
  return (ShowMin() ? 1 : 0) | (ShowMax() ? 2 : 0) | (ShowMean() ? 4 : 0) | (ShowStdDev() ? 8 : 0);
}

}  // namespace orn_ini
