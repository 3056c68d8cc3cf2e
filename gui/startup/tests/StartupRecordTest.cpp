// The start-up record read from ini files beside the test program, with fake monitors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include <QCursor>
#include <QImage>
#include <QPixmap>

#include "gui/startup/ColorsAndFonts.h"
#include "gui/startup/LanguageSettings.h"
#include "gui/startup/TResourceInitialization.h"
#include "gui/startup/tests/StartupFiles.h"
#include "platform/resources/ResourceModule.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/LocaleSeparator.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/tests/FakeMonitors.h"
#include "platform/vcl/tests/ProgramCursors.h"
#include "tests/tools/DesktopLocale.h"

namespace app {
namespace {

// Two full-HD monitors side by side that share the edge x = 1920. Right and bottom are exclusive,
// so a point at x = 1920 belongs to kRight.
const TRect kLeft = Rect(0, 0, 1920, 1080), kRight = Rect(1920, 0, 3840, 1080);

// Googletest builds a new fixture for each test, but the files have the same names each time,
// since tag and process id do not change. The destructor of files_ therefore has to delete them,
// or a test that expects no ini would read the settings of the one before.
class StartupRecordTest : public ::testing::Test {
 protected:
  // The fake monitors and the dialog hook outlive the fixture. A hook left in place could also be
  // called after the locals it captured by reference, such as "shown" in the cancel test, are
  // gone.
  void TearDown() override {
    SetFakeMonitors({});
    SetLanguageDialogHook(nullptr);
  }
  // Loads a record from the ini text on the given monitors (the first is primary).
  std::unique_ptr<TResourceInitialization> LoadWith(const std::string& ini, std::vector<TRect> monitors = {kLeft}) {
    // The monitors have to be in place before Load, because the desktop rectangle and the monitor
    // count are worked out from them.
    SetFakeMonitors(monitors);
    // An empty text writes no file at all, which is not the same as an ini with an empty section.
    // A file from an earlier call in the same test stays, so a test that wants both calls this
    // with the empty text first.
    if (!ini.empty()) files_.WriteIni(ini);
    auto record = std::make_unique<TResourceInitialization>();
    // The prefix carries neither folder nor extension; the record itself finds <prefix>.ini beside
    // the program.
    record->Load(-1, files_.Prefix());
    return record;
  }
  test::ScratchIni files_{"record"};
};

TEST_F(StartupRecordTest, WithoutIniTheProgramItselfServesEveryModule) {
  auto record = LoadWith("", {kLeft, kRight});
  const HMODULE self = platform::ExecutableModule();
  EXPECT_EQ(record->GetTextModule(), self);
  EXPECT_EQ(record->GetImagesModule(), self);
  EXPECT_EQ(record->GetModule(L"AnyKey"), self);
  // Without an ini the desktop stays on the primary monitor although two are present. An ini with
  // an empty [MULTIMONITOR] section spans both, as the placement test shows.
  EXPECT_EQ(record->GetMonitorCount(), 1);
  EXPECT_EQ(record->GetMonitorTotal(), 2);
  EXPECT_EQ(record->GetLanguageDll(), "");
  EXPECT_EQ(record->GetText(L"GUI_STRINGS"), L"");
  EXPECT_EQ(record->GetText2(L"ABOUTFORM_TEXT"), L"");
  TRect desktop;
  ASSERT_TRUE(record->GetDesktopRect(&desktop));
  EXPECT_EQ(desktop, kLeft);
  EXPECT_FALSE(record->GetDesktopRect(nullptr));
  ASSERT_NE(record->GetColors(), nullptr);
  ASSERT_NE(record->GetFonts(), nullptr);
  // With no colour text to look in, the default passed in comes back unchanged.
  EXPECT_EQ(record->GetColors()->GetColor(L"cTitle", 0x00FF00), 0x00FF00);
}

// Top and Left move only the upper left corner; the right and bottom edges stay where they are
// unless Width or Height is given. With Monitor=2, Left=20 and Top=10 the corner is 1920 + 20 =
// 1940 and 0 + 10 = 10, while the right edge stays 3840 and the bottom 1080. Without Monitor, Left
// and Top count from the primary's corner, so Left=2000 lands on the second monitor and the count
// drops to 1.
TEST_F(StartupRecordTest, PlacementOnTheMonitors) {
  struct Case {
    const char* name;
    std::vector<TRect> monitors;
    // The lines below the [MULTIMONITOR] header. When empty, the header is still written, so the
    // section exists without keys.
    std::string section;
    TRect desktop;
    // Never more than the monitors present: MonitorCount=5 on two monitors gives 2.
    int monitorCount;
    // The whole monitor on which the desktop starts, without offsets or sizes: with Left=20 on the
    // second monitor the desktop begins at 1940, the dialog's rectangle at 1920.
    TRect dialog;
  } cases[] = {
      {"monitor 2 with offsets", {kLeft, kRight}, "Monitor=2\nTop=10\nLeft=20\n", Rect(1940, 10, 3840, 1080), 1, kRight},
      {"width and height only", {kLeft}, "Width=800\nHeight=600\n", Rect(0, 0, 800, 600), 1, kLeft},
      {"empty section spans both", {kLeft, kRight}, "", Rect(0, 0, 3840, 1080), 2, kLeft},
      {"monitor count cut to the monitors", {kLeft, kRight}, "MonitorCount=5\n", Rect(0, 0, 3840, 1080), 2, kLeft},
      {"absolute point on the second monitor", {kLeft, kRight}, "Left=2000\nTop=5\n", Rect(2000, 5, 3840, 1080), 1, kRight},
      {"taller second monitor sets the bottom", {kLeft, Rect(1920, 0, 3840, 1200)}, "", Rect(0, 0, 3840, 1200), 2, kLeft},
      {"monitor count 1 keeps one monitor", {kLeft, kRight}, "MonitorCount=1\n", Rect(0, 0, 1920, 1080), 1, kLeft},
      // A monitor past the end cannot be read: the primary's rectangle with the offsets.
      {"monitor past the end", {kLeft, kRight}, "Monitor=3\nTop=7\nLeft=9\n", Rect(9, 7, 3840, 1080), 2, kLeft},
      {"malformed numbers take their defaults", {kLeft}, "Width=abc\nHeight=12x\n", Rect(0, 0, 1920, 1080), 1, kLeft},
  };
  for (const auto& c : cases) {
    // Writing truncates the ini, so no key of the previous case is left over for this one.
    auto record = LoadWith("[MULTIMONITOR]\n" + c.section, c.monitors);
    TRect desktop;
    record->GetDesktopRect(&desktop);
    EXPECT_EQ(desktop, c.desktop) << c.name << ": " << desktop.Left << "," << desktop.Top << "," << desktop.Right
                                  << "," << desktop.Bottom;
    EXPECT_EQ(record->GetMonitorCount(), c.monitorCount) << c.name;
    EXPECT_EQ(record->LanguageDialogRect(), c.dialog) << c.name;
  }
}

TEST_F(StartupRecordTest, ModulesAreLoadedAsNamedAndMissingOnesSkippedSilently) {
  // A copy of the English module in a folder of its own, away from the program.
  const std::filesystem::path elsewhere =
      std::filesystem::temp_directory_path() / ("modules_elsewhere_" + std::to_string(::getpid()));
  std::filesystem::create_directories(elsewhere);
  // Overwriting lets the copy succeed even if a run with the same process id left its folder
  // behind.
  std::filesystem::copy_file(test::ProgramFolder() + "/Lingopack_English.dll", elsewhere / "Lingopack_English.dll",
                             std::filesystem::copy_options::overwrite_existing);
  struct Case {
    const char* name;
    std::string gui;
    bool englishLoaded;
  } cases[] = {
      {"file name beside the program", "TextDLL=Lingopack_English.dll\n", true},
      {"full path beside the program", "TextDLL=" + test::ProgramFolder() + "/Lingopack_English.dll\n", true},
      {"path elsewhere", "TextDLL=" + (elsewhere / "Lingopack_English.dll").string() + "\n", true},
      {"a number is no module", "TextDLL=1\n", false},
      {"missing module", "TextDLL=Lingopack_Missing.dll\n", false},
      {"LanguageSelection's value is tried and fails", "LanguageSelection=1\n", false},
  };
  for (const auto& c : cases) {
    auto record = LoadWith("[GUI]\n" + c.gui);
    // The program itself has no such text, so a text that is not empty shows that the language
    // module was loaded.
    const bool loaded = !record->GetText(L"GUI_COLORS").empty();
    EXPECT_EQ(loaded, c.englishLoaded) << c.name;
    // Nothing is reported for a module that does not load.
    EXPECT_FALSE(record->GetErrorGuard().PopErrorFlag()) << c.name;
    // After a failed load the program's own module takes the place, so callers get a usable handle
    // and not null.
    if (!loaded) {
      EXPECT_EQ(record->GetTextModule(), platform::ExecutableModule()) << c.name;
    }
  }
  // The record of each case ends with its pass, so none is left that was loaded from this folder.
  std::filesystem::remove_all(elsewhere);
}

TEST_F(StartupRecordTest, EnglishModuleGivesPagesTextsVersionAndColours) {
  auto record = LoadWith("[GUI]\nTextDLL=Lingopack_English.dll\nImagesDLL=Lingopack_English.dll\nLanguageSelection=0\n");
  // The name comes back as written in the ini, not completed to a full path.
  EXPECT_EQ(record->GetLanguageDll(), "Lingopack_English.dll");
  EXPECT_NE(record->GetTextModule(), platform::ExecutableModule());
  EXPECT_NE(record->GetText(L"GUI_HINTS").find(L"GUI_HINTS"), std::wstring::npos);
  EXPECT_FALSE(record->GetText2(L"ABOUTFORM_TEXT").empty());
  // The default is a marker: a result other than -5 must have come from the module's colour text.
  EXPECT_NE(record->GetColors()->GetColor(L"cTitle", -5), -5);
  // The version record is kept under the [GUI] key, not the module's path.
  EXPECT_NE(record->GetVersionInfoSet()->GetVersionInfo(L"TextDLL")->ProductName, L"Unavailable");
}

// Factors convert with the decimal separator of the user's locale, as the program takes it at
// start-up; what does not convert is 1.0.
TEST_F(StartupRecordTest, CalibrationFactorsReadWithTheLocaleSeparator) {
  // Expected factors for ft=304.8, half=,5 and comma=304,8. With a decimal comma the last two
  // convert to 0.5 and 304.8 and the first falls to 1.0; with a decimal point it is the other way
  // round.
  struct Case {
    const char* locale;
    double ft, half, comma;
  } cases[] = {{vistrel_tests::kDecimalCommaLocale, 1.0, 0.5, 304.8}, {"C", 304.8, 1.0, 1.0}};
  // The separator is global to the process, so it is saved here to keep the change from reaching
  // other tests.
  const char saved = FormatSettings.DecimalSeparator;
  for (const Case& c : cases) {
    {
      // The locale object lives only for this block. The separator taken inside it stays in
      // FormatSettings, and the load below converts with that.
      vistrel_tests::DesktopLocale desktop(c.locale);
      ASSERT_TRUE(desktop.Installed()) << c.locale;
      TakeDecimalSeparatorFromLocale();
    }
    auto record =
        LoadWith("[CALIBRATION]\ndefault=mm\nmm=1\ncm=10\ninch=abc\nDefault=2.54x\nft=304.8\nhalf=,5\ncomma=304,8\n");
    // Put back before the factors are asked for. They still differ between the two locales, which
    // shows that the conversion happens during Load and not in GetCalibrationFactors.
    FormatSettings.DecimalSeparator = saved;
    // The lower-case key names the unit and is left out of the factors, while "Default" with a
    // capital is a factor like the others.
    EXPECT_EQ(record->GetDefaultCalibrationUnit(), L"mm");
    // The stale entry must be gone afterwards: the call replaces the map's content and does not
    // add to it.
    TCalibrationFactors factors{{L"stale", 9.0}};
    record->GetCalibrationFactors(factors);
    const TCalibrationFactors expected{{L"mm", 1.0},      {L"cm", 10.0},       {L"inch", 1.0},
                                       {L"Default", 1.0}, {L"ft", c.ft},       {L"half", c.half},
                                       {L"comma", c.comma}};
    EXPECT_EQ(factors, expected) << c.locale;
  }
}

TEST_F(StartupRecordTest, GuiDefaultsByExactKey) {
  auto record = LoadWith(
      "[GUI_DEFAULTS]\nOne=1\nZero=0\nYesWord=  Yes  \nTRUEWord=TRUE\nPart=ES\nLetter=Y\nUnderscore=_\nFragment=ru\nTen=10\n"
      "Mixed=yEs\nBlanks=\" \"\nPollingDelay=2000\nHex=$10\nTrailing=12ab\nlowercase=5\n");
  struct BoolCase {
    const wchar_t* key;
    // For keys that exist, the fallback is the opposite of the expected result, so a case passes
    // only if the value was really read. It also shows that a present value not recognised as
    // true, such as 10, gives false and not the fallback. The missing key is tried with both
    // fallbacks.
    bool fallback, expected;
  } bools[] = {
      {L"One", false, true},       {L"Zero", true, false},       {L"YesWord", false, true},
      // Fragments of the true words count as true; "10" and a case mix found nowhere do not.
      {L"TRUEWord", false, true},  {L"Part", false, true},       {L"Letter", false, true},
      {L"Underscore", false, true}, {L"Fragment", false, true},  {L"Ten", true, false},
      {L"Mixed", true, false},
      {L"Blanks", true, false},    {L"Missing", true, true},     {L"Missing", false, false},
  };
  for (const auto& c : bools)
    EXPECT_EQ(record->GetGuiDefaultBool(c.key, c.fallback), c.expected) << std::string(c.key, c.key + wcslen(c.key));
  EXPECT_EQ(record->GetGuiDefaultInt(L"PollingDelay", 7), 2000);
  // A leading $ marks a hexadecimal number, as in Pascal, so $10 is 16.
  EXPECT_EQ(record->GetGuiDefaultInt(L"Hex", 7), 16);
  // The text has to convert as a whole: 12ab gives the default, not 12, though its text can still
  // be read below.
  EXPECT_EQ(record->GetGuiDefaultInt(L"Trailing", 7), 7);
  EXPECT_EQ(record->GetGuiDefaultInt(L"Missing", 7), 7);
  EXPECT_EQ(record->GetGuiDefault(L"Trailing", "x"), "12ab");
  EXPECT_EQ(record->GetGuiDefault(L"Missing", "x"), "x");
  // Lookups match letter case, although the ini file itself does not.
  EXPECT_EQ(record->GetGuiDefaultInt(L"lowercase", 7), 5);
  EXPECT_EQ(record->GetGuiDefaultInt(L"Lowercase", 7), 7);
  EXPECT_EQ(record->GetGuiDefault(L"POLLINGDELAY", "none"), "none");
}

TEST_F(StartupRecordTest, StudyStatusSettings) {
  auto record = LoadWith("[STUDY_STATUS]\nStatusOnOpen=Read\nStatusOnClose=\n");
  EXPECT_EQ(record->GetStudyStatusSetting(L"StatusOnOpen", L"d"), L"Read");
  // A key with an empty value counts as missing.
  EXPECT_EQ(record->GetStudyStatusSetting(L"StatusOnClose", L"d"), L"d");
  EXPECT_EQ(record->GetStudyStatusSetting(L"statusonopen", L"d"), L"d");
}

TEST_F(StartupRecordTest, MonitorQueries) {
  auto record = LoadWith("", {kLeft, kRight});
  // The values are a marker: a call that fails must leave the rectangle untouched.
  TRect r = Rect(1, 2, 3, 4);
  EXPECT_FALSE(record->GetMonitorRectAt(-1, &r));
  EXPECT_EQ(r, Rect(1, 2, 3, 4));
  // Indexes start at 0, so with two monitors 2 is the first one past the end.
  EXPECT_FALSE(record->GetMonitorRectAt(2, &r));
  ASSERT_TRUE(record->GetMonitorRectAt(1, &r));
  EXPECT_EQ(r, kRight);
  // The result is the monitor's index, and its rectangle is stored along the way.
  EXPECT_EQ(record->GetMonitorAt(Point(100, 100), &r), 0);
  EXPECT_EQ(r, kLeft);
  EXPECT_EQ(record->GetMonitorAt(Point(3840, 10), &r), -1);  // the right edge is outside
}

TEST_F(StartupRecordTest, CursorsFromTheImagesModuleOrTheProgram) {
  // Without an images module the program's own cursors serve; it has no polygon cursor.
  auto plain = LoadWith("");
  // The cursors go into a table shared by the whole program, not into the record, so the three
  // loads in this test act on the same numbers one after the other.
  plain->LoadCursors();
  EXPECT_TRUE(HasProgramCursor(35));  // edge enhancement falls back to the pan cursor
  EXPECT_TRUE(HasProgramCursor(1));
  EXPECT_TRUE(HasProgramCursor(28));  // carried under its own name
  EXPECT_FALSE(HasProgramCursor(32));
  EXPECT_FALSE(HasProgramCursor(33));
  auto english = LoadWith("[GUI]\nImagesDLL=Lingopack_English.dll\n");
  english->LoadCursors();
  for (int i = 1; i <= 36; ++i) EXPECT_TRUE(HasProgramCursor(i)) << i;
  // An images module without the tool cursors: the program's fallbacks serve; the program
  // carries no fallback of the arrow, text, callout and density cursors, so those show the
  // default cursor.
  auto testish = LoadWith("[GUI]\nImagesDLL=Lingopack_Testish.dll\n");
  testish->LoadCursors();
  EXPECT_TRUE(HasProgramCursor(1));
  EXPECT_TRUE(HasProgramCursor(35));
  // The English module had filled these four numbers just before, so their absence shows that a
  // load also drops cursors it cannot find again.
  for (int i = 28; i <= 31; ++i) EXPECT_FALSE(HasProgramCursor(i)) << i;
}

// The cursors are made when first shown: each is the picture and hot spot that the images
// module holds under its name, else the program's fallback, also once the record that named
// them is gone.
TEST_F(StartupRecordTest, CursorsMadeWhenFirstShownAreTheModulesOwn) {
  // The test holds the module itself, so that the expected cursors can still be read after the
  // record is gone.
  const HMODULE module = platform::LoadResourceModule("Lingopack_English.dll");
  ASSERT_NE(module, nullptr);
  // Repeats the expected search order: the name in the images module first, then the name with
  // _DEF in the program.
  const auto expected = [module](const wchar_t* name) {
    std::shared_ptr<QCursor> cursor = LoadCursorResource(module, name);
    return cursor ? cursor : LoadCursorResource(platform::ExecutableModule(), std::wstring(name) + L"_DEF");
  };
  // The two cursors come from separate loads, so hot spot and pixels are compared. A wanted cursor
  // that was not found fails the check instead of being dereferenced.
  const auto same = [](const QCursor& cursor, const std::shared_ptr<QCursor>& wanted) {
    return wanted && cursor.hotSpot() == wanted->hotSpot() && cursor.pixmap().toImage() == wanted->pixmap().toImage();
  };
  {
    auto english = LoadWith("[GUI]\nImagesDLL=Lingopack_English.dll\n");
    english->LoadCursors();
    EXPECT_TRUE(same(Screen->CursorFor(16), expected(L"CURSOR_ZOOM_UP")));  // made now
  }
  // Not shown before the record went: made from its module before the module was freed.
  EXPECT_TRUE(same(Screen->CursorFor(12), expected(L"CURSOR_PAN_UP")));
  EXPECT_TRUE(same(Screen->CursorFor(1), expected(L"CURSOR_MEASUREMENT_RECTANGLE")));
  // Freed last, because the expected cursors above are read from this module.
  platform::FreeResourceModule(module);
}

TEST_F(StartupRecordTest, FileIcons) {
  auto record = LoadWith("");
  TBitmap bitmap;
  // An odd size as a marker: a call that fails must not resize the bitmap, while one that succeeds
  // gives it the size asked for.
  bitmap.SetSize(3, 3);
  EXPECT_FALSE(record->DrawFileIcon(test::ProgramFolder() + "/Lingopack_English.dll", 0, 16, 16, &bitmap));
  EXPECT_EQ(bitmap.Width(), 3);
  EXPECT_FALSE(record->DrawFileIcon("", 0, 16, 16, &bitmap));
  EXPECT_FALSE(record->DrawFileIcon(test::ProgramFolder() + "/Vistrel.exe", 0, 16, 16, nullptr));
  // The program holds a single icon, so index 1 is already past the end.
  EXPECT_FALSE(record->DrawFileIcon(test::ProgramFolder() + "/Vistrel.exe", 1, 16, 16, &bitmap));
  ASSERT_TRUE(record->DrawFileIcon(test::ProgramFolder() + "/Vistrel.exe", 0, 16, 16, &bitmap));
  EXPECT_EQ(bitmap.Width(), 16);
  EXPECT_EQ(bitmap.Height(), 16);
  EXPECT_EQ(bitmap.PixelFormat(), pf32bit);
}

TEST_F(StartupRecordTest, LanguageDialogChoiceIsWrittenBack) {
  // Beside the test program lie Lingopack_English.dll and Lingopack_Testish.dll.
  SetLanguageDialogHook([](TFormLanguageSettings* form) {
    // The form owns the timer. Through it the click comes from the dialog's event loop once the
    // dialog runs, not from inside the hook.
    auto* timer = new TTimer(form);
    timer->SetInterval(10);
    timer->OnTimer = [form, timer](TObject*) {
      // Stopped first, so that it does not fire again while the click is being handled.
      timer->SetEnabled(false);
      // The list shows the part of the file name after "Lingopack_". If Testish were not listed,
      // the selection would stay as it was and the check of the chosen path would fail.
      for (int i = 0; i < form->cbLanguages->ItemCount(); ++i)
        if (form->cbLanguages->Item(i) == L"Testish") form->cbLanguages->SetItemIndex(i);
      form->bOk->Click();
    };
  });
  // A full path: the dialog lists the folder of the module named.
  auto record = LoadWith("[GUI]\nTextDLL=" + test::ProgramFolder() + "/Lingopack_English.dll\nLanguageSelection=1\n",
                         {kLeft, kRight});
  const std::string chosen = test::ProgramFolder() + "/Lingopack_Testish.dll";
  EXPECT_EQ(record->GetLanguageDll(), chosen);
  EXPECT_NE(files_.ReadIni().find("TextDLL=" + chosen), std::string::npos) << files_.ReadIni();
  // Choosing a language leaves the switch for the dialog as it was.
  EXPECT_NE(files_.ReadIni().find("LanguageSelection=1"), std::string::npos);
  EXPECT_EQ(record->GetModule(L"TextDLL"), record->GetTextModule());
  EXPECT_NE(record->GetTextModule(), platform::ExecutableModule());
}

TEST_F(StartupRecordTest, LanguageDialogCancelKeepsTheModule) {
  bool shown = false;
  SetLanguageDialogHook([&shown](TFormLanguageSettings* form) {
    shown = true;
    auto* timer = new TTimer(form);
    timer->SetInterval(10);
    timer->OnTimer = [form, timer](TObject*) {
      timer->SetEnabled(false);
      form->bCancel->Click();
    };
  });
  const std::string english = test::ProgramFolder() + "/Lingopack_English.dll";
  const std::string ini = "[GUI]\nTextDLL=" + english + "\nLanguageSelection=1\n";
  auto record = LoadWith(ini);
  // Without this check the test would also pass if the dialog had never opened, since the module
  // and the ini would be unchanged then too.
  EXPECT_TRUE(shown);
  EXPECT_EQ(record->GetLanguageDll(), english);
  // The whole text is compared, so even a rewrite with the same settings in another layout would
  // fail.
  EXPECT_EQ(files_.ReadIni(), ini);
  EXPECT_FALSE(record->GetText(L"GUI_COLORS").empty());
}

}  // namespace
}  // namespace app
