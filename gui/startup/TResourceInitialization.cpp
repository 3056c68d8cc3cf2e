/*
 * Turns the ini files beside the executable into the start-up record: screen placement, loaded
 * resource modules, text stores and small settings. Load does the reading and must come first.
 * LoadHints and LoadCursors then draw on what it stored, and the getters hand out copies of
 * settings or pointers that the record owns. Module handles tie the parts together: the stores are
 * filled from them, the cursor loaders keep them for later, and the destructor frees them after
 * the pending cursors are made. Where a module or key is absent, lookups fall back to the
 * executable or to the caller's default.
 */
#include "gui/startup/TResourceInitialization.h"

#include <algorithm>
#include <cwctype>

#include "gui/startup/ColorsAndFonts.h"
#include "gui/startup/LanguageSettings.h"
#include "platform/core/LastError.h"
#include "platform/com/Library.h"
#include "platform/files/FileAttributes.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TIniFile.h"

namespace app {

namespace {

std::wstring Wide(const System::AnsiString& text) { return platform::Utf8ToWide(text); }

// An existing directory does not count as a file, so a folder that happens to bear the ini's name
// is not opened as one.
bool FileExists(const System::AnsiString& path) {
  const uint32_t attributes = platform::GetFileAttributes(path);
  return attributes != platform::kInvalidFileAttributes && !(attributes & platform::attr::Directory);
}

// Zero width or height counts as empty, and so do reversed edges: Left 100 with Right 100 or Right
// 50 are both empty.
bool IsEmptyRect(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

// The folder of a path, without its separator; empty when it has none.
System::AnsiString FolderOf(const System::AnsiString& path) {
  // "/opt/app/viewer" gives "/opt/app"; callers add the separator back themselves.
  const size_t slash = path.rfind('/');
  return slash == System::AnsiString::npos ? System::AnsiString() : path.substr(0, slash);
}

// The name is looked up in the images module, the fallback in the executable. A row's position
// fixes its screen cursor number, so moving or inserting a row renumbers the tools' cursors. The
// two edge-enhancement rows share the pan cursors' fallbacks.
struct CursorRow {
  const wchar_t* name;
  const wchar_t* fallback;
};

// The screen cursor numbers 1 to 36 of the tools, with the executable's fallback names.
constexpr CursorRow kCursors[36] = {
    {L"CURSOR_MEASUREMENT_RECTANGLE", L"CURSOR_MEASUREMENT_RECTANGLE_DEF"},
    {L"CURSOR_MEASUREMENT_ELLIPSE", L"CURSOR_MEASUREMENT_ELLIPSE_DEF"},
    {L"CURSOR_MEASUREMENT_ANGLE_BETWEEN_LINES", L"CURSOR_MEASUREMENT_ANGLE_BETWEEN_LINES_DEF"},
    {L"CURSOR_MEASUREMENT_ANGLE", L"CURSOR_MEASUREMENT_ANGLE_DEF"},
    {L"CURSOR_MEASUREMENT_DISTANCE", L"CURSOR_MEASUREMENT_DISTANCE_DEF"},
    {L"CURSOR_MEASUREMENT_UP", L"CURSOR_MEASUREMENT_UP_DEF"},
    {L"CURSOR_MAGNIFIER_DOWN", L"CURSOR_MAGNIFIER_DOWN_DEF"},
    {L"CURSOR_MAGNIFIER_UP", L"CURSOR_MAGNIFIER_UP_DEF"},
    {L"CURSOR_NAVIGATOR_DOWN", L"CURSOR_NAVIGATOR_DOWN_DEF"},
    {L"CURSOR_NAVIGATOR_UP", L"CURSOR_NAVIGATOR_UP_DEF"},
    {L"CURSOR_PAN_DOWN", L"CURSOR_PAN_DOWN_DEF"},
    {L"CURSOR_PAN_UP", L"CURSOR_PAN_UP_DEF"},
    {L"CURSOR_VOI_DOWN", L"CURSOR_VOI_DOWN_DEF"},
    {L"CURSOR_VOI_UP", L"CURSOR_VOI_UP_DEF"},
    {L"CURSOR_ZOOM_DOWN", L"CURSOR_ZOOM_DOWN_DEF"},
    {L"CURSOR_ZOOM_UP", L"CURSOR_ZOOM_UP_DEF"},
    {L"CURSOR_MPR_UP", L"CURSOR_MPR_UP_DEF"},
    {L"CURSOR_MPR_POSITION_UP", L"CURSOR_MPR_POSITION_UP_DEF"},
    {L"CURSOR_MPR_POSITION_DOWN", L"CURSOR_MPR_POSITION_DOWN_DEF"},
    {L"CURSOR_MPR_THICKNESS_UP", L"CURSOR_MPR_THICKNESS_UP_DEF"},
    {L"CURSOR_MPR_THICKNESS_DOWN", L"CURSOR_MPR_THICKNESS_DOWN_DEF"},
    {L"CURSOR_MPR_ANIX_UP", L"CURSOR_MPR_ANIX_UP_DEF"},
    {L"CURSOR_MPR_ANIX_DOWN", L"CURSOR_MPR_ANIX_DOWN_DEF"},
    {L"CURSOR_MEASUREMENT_MOVE_UP", L"CURSOR_MEASUREMENT_MOVE_UP_DEF"},
    {L"CURSOR_MEASUREMENT_MOVE_DOWN", L"CURSOR_MEASUREMENT_MOVE_DOWN_DEF"},
    {L"CURSOR_BLENDING_UP", L"CURSOR_BLENDING_UP_DEF"},
    {L"CURSOR_BLENDING_DOWN", L"CURSOR_BLENDING_DOWN_DEF"},
    {L"CURSOR_MEASUREMENT_ARROW", L"CURSOR_MEASUREMENT_ARROW_DEF"},
    {L"CURSOR_MEASUREMENT_TEXT", L"CURSOR_MEASUREMENT_TEXT_DEF"},
    {L"CURSOR_MEASUREMENT_CALLOUT", L"CURSOR_MEASUREMENT_CALLOUT_DEF"},
    {L"CURSOR_MEASUREMENT_DENSITY", L"CURSOR_MEASUREMENT_DENSITY_DEF"},
    {L"CURSOR_MEASUREMENT_POLYGON", L"CURSOR_MEASUREMENT_POLYGON_DEF"},
    {L"CURSOR_TRIANGULATION_UP", L"CURSOR_TRIANGULATION_UP_DEF"},
    {L"CURSOR_TRIANGULATION_DOWN", L"CURSOR_TRIANGULATION_DOWN_DEF"},
    {L"CURSOR_EDGE_ENHANCEMENT_DOWN", L"CURSOR_PAN_DOWN_DEF"},
    {L"CURSOR_EDGE_ENHANCEMENT_UP", L"CURSOR_PAN_UP_DEF"},
};

}  // namespace

// Empty until LoadHints runs. It holds a copy, so the text outlives the record it came from.
std::wstring& HintPageText() {
  static std::wstring text;
  return text;
}

// The cache object is made here rather than in Load, so GetBaseIniCache gives a valid pointer even
// before Load, and the same one after it.
TResourceInitialization::TResourceInitialization()
    : baseIni_(std::make_unique<orn_ini::TsgBaseIni<System::AnsiString>>()) {}

TResourceInitialization::~TResourceInitialization() {
  // Cursors not yet shown come from the modules freed here.
  if (Screen) Screen->MakePendingCursors();
  const HMODULE self = platform::ExecutableModule();
  // The executable's own handle can stand in the map, even under two keys, when no module was
  // loaded. The record did not load it, so it must not free it.
  for (auto& [key, module] : modules_)
    if (module && module != self) platform::FreeResourceModule(module);
  // Both were built with a pointer to this record, so they go while its other members still exist;
  // left to member order, baseIni_, desktop_ and versions_ would be destroyed before them.
  fonts_.reset();
  colors_.reset();
}

// The order of the steps matters. Placement is worked out before the modules are loaded, because
// the language dialog may open in the middle of that loop and is centred on dialogRect_. Colours
// and fonts come last, when the record they are given is filled.
void TResourceInitialization::Load(int32_t codePage, const System::AnsiString& prefix) {
  const System::AnsiString exe = platform::ModuleFileName();
  // Cuts the four characters of an extension such as ".exe": "/opt/app/viewer.exe" leads to
  // "/opt/app/viewer.ini" and "/opt/app/viewerBase.ini".
  const System::AnsiString base = exe.size() >= 4 ? exe.substr(0, exe.size() - 4) : System::AnsiString();
  System::AnsiString iniName, baseIniName;
  if (prefix.empty()) {
    iniName = base + ".ini";
    baseIniName = base + "Base.ini";
  } else {
    const System::AnsiString folder = FolderOf(base) + "/";
    iniName = folder + prefix + ".ini";
    baseIniName = folder + prefix + "Base.ini";
  }
  baseIni_->Load(baseIniName);

  const HMODULE self = platform::ExecutableModule();
  if (codePage == -1) codePage = 0;  // the ANSI code page, resolved by the text stores

  desktopRect_ = TRect();
  desktop_.Refresh();
  iMONITORS& monitors = desktop_.GetMonitors();
  {
    // The primary monitor is the starting value for both rectangles, and it stays so when there is
    // no ini file.
    TRect primary;
    if (monitors.GetPrimary().GetMonitorRect(&primary)) desktopRect_ = primary;
  }
  dialogRect_ = desktopRect_;

  modules_.clear();
  guiDefaults_.clear();
  studyStatus_.clear();
  calibration_.clear();
  defaultCalibrationUnit_.clear();
  pages_.Clear();
  texts_.Clear();
  versions_.Clear();
  // The executable is recorded under its full path, the modules further down under their [GUI]
  // key.
  versions_.AddModule(Wide(exe), self);

  if (FileExists(iniName)) {
    TIniFile ini(iniName);
    // Placement on the monitors.
    TRect& r = desktopRect_;
    const int top = ini.ReadInteger("MULTIMONITOR", "Top", 0);
    const int left = ini.ReadInteger("MULTIMONITOR", "Left", 0);
    // Without a Monitor entry, the monitor is the one that holds the point (Left, Top).
    int k = monitors.IndexFromPoint(TPoint{left, top});
    monitorCount_ = 1;
    // The ini counts monitors from 1, so a missing entry or 0 becomes -1, which means that the
    // point decides.
    const int m = ini.ReadInteger("MULTIMONITOR", "Monitor", 0) - 1;
    if (m >= 0) {
      if (monitors.GetMonitor(m).GetMonitorRect(&r)) k = m;
      // With a monitor given, Top and Left are offsets from its corner: on a monitor starting at
      // 1920,0, Left 20 and Top 10 give 1940,10. Right and Bottom stay at the monitor's edges.
      r.Top += top;
      r.Left += left;
    } else if (k >= 0) {
      monitors.GetMonitor(k).GetMonitorRect(&r);
      // Here Top and Left are desktop coordinates already, so they replace the corner instead of
      // being added to it.
      r.Top = top;
      r.Left = left;
    }
    const int width = ini.ReadInteger("MULTIMONITOR", "Width", 0);
    const int height = ini.ReadInteger("MULTIMONITOR", "Height", 0);
    // Size is applied after the corner has been moved: Left 1940 with Width 800 gives Right 2740.
    if (width > 0) r.Right = r.Left + width;
    if (height > 0) r.Bottom = r.Top + height;
    // A fixed width rules out spanning, and monitorCount_ then stays 1.
    if (width <= 0) {
      const int n = monitors.GetCount();
      int count = ini.ReadInteger("MULTIMONITOR", "MonitorCount", n);
      // Not more monitors than there are from k onwards: with 3 monitors, k 1 and MonitorCount 5,
      // count becomes 2 and last is 2.
      if (n - k < count) count = n - k;
      if (count > 0) {
        monitorCount_ = count;
        const int last = k + count - 1;
        TRect edge;
        if (monitors.GetMonitor(last).GetMonitorRect(&edge)) r.Right = edge.Right;
        // Without a fixed height, the bottom edge moves down to the lowest one among the spanned
        // monitors; it is not moved up.
        if (height <= 0)
          for (int i = k; i <= last; ++i)
            if (monitors.GetMonitor(i).GetMonitorRect(&edge) && edge.Bottom > r.Bottom) r.Bottom = edge.Bottom;
      }
    }
    // Offsets or sizes can leave nothing to show, so the main screen's size stands in.
    if (IsEmptyRect(r))
      r = TRect{0, 0, GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1};
    TRect kRect;
    // The dialog is centred on the whole of monitor k, not on the main window's part of it; the
    // window rectangle serves only when that monitor gives none.
    dialogRect_ = (k >= 0 && monitors.GetMonitor(k).GetMonitorRect(&kRect)) ? kRect : r;

    // Resource modules, the language module among them.
    TStringList keys;
    ini.ReadSection("GUI", keys);
    for (int i = 0; i < keys.Count(); ++i) {
      const System::AnsiString key = keys.Strings[i];
      System::AnsiString value = ini.ReadString("GUI", key, "");
      // The value marks a language module, not the key, and letter case counts.
      if (value.find("Lingopack") != System::AnsiString::npos) {
        languageDll_ = value;
        if (ini.ReadInteger("GUI", "LanguageSelection", 0) != 0) {
          System::AnsiString chosen = value;
          bool doNotShow = false;
          // A dialog that was not shown or was cancelled returns false, and the ini's own value is
          // then used.
          if (ShowLanguageSettings(&chosen, &doNotShow, &dialogRect_)) {
            try {
              if (chosen != value) {
                // Taken over before the ini is written, so a write that throws still leaves the
                // choice in force for the load below.
                value = chosen;
                languageDll_ = chosen;
                ini.WriteString("GUI", key, chosen);
              }
              if (doNotShow) ini.WriteInteger("GUI", "LanguageSelection", 0);
            } catch (...) {
              // The choice holds for this run even when it cannot be kept.
            }
          }
        }
      }
      // Every value is tried as a module (a bare name beside the program first); one that does
      // not load is skipped.
      if (value.empty()) continue;
      HMODULE module = platform::LoadResourceModule(value);
      // No entry is made for the key, so GetModule answers with the executable for it.
      if (!module) continue;
      const std::wstring wideKey = Wide(key);
      auto found = modules_.find(wideKey);
      // When a key comes twice the later module wins, and the earlier handle is freed here because
      // the map would otherwise lose it.
      if (found != modules_.end() && found->second != self) platform::FreeResourceModule(found->second);
      modules_[wideKey] = module;
      // One module can feed both stores: its "XML" strings go to GetText, its "ORN_TEXT" strings
      // to GetText2.
      pages_.LoadModuleStrings(module, L"XML", codePage);
      texts_.LoadModuleStrings(module, L"ORN_TEXT", codePage);
      versions_.AddModule(wideKey, module);
    }

    keys.Clear();
    ini.ReadSection("GUI_DEFAULTS", keys);
    for (int i = 0; i < keys.Count(); ++i)
      guiDefaults_[Wide(keys.Strings[i])] = ini.ReadString("GUI_DEFAULTS", keys.Strings[i], "");

    keys.Clear();
    ini.ReadSection("CALIBRATION", keys);
    for (int i = 0; i < keys.Count(); ++i) {
      const std::wstring unit = Wide(keys.Strings[i]);
      // This key names the default unit and is not a factor, so it is kept out of the map.
      if (unit == L"default") {
        defaultCalibrationUnit_ = Wide(ini.ReadString("CALIBRATION", keys.Strings[i], ""));
        continue;
      }
      // Read with the locale's decimal separator; a value that does not convert is 1.0.
      calibration_[unit] = StrToFloatDef(ini.ReadString("CALIBRATION", keys.Strings[i], "1.0"), 1.0);
    }

    keys.Clear();
    ini.ReadSection("STUDY_STATUS", keys);
    for (int i = 0; i < keys.Count(); ++i)
      studyStatus_[Wide(keys.Strings[i])] = ini.ReadString("STUDY_STATUS", keys.Strings[i], "");
  }

  // Reached without an ini file or when none of its modules loaded. The executable then serves as
  // text and images module and fills both stores; a single loaded module is enough to skip this.
  if (modules_.empty()) {
    modules_[textModuleKey_] = self;
    modules_[imagesModuleKey_] = self;
    pages_.LoadModuleStrings(self, L"XML", codePage);
    texts_.LoadModuleStrings(self, L"ORN_TEXT", codePage);
  }

  colors_ = std::make_unique<TsgColors>(this);
  fonts_ = std::make_unique<TsgFonts<TFont>>(this);
}

// Copies the page as it is now, so it must follow Load, and a later Load shows only after another
// call.
void TResourceInitialization::LoadHints() { HintPageText() = GetText(L"GUI_HINTS"); }

// Call after Load: before it the module map is empty and the executable would be the source for
// all cursors.
void TResourceInitialization::LoadCursors() {
  const HMODULE self = platform::ExecutableModule();
  auto images = modules_.find(imagesModuleKey_);
  const HMODULE source = images != modules_.end() ? images->second : self;
  // Each made when first shown (the modules stay loaded while the record lives).
  for (int i = 0; i < 36; ++i) {
    // Row 0 becomes cursor 1 and row 35 cursor 36. The handles are captured by value, which is why
    // the destructor has pending cursors made before it frees the modules.
    Screen->SetCursorSource(static_cast<TCursor>(i + 1), [source, self, i] {
      std::shared_ptr<QCursor> cursor = LoadCursorResource(source, kCursors[i].name);
      return cursor ? cursor : LoadCursorResource(self, kCursors[i].fallback);
    });
  }
}

// The two stores are separate, so one name may have a different text in each.
std::wstring TResourceInitialization::GetText(const std::wstring& name) { return pages_.GetString(name); }
std::wstring TResourceInitialization::GetText2(const std::wstring& name) { return texts_.GetString(name); }

HMODULE TResourceInitialization::GetModule(const std::wstring& key) {
  // Uses find, not the index operator, which would add a null module for an unknown key.
  auto found = modules_.find(key);
  return found != modules_.end() ? found->second : platform::ExecutableModule();
}
HMODULE TResourceInitialization::GetTextModule() { return GetModule(textModuleKey_); }
HMODULE TResourceInitialization::GetImagesModule() { return GetModule(imagesModuleKey_); }

TsgFonts<TFont>* TResourceInitialization::GetFonts() { return fonts_.get(); }
TsgColors* TResourceInitialization::GetColors() { return colors_.get(); }
TsgVersionInfoSet<std::wstring>* TResourceInitialization::GetVersionInfoSet() { return &versions_; }

bool TResourceInitialization::GetDesktopRect(TRect* rect) {
  if (!rect) return false;
  *rect = desktopRect_;
  return true;
}

void TResourceInitialization::GetCalibrationFactors(TCalibrationFactors& factors) {
  // Cleared first because insert keeps the value of a key that is already there, so an old factor
  // would survive.
  factors.clear();
  factors.insert(calibration_.begin(), calibration_.end());
}

std::wstring TResourceInitialization::GetDefaultCalibrationUnit() { return defaultCalibrationUnit_; }
System::AnsiString TResourceInitialization::GetLanguageDll() { return languageDll_; }
orn_ini::TsgBaseIni<System::AnsiString>* TResourceInitialization::GetBaseIniCache() { return baseIni_.get(); }
// Asks the desktop at the time of the call, whereas GetMonitorCount returns the span that Load
// worked out.
int TResourceInitialization::GetMonitorTotal() { return desktop_.GetMonitors().GetCount(); }
int TResourceInitialization::GetMonitorCount() { return monitorCount_; }

int TResourceInitialization::GetMonitorAt(const TPoint& point, TRect* rect) {
  iMONITORS& monitors = desktop_.GetMonitors();
  const int index = monitors.IndexFromPoint(point);
  if (index < 0) return index;
  // Read into a copy, so the caller's rectangle changes only on success; it may be null when just
  // the index is wanted.
  TRect copy;
  if (!monitors.GetMonitor(index).GetMonitorRect(&copy)) return -1;
  if (rect) *rect = copy;
  return index;
}

bool TResourceInitialization::GetMonitorRectAt(int index, TRect* rect) {
  if (index < 0 || !rect) return false;
  return desktop_.GetMonitors().GetMonitor(index).GetMonitorRect(rect);
}

System::AnsiString TResourceInitialization::GetGuiDefault(const std::wstring& key, const System::AnsiString& fallback) {
  auto found = guiDefaults_.find(key);
  // A key that is present with an empty value returns the empty text, not the fallback.
  return found != guiDefaults_.end() ? found->second : fallback;
}

int TResourceInitialization::GetGuiDefaultInt(const std::wstring& key, int fallback) {
  auto found = guiDefaults_.find(key);
  if (found == guiDefaults_.end()) return fallback;
  // Text that is not a whole number, such as "12a", also gives the fallback.
  return StrToIntDef(found->second, fallback);
}

bool TResourceInitialization::GetGuiDefaultBool(const std::wstring& key, bool fallback) {
  auto found = guiDefaults_.find(key);
  if (found == guiDefaults_.end()) return fallback;
  // The fallback counts only for a missing key: "no" or an empty value is false even when the
  // fallback is true.
  return IsTrueWord(found->second);
}

bool TResourceInitialization::IsTrueWord(const System::AnsiString& value) {
  // Blanks and control characters at both ends do not count.
  size_t begin = 0, end = value.size();
  while (begin < end && static_cast<unsigned char>(value[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(value[end - 1]) <= ' ') --end;
  const System::AnsiString word = value.substr(begin, end - begin);
  // True when the word is found anywhere in this text: the words themselves, and also their
  // fragments ("Y", "ES", "ru", "_").
  static const System::AnsiString kTrueText = "TRUE_true_YES_yes_1_True_Yes";
  // The empty check is needed because find reports an empty word at position 0, which would make a
  // blank value true. " yes " is trimmed to "yes" and found; "2" is not.
  return !word.empty() && kTrueText.find(word) != System::AnsiString::npos;
}

std::wstring TResourceInitialization::GetStudyStatusSetting(const std::wstring& key, const std::wstring& fallback) {
  auto found = studyStatus_.find(key);
  // Unlike GetGuiDefault, an empty value counts as missing here.
  if (found == studyStatus_.end() || found->second.empty()) return fallback;
  return Wide(found->second);
}

bool TResourceInitialization::DrawFileIcon(const System::AnsiString& path, int index, int width, int height,
                                           TBitmap* bitmap) {
  // Only an empty path is turned away here; the other arguments are passed on as they are.
  if (path.empty()) return false;
  return ::DrawSmallFileIcon(path, index, width, height, bitmap);
}

}  // namespace app
