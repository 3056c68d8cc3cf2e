/*
 * Turns a tool-list ini into a list of tools held in memory, in the order the ini gives its
 * sections, and hands them out by index. Each load starts from an empty list, so references taken
 * from At do not outlive it. Programs are looked for on disk only during a load.
 */
#include "tools/AdvancedToolsItems.h"

#include <stdexcept>

#include "platform/files/FileAttributes.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TIniFile.h"

namespace ORN_gui_impl {

namespace {

bool FileExists(const std::string& path) {
  const uint32_t attributes = platform::GetFileAttributes(path);
  // A folder of that name does not count as a program.
  return attributes != platform::kInvalidFileAttributes && !(attributes & platform::attr::Directory);
}

}  // namespace

const ORN_gui::iADVANCED_TOOLS_ITEM& TanAdvancedToolsItems::At(unsigned index) const {
  if (index >= items_.size()) throw std::out_of_range("vector");
  return items_[index];
}

ORN_gui::iADVANCED_TOOLS_ITEM& TanAdvancedToolsItems::At(unsigned index) {
  if (index >= items_.size()) throw std::out_of_range("vector");
  return items_[index];
}

TanAdvancedToolsItems& TanAdvancedToolsItems::Clear() {
  items_.clear();
  return *this;
}

bool TanAdvancedToolsItems::LoadFromFile(const char* path) {
  // Comes before the null test, so a null path also drops the old tools.
  Clear();
  if (path == nullptr) return false;
  TMemIniFile ini(path);
  TStringList sections;
  ini.ReadSections(sections);
  for (int i = 0; i < sections.Count(); ++i) {
    const std::string section = sections.Strings[i];
    const std::string name = Trim(section);
    if (name.empty()) continue;
    // Lookups use the untrimmed section name; " Viewer " without a description is listed as
    // "Viewer".
    std::string description = ini.ReadString(section, "Description", "");
    if (description.empty()) description = name;
    std::string executive = ini.ReadString(section, "Executive", "");
    std::string icon = ini.ReadString(section, "Icon", "");
    // The flags count only for a program that is there when the list is read.
    bool autorun = false, enabled = false;
    // A tool whose program is missing stays listed, with both flags false even if the ini says
    // Enabled=1.
    if (!executive.empty() && FileExists(executive)) {
      autorun = ini.ReadInteger(section, "Autorun", 0) != 0;
      enabled = ini.ReadInteger(section, "Enabled", 0) != 0;
    }
    TanAdvancedToolsItem item(std::move(description), std::move(executive), std::move(icon), enabled, autorun);
    if (item.IsValid()) items_.push_back(std::move(item));
  }
  return HasItems();
}

}  // namespace ORN_gui_impl
