/*
 * Reads the tools ini into a map, one section at a time: the name is settled and checked first,
 * then the plain values are stored, and last the parameter list is read and each key's definition
 * parsed. Skipped tools and surplus parameters are reported to the error guard when there is one,
 * and reading goes on.
 */
#include "tools/ToolsIni.h"

#include "platform/com/Library.h"
#include "platform/vcl/TIniFile.h"

namespace app {

namespace {

bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

// The definition without one leading "{" and one trailing "}".
System::AnsiString StripBraces(System::AnsiString definition) {
  // Each end is tested by itself, and emptiness again after the first cut: "{" and "{}" both give
  // an empty text, which ReadParameters skips, and "{{x}}" gives "{x}".
  if (!definition.empty() && definition.front() == '{') definition.erase(0, 1);
  if (!definition.empty() && definition.back() == '}') definition.pop_back();
  return definition;
}

void ReadParameters(TIniFile& ini, const System::AnsiString& section, const System::AnsiString& name,
                    TsgGeneralTool& tool, iERROR_GUARD* errors) {
  const System::AnsiString keyList = ini.ReadString(section, "Parameters", "");
  // Without a key list Enabled keeps its value, which is true for a new tool.
  if (keyList.empty()) return;
  // Enabled only when the last parameter that got a definition parsed.
  tool.Enabled = false;
  auto& commandLine = tool.GetCommandLine();
  const int dropped = commandLine.GetDropped();
  // The count covers all parameters held, also those from an earlier section with the same tool
  // name. The loop below looks up every key in the present section and passes over those it does
  // not define.
  const int count = commandLine.Parse(keyList);
  if (commandLine.GetDropped() > dropped && errors)
    errors->SetError(L"The general tool \"" + platform::Utf8ToWide(name) + L"\" has more than " +
                         std::to_wstring(commandLine.kMaxParameters) + L" parameters: those of the section [" +
                         platform::Utf8ToWide(section) + L"] beyond them are left out.",
                     1);
  for (int j = 0; j < count; ++j) {
    const System::AnsiString definition = StripBraces(ini.ReadString(section, commandLine.GetParameter(j)->GetKey(), ""));
    if (definition.empty()) continue;
    // Overwritten by each definition, so a failure followed by a success leaves the tool enabled.
    tool.Enabled = commandLine.ParseParameter(j, definition);
  }
}

}  // namespace

bool IsToolName(const System::AnsiString& name) {
  if (name.empty() || !IsNameStart(name.front())) return false;
  for (char c : name)
    if (!IsNameStart(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

std::optional<TsgToolsMap> ReadToolsIni(const System::AnsiString& path, iERROR_GUARD* errors) {
  // One reading of the file for all its values, each then found through the document's index:
  // the cost grows with the file's size.
  TIniFile ini(path, TIniFile::ReadOnce{});
  TStringList sections;
  ini.ReadSections(sections);
  // Differs from an empty map, which results when there are sections but no usable name; LoadTools
  // keeps its old tools only for nullopt.
  if (sections.Count() == 0) return std::nullopt;
  TsgToolsMap tools;
  for (int i = 0; i < sections.Count(); ++i) {
    const System::AnsiString section = sections.Strings[i];
    System::AnsiString name = ini.ReadString(section, "Name", "");
    if (name.empty()) name = section;
    if (!IsToolName(name)) {
      // The name becomes a button's component name: such a tool cannot be shown.
      if (errors)
        errors->SetError(L"The general tool \"" + platform::Utf8ToWide(name) + L"\" of the section [" +
                             platform::Utf8ToWide(section) + L"] is skipped: its name is no identifier.",
                         1);
      continue;
    }
    // Sections with the same name share one entry: the later one replaces the three texts below,
    // while its parameters are appended.
    TsgGeneralTool& tool = tools[name];
    tool.Description = ini.ReadString(section, "Description", "");
    tool.Icon = ini.ReadString(section, "Icon", "");
    tool.ExePath = ini.ReadString(section, "ExePath", "");
    // Empty modifiers keep the default "!^_", so "!^F5" gives Ctrl, Alt and the key "F5".
    tool.Shortcut.Parse(ini.ReadString(section, "Shortcut", ""), "");
    ReadParameters(ini, section, name, tool, errors);
  }
  return tools;
}

}  // namespace app
