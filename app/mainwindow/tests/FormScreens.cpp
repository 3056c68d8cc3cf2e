// Shows the About window (start-up question and About form) and the loading bar with the
// English module's texts, colours and fonts, and saves a screenshot of each into the folder
// given. Arguments: the screenshot folder, the splash picture of the loading bar.
#include <cstdio>
#include <string>

#include "app/mainwindow/TFormAbout.h"
#include "app/mainwindow/TFormLoadingBar.h"
#include "app/mainwindow/tests/FakeStartup.h"
#include "app/mainwindow/tests/ScreenProgram.h"
#include "gui/support/PropertiesPage.h"
#include "platform/com/Library.h"

namespace {

using namespace app;
using namespace app::test;

// Reads the font page into the entries the windows use. If the page can't be parsed, the fonts
// stay as constructed, and an entry the page doesn't name keeps its constructed values too. An
// entry without a height gets 8.
TvsFonts PageFonts(const std::wstring& text) {
  TvsFonts fonts(nullptr);
  TsgPropertiesPage page;
  if (!page.Init(text, -1)) return fonts;
  if (page.SeekChild(L"gui_ratio")) fonts.Ratio = page.GetChildAttribute<int32_t>(L"value", 1, -1);
  const std::pair<const wchar_t*, TvsFontEntry*> entries[] = {
      {L"fntTitle", &fonts.Title}, {L"fntInfo", &fonts.Info}, {L"fntDefault", &fonts.Default},
      {L"fntFooter", &fonts.Footer}, {L"fntGrid", &fonts.Grid}};
  for (const auto& [name, entry] : entries) {
    if (!page.SeekChild(name)) continue;
    entry->Name = platform::WideToUtf8(page.GetChildAttribute<std::wstring>(L"name", L"", -1));
    entry->Size = page.GetChildAttribute<int32_t>(L"height", 8, -1);
  }
  return fonts;
}

}  // namespace

// Exits with 2 if arguments are missing, 1 if the module doesn't load or a screenshot fails, and 0
// otherwise.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: form_screens <screenshot folder> <splash picture>\n");
    return 2;
  }
  const std::string folder = argv[1], splash = argv[2];
  // The application is told of the program name alone, so it doesn't take the folder and the
  // picture for options of its own.
  int qtArgc = 1;
  platform::Application app(qtArgc, argv, true);
  EnglishModule module;
  if (!module.Handle()) return 1;
  bool ok = true;
  {
    FakeStartup startup;
    // Must come before the GetText calls: the tables are empty, and without a module every text
    // would be empty as well.
    startup.module = module.Handle();
    PageColors colors(startup.GetText(L"GUI_COLORS"));
    const TvsFonts fonts = PageFonts(startup.GetText(L"GUI_FONTS"));

    TFormAbout about(nullptr);
    about.ApplyGuiResources(&startup, &colors, &fonts);
    about.Show();
    // SaveShown stands before && ok, so later screenshots are still taken after one has failed,
    // and the failure is kept.
    ok = SaveShown(&about, folder, "about_question.png") && ok;
    about.SetAboutMode(true);
    ok = SaveShown(&about, folder, "about_window.png") && ok;
    about.Hide();

    TFormLoadingBar bar(nullptr, TGuiResources{&colors, &fonts, static_cast<double>(fonts.Ratio)}, splash,
                        L"Reading the file set");
    bar.Show();
    bar.SetProgress(0, 42, 100);
    bar.SetInfoText(100, 42, "SAMPLE/CT/IM000042");
    ok = SaveShown(&bar, folder, "loading_bar.png") && ok;
    bar.Hide();
  }
  return ok ? 0 : 1;
}
