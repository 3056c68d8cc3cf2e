/*
 * Replaces the default texts from the GUI_STRINGS page, one lookup per key that ForEach supplies.
 */
#include "app/mainwindow/MainWindowTexts.h"

#include "gui/startup/TResourceInitialization.h"
#include "gui/support/PropertiesPage.h"

namespace vistrel_main {

void TMainWindowTexts::Load(app::iRESOURCE_INITIALIZATION* resources) {
  if (!resources) return;
  const std::wstring page = resources->GetText(L"GUI_STRINGS");
  app::TsgPropertiesPage strings;
  if (page.empty() || !strings.Init(page, -1)) return;
  ForEach([&](const wchar_t* key, std::wstring& text) {
    // The present text is passed as the fallback, so an element without a value attribute changes
    // nothing.
    if (strings.SeekChild(key)) text = strings.GetChildAttribute<std::wstring>(L"value", text, -1);
  });
}

}  // namespace vistrel_main
