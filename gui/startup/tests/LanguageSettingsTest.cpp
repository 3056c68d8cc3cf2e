// The language dialog over a folder of module files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "gui/startup/LanguageSettings.h"
#include "platform/process/Process.h"
#include "platform/vcl/ExtCtrls.h"
#include "tests/tools/DesktopLocale.h"

namespace app {
namespace {

// Gives each test its own folder of module files and a way to answer the modal dialog without a
// user.
class LanguageSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps test runs going on at the same time out of each other's folders.
    folder_ = std::filesystem::temp_directory_path() /
              ("vistrel_languages_" + std::to_string(platform::CurrentProcessId()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    // A hook can hold references to locals of the finished test, so it is removed before another
    // test opens a dialog.
    SetLanguageDialogHook(nullptr);
    std::filesystem::remove_all(folder_);
  }
  void Add(std::initializer_list<const char*> names) {
    // The files hold a plain word and are no loadable modules; the tests rest on the file names
    // alone.
    for (const char* name : names) std::ofstream(folder_ / name) << "module";
  }
  std::string Path(const char* name) const { return (folder_ / name).string(); }
  static std::vector<std::wstring> Items(TFormLanguageSettings& form) {
    std::vector<std::wstring> items;
    for (int i = 0; i < form.cbLanguages->ItemCount(); ++i) items.push_back(form.cbLanguages->Item(i));
    return items;
  }
  // Answers the next dialog: picks the item (when given) and presses OK, or cancels.
  static void Answer(const wchar_t* item, bool ok) {
    // The hook only starts a timer, because the click has to come while the dialog is running. The
    // lambdas capture by value, since Answer has returned by the time they run; the item text must
    // outlive the dialog, which string literals do. The form owns the timer.
    SetLanguageDialogHook([item, ok](TFormLanguageSettings* form) {
      auto* timer = new TTimer(form);
      timer->SetInterval(10);
      timer->OnTimer = [form, timer, item, ok](TObject*) {
        // Stops the timer first, so that the dialog is answered once.
        timer->SetEnabled(false);
        // Without an item, or with one that is not in the list, the selection stays as the dialog
        // made it.
        if (item)
          for (int i = 0; i < form->cbLanguages->ItemCount(); ++i)
            if (form->cbLanguages->Item(i) == item) form->cbLanguages->SetItemIndex(i);
        (ok ? form->bOk : form->bCancel)->Click();
      };
    });
  }
  std::filesystem::path folder_;
};

// The name is what stands between the last underscore and the first ".dll" after it. So
// "Lingopack_pt_BR.dll" gives "BR", "Lingopack_A.dll.dll" gives "A", and text after the extension
// is ignored. The extension counts with its letter case: ".DLL" gives an empty name, as does a
// file with no underscore or with nothing after it.
TEST(LanguageDisplayNameTest, FromTheFileName) {
  struct Case {
    const char* file;
    const wchar_t* name;
  } cases[] = {
      {"Lingopack_English.dll", L"English"}, {"Lingopack_pt_BR.dll", L"BR"}, {"Lingopack_English.DLL", L""},
      {"Lingopack_.dll", L""},               {"Lingopack.dll", L""},         {"Lingopack_A.dll.dll", L"A"},
      {"Lingopack_Deutsch.dllx", L"Deutsch"},
  };
  for (const auto& c : cases) EXPECT_EQ(TFormLanguageSettings::DisplayName(c.file), c.name) << c.file;
}

// Of the five files three are listed: "Lingopack_.dll" has an empty display name and "readme.txt"
// is no module. The files are added in another order than the expected one, and the current module
// stands last, so neither the sorting nor the selection can pass by chance.
TEST_F(LanguageSettingsTest, ListSortedWithTheCurrentModuleSelected) {
  Add({"Lingopack_English.dll", "Lingopack_Deutsch.dll", "Lingopack_pt_BR.dll", "Lingopack_.dll", "readme.txt"});
  std::string chosen = Path("Lingopack_English.dll");
  bool flag = true;
  TFormLanguageSettings form(nullptr, &chosen, &flag);
  EXPECT_EQ(Items(form), (std::vector<std::wstring>{L"BR", L"Deutsch", L"English"}));
  // Stops the test when nothing is selected, since the next line uses the index to fetch an item.
  ASSERT_GE(form.cbLanguages->ItemIndex(), 0);
  EXPECT_EQ(form.cbLanguages->Item(form.cbLanguages->ItemIndex()), L"English");
  EXPECT_EQ(form.StatusBar1->Caption(), L" Selected language : English");
  EXPECT_FALSE(form.chboxDialog->Visible());
  EXPECT_EQ(form.Caption(), L"Select Language");
}

// The window made with its controls left until it shows (the start's hidden one) has, once
// shown, the controls, list, selection and status of one built at once, and answers the same.
// The list's order takes no language's special cases: under Turkish letters the C library's lower
// case of 'I' is U+0131, which sorted "Italiano" after "zulu".
TEST_F(LanguageSettingsTest, ListSortedAlikeUnderTurkishLetters) {
  // The mixed letter case matters: by plain character codes "Italiano" would come before
  // "deutsch", because capitals have lower codes. The expected order therefore needs a comparison
  // that ignores case and does not depend on the locale.
  Add({"Lingopack_zulu.dll", "Lingopack_Italiano.dll", "Lingopack_deutsch.dll"});
  const vistrel_tests::DesktopLocale turkish(vistrel_tests::kTurkishLocale);
  // Without the locale the test would run under ordinary letters and prove nothing, so it fails
  // here and names the script that installs it.
  ASSERT_TRUE(turkish.Installed()) << "scripts/install-deps.sh makes " << vistrel_tests::kTurkishLocale;
  std::string chosen = Path("Lingopack_zulu.dll");
  bool flag = true;
  TFormLanguageSettings form(nullptr, &chosen, &flag);
  EXPECT_EQ(Items(form), (std::vector<std::wstring>{L"deutsch", L"Italiano", L"zulu"}));
}

// Builds one form at once and one with its controls delayed, from equal inputs, and compares them
// before showing, after showing and after OK. Each form gets its own name and flag, so that what
// one writes cannot hide a difference in the other.
TEST_F(LanguageSettingsTest, ControlsBuiltWhenFirstShownAreTheSame) {
  Add({"Lingopack_English.dll", "Lingopack_Deutsch.dll", "Lingopack_pt_BR.dll"});
  std::string chosen = Path("Lingopack_English.dll"), laterChosen = chosen;
  bool flag = true, laterFlag = true;
  TFormLanguageSettings now(nullptr, &chosen, &flag);
  // The last argument carries no data; its type selects the constructor that delays the controls.
  TFormLanguageSettings later(nullptr, &laterChosen, &laterFlag, TFormLanguageSettings::TControlsWhenShown{});
  EXPECT_FALSE(later.ControlsBuilt());
  // Until the form is first shown its control pointers are null, so code that holds such a form
  // must check ControlsBuilt before using them. Caption and size are already valid.
  EXPECT_EQ(later.cbLanguages, nullptr);
  EXPECT_EQ(later.Caption(), now.Caption());
  EXPECT_EQ(later.Width(), now.Width());
  EXPECT_EQ(later.Height(), now.Height());
  now.Show();
  later.Show();
  ASSERT_TRUE(later.ControlsBuilt());
  EXPECT_EQ(Items(later), Items(now));
  EXPECT_EQ(later.cbLanguages->ItemIndex(), now.cbLanguages->ItemIndex());
  EXPECT_EQ(later.StatusBar1->Caption(), now.StatusBar1->Caption());
  EXPECT_EQ(later.Label1->Caption(), now.Label1->Caption());
  EXPECT_EQ(later.chboxDialog->Visible(), now.chboxDialog->Visible());
  // The first element spells out the pair type with base class pointers, which lets controls of
  // different classes share one list.
  for (auto [a, b] : {std::pair<TControl*, TControl*>{later.pnlMain, now.pnlMain}, {later.Label1, now.Label1},
                      {later.cbLanguages, now.cbLanguages}, {later.bOk, now.bOk}, {later.bCancel, now.bCancel},
                      {later.chboxDialog, now.chboxDialog}, {later.StatusBar1, now.StatusBar1}}) {
    EXPECT_EQ(a->BoundsRect(), b->BoundsRect()) << a->Name();
  }
  for (TFormLanguageSettings* form : {&now, &later}) {
    // Index 0 is "BR" in the sorted list, a change from the preselected "English", so OK has to
    // write a new path to both names.
    form->cbLanguages->SetItemIndex(0);  // BR
    form->bOk->Click();
  }
  EXPECT_EQ(laterChosen, chosen);
  EXPECT_EQ(chosen, Path("Lingopack_pt_BR.dll"));
  EXPECT_EQ(laterFlag, flag);
  EXPECT_EQ(later.ModalResult(), now.ModalResult());
  // Shown again, it keeps the controls it has.
  TComboBox* list = later.cbLanguages;
  later.SetVisible(false);
  later.Show();
  // The same pointer means that the second Show did not build the controls again; pointers taken
  // after the first Show stay usable.
  EXPECT_EQ(later.cbLanguages, list);
}

// The file names are chosen to defeat a search for part of a text: "Deutsch" occurs in the full
// path of each module, and "OldEnglish" ends in "English". The check is made both for the
// preselected item and for the path written after OK.
TEST_F(LanguageSettingsTest, CurrentModuleMatchedByItsFileName) {
  // The folder's name holds "Deutsch", and "English" is part of a longer language name:
  // neither may choose the module.
  folder_ /= "Deutsch";
  // The fixture made only the parent folder, so the deeper one has to exist before files are
  // added.
  std::filesystem::create_directories(folder_);
  Add({"Lingopack_English.dll", "Lingopack_Deutsch.dll", "Lingopack_OldEnglish.dll"});
  std::string chosen = Path("Lingopack_English.dll");
  bool flag = false;
  TFormLanguageSettings form(nullptr, &chosen, &flag);
  EXPECT_EQ(form.cbLanguages->Item(form.cbLanguages->ItemIndex()), L"English");
  Answer(L"English", true);
  ASSERT_TRUE(ShowLanguageSettings(&chosen, &flag, nullptr));
  EXPECT_EQ(chosen, Path("Lingopack_English.dll"));
  // The hook is set anew for each dialog, because it holds the item to pick.
  Answer(L"OldEnglish", true);
  ASSERT_TRUE(ShowLanguageSettings(&chosen, &flag, nullptr));
  EXPECT_EQ(chosen, Path("Lingopack_OldEnglish.dll"));
}

// OK returns true and writes the picked module's full path, even when that is the module already
// chosen. Cancel returns false and leaves both the name and the flag alone, although another item
// was picked before.
TEST_F(LanguageSettingsTest, ChoosingAnotherLanguage) {
  Add({"Lingopack_English.dll", "Lingopack_Deutsch.dll"});
  struct Case {
    const char* name;
    const wchar_t* pick;
    bool ok;
    bool result;
    const char* chosenFile;
  } cases[] = {
      {"OK with Deutsch", L"Deutsch", true, true, "Lingopack_Deutsch.dll"},
      {"OK keeping English", nullptr, true, true, "Lingopack_English.dll"},
      {"Cancel after picking", L"Deutsch", false, false, "Lingopack_English.dll"},
  };
  for (const auto& c : cases) {
    std::string chosen = Path("Lingopack_English.dll");
    bool flag = true;  // OK writes the hidden check box's state
    Answer(c.pick, c.ok);
    EXPECT_EQ(ShowLanguageSettings(&chosen, &flag, nullptr), c.result) << c.name;
    EXPECT_EQ(chosen, Path(c.chosenFile)) << c.name;
    // The flag starts as true. OK stores the unchecked box and makes it false; Cancel leaves it
    // true.
    EXPECT_EQ(flag, !c.ok) << c.name;
  }
}

// The current name matches no file in the folder, so the list has no selection. OK still counts as
// accepted and returns true, but with no item to take a path from, the name stays as it was.
TEST_F(LanguageSettingsTest, OkWithNothingSelectedKeepsTheName) {
  Add({"Lingopack_English.dll", "Lingopack_Deutsch.dll"});
  std::string chosen = Path("Lingopack_Klingon.dll");
  bool flag = true;
  Answer(nullptr, true);
  EXPECT_TRUE(ShowLanguageSettings(&chosen, &flag, nullptr));
  EXPECT_EQ(chosen, Path("Lingopack_Klingon.dll"));
}

// The dialog needs at least two usable modules to choose from. In the last case there are two
// files, but ".DLL" in capitals gives an empty display name, so only one counts. The function then
// returns false and leaves the name as it was.
TEST_F(LanguageSettingsTest, NoDialogWithoutARealChoice) {
  struct Case {
    const char* name;
    std::vector<const char*> files;
  } cases[] = {
      {"no module", {}},
      {"one module", {"Lingopack_English.dll"}},
      {"one module and a bad name", {"Lingopack_English.dll", "Lingopack_Deutsch.DLL"}},
  };
  bool shown = false;
  // The hook only records that a dialog appeared. It stays set through all cases and the bare name
  // below, so one check at the end covers them all.
  SetLanguageDialogHook([&shown](TFormLanguageSettings*) { shown = true; });
  for (const auto& c : cases) {
    // Empties the folder, since modules left from the case before would add to the count.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    for (const char* f : c.files) Add({f});
    std::string chosen = Path("Lingopack_English.dll");
    bool flag = false;
    EXPECT_FALSE(ShowLanguageSettings(&chosen, &flag, nullptr)) << c.name;
    EXPECT_EQ(chosen, Path("Lingopack_English.dll")) << c.name;
  }
  std::string bare = "Lingopack_English.dll";  // no folder: the root holds no module
  bool flag = false;
  EXPECT_FALSE(ShowLanguageSettings(&bare, &flag, nullptr));
  EXPECT_FALSE(shown);
}

// The rectangle starts at x 1920, like a second screen to the right, so a calculation from width
// and height alone would give the wrong place. With a window of 298 by 138 the expected left is
// (1920 + 3840 - 298) / 2 = 2731 and the top is (1080 - 138) / 2 = 471.
TEST_F(LanguageSettingsTest, CentredOnTheRectangle) {
  Add({"Lingopack_English.dll", "Lingopack_Deutsch.dll"});
  std::string chosen = Path("Lingopack_English.dll");
  bool flag = false;
  TRect centre = Rect(1920, 0, 3840, 1080);
  int left = 0, top = 0;
  SetLanguageDialogHook([&](TFormLanguageSettings* form) {
    // The position is read inside the hook, so the dialog must already be centred when the hook is
    // called.
    left = form->Left();
    top = form->Top();
    auto* timer = new TTimer(form);
    timer->SetInterval(10);
    timer->OnTimer = [form, timer](TObject*) {
      timer->SetEnabled(false);
      // Cancels the dialog, so that ShowLanguageSettings returns and the recorded position can be
      // checked.
      form->bCancel->Click();
    };
  });
  ShowLanguageSettings(&chosen, &flag, &centre);
  EXPECT_EQ(left, (1920 + 3840 - 298) / 2);
  EXPECT_EQ(top, (0 + 1080 - 138) / 2);
}

}  // namespace
}  // namespace app
