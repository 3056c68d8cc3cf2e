/*
 * Turns GUI page text into caption strings by parsing the page afresh for each lookup, so no
 * parsed state outlives a call.
 */
#include "browser/navigator/TNavigatorStyle.h"

#include "gui/support/PropertiesPage.h"
#include "platform/text/CodePageConversion.h"

namespace ORN_browser {

void ReadGuiAttribute(const std::string& page, const wchar_t* child, const wchar_t* attribute, std::wstring& value,
                      bool& found) {
  // Cleared first, so each early return below reports a miss and leaves value untouched.
  found = false;
  if (page.empty()) return;
  std::wstring wide;
  if (!platform::MultiByteToWide(65001, page, wide)) return;
  app::TsgPropertiesPage properties;
  if (!properties.Init(wide, 0) || properties.IsEmpty()) return;
  if (!properties.SeekChild(child)) return;
  found = true;
  value = properties.GetChildAttribute<std::wstring>(attribute, L"", 0);
}

void ApplyGuiStrings(const std::string& page, std::initializer_list<TGuiText> texts) {
  for (const TGuiText& text : texts) {
    std::wstring value;
    bool found = false;
    ReadGuiAttribute(page, text.key, L"value", value, found);
    // With suffix "#", value "Zust" gives "Zust#", while a child without the attribute gives just
    // "#".
    if (found) *text.target = value + text.suffix;
  }
}

}  // namespace ORN_browser
