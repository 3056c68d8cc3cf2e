// The main window's look with real widgets (offscreen): the GUI configuration from pages and
// settings files with pieces missing, the GUI scale, the study status against a fake host, the
// hidden file menu's drawing, the question-mark menu and closing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>

#include "app/mainwindow/NavigatorStyle.h"
#include "app/mainwindow/TFormApplication.h"
#include "app/mainwindow/ToolBarSkinning.h"
#include "app/mainwindow/tests/FakeHost.h"
#include "app/mainwindow/tests/FakeStartup.h"
#include "app/mainwindow/tests/StandInOpener.h"
#include "gui/startup/ColorsAndFonts.h"
#include "gui/startup/TResourceInitialization.h"
#include "gui/widgets/StudyStatusControl.h"
#include "gui/widgets/tests/IconFile.h"
#include "fileset/testing/TestImages.h"
#include "platform/com/Library.h"
#include "platform/resources/ResourceModule.h"
#include "platform/vcl/tests/ShownMenus.h"
#include "platform/windows/Messages.h"
#include "platform/windows/tests/Pump.h"

using namespace vistrel_main;
namespace fs = std::filesystem;

namespace {

// A random number for file and folder names, so that test runs going on at the same time do not
// share files.
std::string Unique() { return std::to_string(std::random_device{}()); }

// The start-up record with its pages from a table and its settings from ini files written
// beside the test program for this record alone.
class StartupRecord : public app::TResourceInitialization {
 public:
  // Both files have to be complete before Load reads them by their common prefix. Each stream is a
  // temporary, closed at the end of its statement, so the text is on disk by then. The first text
  // goes under GUI_DEFAULTS, while the second has to bring its own section headers.
  StartupRecord(const std::string& guiDefaults, const std::string& baseIni) {
    prefix_ = "mwlook_look_" + Unique();
    const fs::path folder = fs::path(platform::ModuleFileName()).parent_path();
    ini_ = folder / (prefix_ + ".ini");
    base_ = folder / (prefix_ + "Base.ini");
    std::ofstream(ini_) << "[GUI_DEFAULTS]\n" << guiDefaults;
    std::ofstream(base_) << baseIni;
    Load(-1, prefix_);
  }
  // Removes the files through the error_code overload, since a destructor must not throw over a
  // file that is already gone.
  ~StartupRecord() override {
    std::error_code ignored;
    fs::remove(ini_, ignored);
    fs::remove(base_, ignored);
  }
  // A page that the test did not supply reads as an empty text.
  std::wstring GetText(const std::wstring& name) override {
    auto it = pages.find(name);
    return it == pages.end() ? L"" : it->second;
  }
  app::HMODULE GetImagesModule() override { return module; }
  app::TsgVersionInfoSet<std::wstring>* GetVersionInfoSet() override { return versions; }
  bool GetDesktopRect(TRect* rect) override {
    // Without a desktop set by the test the record answers that it has none, and rect is left as
    // it was.
    if (!desktop || !rect) return false;
    *rect = *desktop;
    return true;
  }

  std::map<std::wstring, std::wstring> pages;
  // The module, the version set and the desktop rectangle are borrowed: the test keeps ownership
  // and has to keep them alive while the record is in use.
  app::HMODULE module = nullptr;
  app::TsgVersionInfoSet<std::wstring>* versions = nullptr;
  const TRect* desktop = nullptr;

 private:
  std::string prefix_;
  fs::path ini_, base_;
};

class MainWindowLook : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_unique<TFormApplication>(nullptr);
    // Boxes are collected and answered with OK, so a test never waits for a user.
    form_->MessageBoxHook = [this](const std::wstring& text, const std::wstring&, uint32_t) {
      boxes_.push_back(text);
      return IDOK;
    };
    // Replaced by an empty function, so a form that wants to end the process cannot end the test
    // program.
    form_->TerminateProcess = [] {};
    // May come back null when the library cannot be loaded, which is why TearDown checks it before
    // freeing.
    module_ = platform::LoadResourceModule("Lingopack_English.dll");
  }
  void TearDown() override {
    // The form is destroyed before the module from which it was given pictures is freed.
    form_.reset();
    if (module_) platform::FreeResourceModule(module_);
  }
  std::unique_ptr<TFormApplication> form_;
  std::vector<std::wstring> boxes_;
  app::HMODULE module_ = nullptr;
};

// Sets the ratio and just two of the fonts, Title 12 and Info 7; the others keep the defaults of
// TvsFonts. The sizes checked under scaling come from these two.
app::TvsFonts Fonts(int ratio) {
  app::TvsFonts fonts(nullptr);
  fonts.Ratio = ratio;
  fonts.Title = {"DejaVu Sans", 12};
  fonts.Info = {"DejaVu Sans", 7};
  return fonts;
}

// With neither a record nor fonts the colours still arrive, and the texts, the scale of 1.0 and
// the message timer keep their built-in values. One footer colour serves the bottom bar and the
// message panel, and one date colour serves the clock and the version.
TEST_F(MainWindowLook, NoRecordAppliesOnlyColoursAndScale) {
  app::test::FakeColors colors;
  colors.colors[L"cInfo"] = 0x112233;
  colors.colors[L"cFooter"] = 0x445566;
  colors.colors[L"cDateTimeText"] = 0x0000FF;
  form_->ApplyGuiResources(nullptr, &colors, nullptr);
  EXPECT_EQ(form_->pnlPatientDetailes->Color(), 0x112233);
  EXPECT_EQ(form_->pnlBottom->Color(), 0x445566);
  EXPECT_EQ(form_->FMessagePanel->Color(), 0x445566);
  EXPECT_EQ(form_->stextDateTime->Font.Color, 0x0000FF);
  EXPECT_EQ(form_->lblVersion->Font.Color, 0x0000FF);
  EXPECT_EQ(form_->FPatientInfo->GetTextColor(), 0);  // the caption's own colour, 0
  EXPECT_EQ(form_->FGuiScale, 1.0);
  EXPECT_EQ(form_->lblVersion->Caption(), L"Version: 5.6");
  EXPECT_EQ(form_->FMessagePanel->tmrMessages->Interval(), 3000);
}

// The DICOMDIR navigator takes the main window's look: its GUI texts and pictures, colours,
// fonts and scale; without them it keeps its own.
TEST_F(MainWindowLook, NavigatorStyleComesFromTheMainWindowsLook) {
  StartupRecord record("", "");
  // The umlaut makes the later comparison meaningful: the style carries this page as UTF-8, where
  // that letter takes two bytes.
  record.pages[L"GUI_STRINGS"] = L"<GUI_STRINGS><dataset value=\"Datens\u00e4tze\"/></GUI_STRINGS>";
  record.pages[L"GUI_IMAGES"] = L"<GUI_IMAGES><dataset image=\"DATASET\"/></GUI_IMAGES>";
  record.module = module_;
  app::test::FakeColors colors;
  colors.colors[L"cTitle"] = 0x203040;
  app::TvsFonts fonts = Fonts(2);
  form_->ApplyGuiResources(&record, &colors, &fonts);
  ASSERT_EQ(form_->FGuiScale, 2.0);

  // Built from the members that ApplyGuiResources filled, so the look has to be applied before a
  // style is made.
  const ORN_browser::TNavigatorStyle style =
      MakeNavigatorStyle(form_->FResources, form_->FColors, form_->FFonts, form_->FGuiScale);
  EXPECT_EQ(style.Scale, 2.0);
  EXPECT_EQ(style.TitleFont.Name, "DejaVu Sans");
  // The size is still 12 although the scale is 2.0: the style carries unscaled font sizes and the
  // factor separately.
  EXPECT_EQ(style.TitleFont.Size, 12);
  EXPECT_EQ(style.DefaultFont.Name, fonts.Default.Name);
  EXPECT_EQ(style.DefaultFont.Size, fonts.Default.Size);
  EXPECT_EQ(style.FooterFont.Size, fonts.Footer.Size);
  EXPECT_EQ(style.GridFont.Size, fonts.Grid.Size);
  EXPECT_EQ(style.Color("cTitle", 7), TColor(0x203040));
  // The second argument is the fallback, returned for a colour name that the table does not hold.
  EXPECT_EQ(style.Color("cNoSuchColour", 7), TColor(7));
  EXPECT_EQ(style.GuiStrings, platform::WideToUtf8(record.pages[L"GUI_STRINGS"]));
  EXPECT_EQ(style.GuiImages, platform::WideToUtf8(record.pages[L"GUI_IMAGES"]));
  // The loader exists exactly when there is an images module, so the check also holds where the
  // library could not be loaded.
  EXPECT_EQ(static_cast<bool>(style.LoadImage), module_ != nullptr);
  // The grids' decoded columns go through the main window's decoding of DICOM texts.
  ASSERT_TRUE(style.DecodeText);
  // The last argument is the length in bytes. ISO_IR 100 is Latin-1, where the u umlaut is the
  // single byte FC, so the name has 6 bytes.
  EXPECT_EQ(style.DecodeText("ISO_IR 100", "M\xFCller", 6), L"M\u00FCller");
  EXPECT_EQ(style.DecodeText("", "Smith", 5), L"Smith");
  if (style.LoadImage) {
    TBitmap missing;
    // A picture that the module lacks is reported by false and does not throw.
    EXPECT_FALSE(style.LoadImage("NO_SUCH_PICTURE", missing));
  }

  // Null resources, colours and fonts are allowed and give the style's own defaults: no texts, no
  // loader, and fallback colours.
  const ORN_browser::TNavigatorStyle plain = MakeNavigatorStyle(nullptr, nullptr, nullptr, 1.0);
  const ORN_browser::TNavigatorStyle defaults;
  EXPECT_EQ(plain.Scale, 1.0);
  EXPECT_EQ(plain.TitleFont.Name, defaults.TitleFont.Name);
  EXPECT_EQ(plain.TitleFont.Size, defaults.TitleFont.Size);
  EXPECT_TRUE(plain.GuiStrings.empty());
  EXPECT_FALSE(plain.LoadImage);
  EXPECT_EQ(plain.Color("cTitle", 7), TColor(7));
}

TEST_F(MainWindowLook, GuiScaleTruncatesAndLeavesFactorOneAndBadRatiosAlone) {
  struct Case {
    int ratio;
    double scale;
  };
  // A ratio of 0 or below counts as factor 1, so a bad setting can neither collapse nor mirror the
  // window.
  const Case cases[] = {{1, 1.0}, {2, 2.0}, {0, 1.0}, {-3, 1.0}};
  for (const Case& c : cases) {
    // A new form for each case, because scaling multiplies the current sizes and a reused form
    // would carry over the previous factor.
    TFormApplication form(nullptr);
    // Alignment is switched off so that the parent's layout does not overwrite the bounds under
    // test.
    form.pnlPatientDetailes->SetAlign(alNone);
    form.pnlPatientDetailes->SetBounds(7, 3, 50, 21);
    // The unscaled width and font size are read before the look is applied, as they are the base
    // of the comparison.
    const int splitter = form.Splitter->Width();
    const int titleSize = form.gTitle->Font.Size;
    app::TvsFonts fonts = Fonts(c.ratio);
    form.ApplyGuiResources(nullptr, nullptr, &fonts);
    SCOPED_TRACE(c.ratio);
    EXPECT_EQ(form.FGuiScale, c.scale);
    const int k = static_cast<int>(c.scale);
    // With ratio 2 the bounds 7, 3, 50, 21 become 14, 6, 100, 42; with the other ratios k is 1 and
    // they stay.
    EXPECT_EQ(form.pnlPatientDetailes->Left(), 7 * k);
    EXPECT_EQ(form.pnlPatientDetailes->Top(), 3 * k);
    EXPECT_EQ(form.pnlPatientDetailes->Width(), 50 * k);
    EXPECT_EQ(form.pnlPatientDetailes->Height(), 21 * k);
    EXPECT_EQ(form.Splitter->Width(), splitter * k);
    // The title font reaches the title only through scaling.
    EXPECT_EQ(form.gTitle->Font.Size, c.scale == 1.0 ? titleSize : 24);
    if (c.scale != 1.0) {
      // The clock takes the Info font: 7 * 2 = 14.
      EXPECT_EQ(form.stextDateTime->Font.Size, 14);
    }
  }
}

TEST_F(MainWindowLook, ScaleControlByTheFactor) {
  form_->FGuiScale = 2.0;
  TPanel panel(nullptr);
  panel.SetBounds(7, 3, 50, 21);
  form_->ScaleControl(&panel);
  // Position and size are both doubled: left 14, top 6, right 14 + 100 = 114, bottom 6 + 42 = 48.
  EXPECT_EQ(panel.BoundsRect(), Rect(14, 6, 114, 48));
  form_->FGuiScale = 1.0;
  // Applied to the panel that is already scaled: factor 1 leaves it exactly as it is.
  form_->ScaleControl(&panel);
  EXPECT_EQ(panel.BoundsRect(), Rect(14, 6, 114, 48));
}

TEST_F(MainWindowLook, TextsFromGuiStringsWithMissingPieces) {
  struct Case {
    std::wstring page;
    std::wstring title, patientHeader, idTitle, studies, errorCaption, warningCaption;
  };
  // An empty page and one that does not parse leave the built-in texts, with "ID:" as the patient
  // title. A page that parses fills its gaps per entry, so a missing id gives "id: ". The title
  // joins product and version with a dash, shows the version alone if the product is empty, and
  // falls back to the product name if both are empty.
  const Case cases[] = {
      {L"", L"Vistrel", L"patient", L"ID:", L"Studies", L"Error", L"Warning"},
      {L"<GUI_STRINGS><broken></GUI_STRINGS>", L"Vistrel", L"patient", L"ID:", L"Studies", L"Error", L"Warning"},
      {L"<GUI_STRINGS/>", L"Vistrel - Version: 5.6", L"patient", L"id: ", L"Studies", L"Error", L"Warning"},
      {L"<GUI_STRINGS><msgErrorCaption value=\"Fehler\"/></GUI_STRINGS>", L"Vistrel - Version: 5.6", L"patient",
       L"id: ", L"Studies", L"Fehler", L"Warning"},
      {L"<GUI_STRINGS><product_name value=\"\"/></GUI_STRINGS>", L"Version: 5.6", L"patient", L"id: ", L"Studies",
       L"Error", L"Warning"},
      {L"<GUI_STRINGS><product_name value=\"\"/><version value=\"\"/></GUI_STRINGS>", L"Vistrel", L"patient",
       L"id: ", L"Studies", L"Error", L"Warning"},
      {L"<GUI_STRINGS><patient value=\"Patient\"/><id value=\"PID\"/><studies value=\"Exams\"/>"
       L"<msgWarningCaption/></GUI_STRINGS>",
       L"Vistrel - Version: 5.6", L"Patient", L"PID: ", L"Exams", L"Error", L"Warning"},
  };
  for (const Case& c : cases) {
    TFormApplication form(nullptr);
    StartupRecord record("", "");
    if (!c.page.empty()) record.pages[L"GUI_STRINGS"] = c.page;
    form.ApplyGuiResources(&record, nullptr, nullptr);
    SCOPED_TRACE(platform::WideToUtf8(c.page));
    EXPECT_EQ(form.gTitle->Caption(), c.title);
    EXPECT_EQ(form.FPatientInfo->Header(), c.patientHeader);
    EXPECT_EQ(form.FPatientInfo->lblIDTitle->Caption(), c.idTitle);
    EXPECT_EQ(form.Texts.FStudiesTitle, c.studies);
    EXPECT_EQ(form.Texts.msgErrorCaption, c.errorCaption);
    EXPECT_EQ(form.Texts.msgWarningCaption, c.warningCaption);
    // The members keep the product name and version whatever the page says.
    EXPECT_EQ(form.Texts.FProductName, L"Vistrel");
    EXPECT_EQ(form.Texts.FVersionText, L"Version: 5.6");
  }
}

TEST_F(MainWindowLook, BehaviourFlagsFromGuiDefaults) {
  struct Case {
    std::string defaults;
    int measurement;
    bool autoRun, link, inverse, promptAnotherStudy;
    int32_t linkAutomated;
  };
  // Tool names and truth values are read without regard to case, and yes, TRUE and 1 all switch a
  // flag on. A name that is not known gives measurement 0, the same as no setting.
  // PromptAnotherStudy is the one flag that starts out true.
  const Case cases[] = {
      {"", 0, false, false, false, true, 0},
      {"DefaultMeasurement=ellipse\nAutoRun=yes\nLink=TRUE\n", 1, true, true, false, true, 0},
      {"DefaultMeasurement=AngleBtLines\nInverse=1\nPromptAnotherStudy=no\nLinkAutomated=True\n", 4, false, false,
       true, false, 1},
      {"DefaultMeasurement=DISTANCE\n", 0, false, false, false, true, 0},
      {"DefaultMeasurement=square\n", 0, false, false, false, true, 0},
      {"DefaultMeasurement=Arrow\nStackToolsPanelFix=0\n", 9, false, false, false, true, 0},
  };
  for (const Case& c : cases) {
    TFormApplication form(nullptr);
    int linkClicks = 0;
    // The counter takes the place of the button's own handler before the look is applied, so
    // clicks made during configuration are counted.
    form.tbLink->OnClick = [&](TObject*) { ++linkClicks; };
    StartupRecord record(c.defaults, "");
    form.ApplyGuiResources(&record, nullptr, nullptr);
    SCOPED_TRACE(c.defaults);
    EXPECT_EQ(form.FMeasurementType, c.measurement);
    EXPECT_EQ(form.FAutoRun, c.autoRun);
    EXPECT_EQ(form.tbLink->Down(), c.link);
    EXPECT_EQ(linkClicks, 1);  // the handler runs whatever the state
    EXPECT_EQ(form.tbInverse->Down(), c.inverse);
    EXPECT_EQ(form.FPromptAnotherStudy, c.promptAnotherStudy);
    EXPECT_EQ(form.FLinkAutomated, c.linkAutomated);
  }
}

TEST_F(MainWindowLook, BaseIniValuesPollingHelpPathAndPlacement) {
  // The process id keeps the file name apart from that of another run on the same machine.
  const std::string guide =
      (std::filesystem::temp_directory_path() / ("vistrel_guide_" + std::to_string(::getpid()) + ".pdf")).string();
  std::ofstream(guide) << "%PDF-1.4\n";
  StartupRecord record("PollingDelay=500\nHelpPath=" + guide + "\n",
                       "[GUI CONFIG]\nStudiesPanelHideRightBound=25\nStudiesPanelHideLeftBound=x\n"
                       "StudiesPanelHideDelay=900\n");
  // A named local rather than a temporary, because the record keeps just a pointer to it.
  const TRect desktop = Rect(10, 20, 810, 620);
  record.desktop = &desktop;
  form_->ApplyGuiResources(&record, nullptr, nullptr);
  // The bounds and the delay come from the GUI CONFIG section of the base file, while PollingDelay
  // and HelpPath come from the defaults of the first file.
  EXPECT_EQ(form_->FStudiesPanelHideRightBound, 25);
  EXPECT_EQ(form_->FStudiesPanelHideLeftBound, -10);  // not a number: kept
  EXPECT_EQ(form_->FStudiesPanelHideDelay, 900);
  EXPECT_EQ(form_->FEnableInfoPanelPin, 0);
  // The setting asks for 500 but the timer ends up at 2000, so the value is not taken over as it
  // stands; without a record the interval is 3000.
  EXPECT_EQ(form_->FMessagePanel->tmrMessages->Interval(), 2000);
  EXPECT_EQ(form_->FHelpPath, guide);
  // The window takes the record's rectangle whole, left 10 to right 810 and top 20 to bottom 620.
  EXPECT_EQ(form_->BoundsRect(), desktop);
  // Help hands the help document to the desktop's opener.
  const vistrel_main::testing::StandInOpener opener;
  form_->pmiHelp->Click();
  // Exactly one document is opened, and its path arrives unchanged.
  EXPECT_EQ(opener.Opened(), std::vector<std::string>{guide});
  std::filesystem::remove(guide);
}

TEST_F(MainWindowLook, MissingVersionRecordRaisesItsErrorAndKeepsTheVersionLabel) {
  app::TsgVersionInfoSet<std::wstring> empty;
  // A cleared set has no version record at all, unlike the set further down, which was read from a
  // program without a version resource.
  empty.Clear();
  StartupRecord record("", "");
  record.versions = &empty;
  EXPECT_THROW(form_->ApplyGuiResources(&record, nullptr, nullptr), std::range_error);
  // The label is untouched by the failed call, so the error is raised before a new version text
  // reaches it.
  EXPECT_EQ(form_->lblVersion->Caption(), L"Version: 5.6");
  // A record whose resource holds no FileVersion says so: the test program has no version
  // resource, so its record reads "Unavailable".
  app::TsgVersionInfoSet<std::wstring> withoutResource;
  record.versions = &withoutResource;
  // The same form accepts a second configuration after the first one threw.
  form_->ApplyGuiResources(&record, nullptr, nullptr);
  EXPECT_EQ(form_->lblVersion->Caption(), L"Version: Unavailable");
}

TEST_F(MainWindowLook, TradeMarkShownLoadedOrHidden) {
  struct Case {
    std::wstring page;
    bool visible;
    int width;
  };
  // No page leaves the image control visible but without a picture. A picture that is found gives
  // its own width, 400, and a name that the module lacks hides the control. The middle case needs
  // the images module to have loaded.
  const Case cases[] = {{L"", true, 0},
                        {L"<GUI_IMAGES><trade_mark image=\"ABOUT\"/></GUI_IMAGES>", true, 400},
                        {L"<GUI_IMAGES><trade_mark image=\"NO_SUCH\"/></GUI_IMAGES>", false, 0}};
  for (const Case& c : cases) {
    TFormApplication form(nullptr);
    StartupRecord record("", "");
    record.module = module_;
    if (!c.page.empty()) record.pages[L"GUI_IMAGES"] = c.page;
    form.ApplyGuiResources(&record, nullptr, nullptr);
    EXPECT_EQ(form.imgTrademark->Visible(), c.visible);
    EXPECT_EQ(form.imgTrademark->Picture()->Width(), c.width);
  }
}

// Sections that name no picture lists use the 16 x 16 ones, and sections that name the 24 x 24
// lists use those. Pictures are appended in the order in which the bars are handled, so an image
// index depends on the sections before it.
TEST_F(MainWindowLook, ToolBarsSkinnedFromTheMainFormPage) {
  StartupRecord record("", "");
  record.module = module_;
  record.pages[L"GUI_MAIN_FORM"] =
      L"<GUI_MAIN_FORM>"
      L"<tbPatients button_width=\"30\" button_height=\"30\"><tbZoom image=\"MENU_ZOOM\"/>"
      L"<tbPan image=\"MENU_PAN\"/></tbPatients>"
      L"<tbSystemButtons button_width=\"30\" button_height=\"30\"><tbClose image=\"MENU_ERASE\"/></tbSystemButtons>"
      L"<tbStudiesSystem normal_il=\"ilNormal24x24\" store_il=\"ilStore24x24\" hot_il=\"ilHot24x24\" "
      L"disabled_il=\"ilDisabled24x24\" button_width=\"24\" button_height=\"24\">"
      L"<tbStudiesPanelPin image=\"MENU_ZOOM\"/></tbStudiesSystem>"
      L"<tbPatientInfo normal_il=\"ilNormal24x24\" store_il=\"ilStore24x24\" hot_il=\"ilHot24x24\" "
      L"disabled_il=\"ilDisabled24x24\" button_width=\"28\" button_height=\"28\">"
      L"<tbNextPatient image=\"MENU_ROTRIGHT\"/></tbPatientInfo>"
      L"<popupBitmaps><pmiAbout bitmap=\"MENU_EDIT\"/><pmiHelp/></popupBitmaps>"
      L"</GUI_MAIN_FORM>";
  record.pages[L"GUI_MENU_ITEMS"] =
      L"<GUI_MENU_ITEMS><about_popup><pmiAbout value=\"About...\"/></about_popup><dicom_print/></GUI_MENU_ITEMS>";
  form_->ApplyGuiResources(&record, nullptr, nullptr);
  EXPECT_EQ(form_->tbPatients->ButtonHeight, 30);
  EXPECT_EQ(form_->tbPatients->Images, form_->ilNormal16x16);
  // Zoom and pan from tbPatients and close from tbSystemButtons share this list, which puts close
  // last, at index 2.
  EXPECT_EQ(form_->ilNormal16x16->Count(), 3);
  EXPECT_EQ(form_->ilNormal16x16->Width, 22);
  EXPECT_EQ(form_->tbClose->ImageIndex(), 2);
  EXPECT_FALSE(form_->tbPatients->ShowCaptions);
  // The studies panel's bar shows its pictures alone too: a caption under a 24-pixel button's
  // picture would be cut.
  auto* studiesBar = dynamic_cast<TToolBar*>(form_->FindComponent("tbStudiesPanel"));
  ASSERT_NE(studiesBar, nullptr);
  EXPECT_EQ(studiesBar->Images, form_->ilNormal24x24);
  EXPECT_FALSE(studiesBar->ShowCaptions);
  EXPECT_EQ(form_->pnlStudiesTitle->Height(), 30);
  EXPECT_EQ(form_->pnlTop->Height(), 36);
  EXPECT_EQ(form_->FPatientInfo->tbrNextTools->Images, form_->ilNormal24x24);
  EXPECT_EQ(form_->FPatientInfo->tbrNextTools->ButtonHeight, 28);
  EXPECT_EQ(form_->pmiAbout->Caption(), L"About...");
  // The menu page parsed but has no entry for this item, so its caption is the fallback text and
  // not the form's original caption.
  EXPECT_EQ(form_->pmiHelp->Caption(), L"help...");
  EXPECT_TRUE(form_->pmiAbout->HasBitmap());
  EXPECT_FALSE(form_->pmiHelp->HasBitmap());  // no bitmap named
}

// Each of the four bars of the top strip is skinned from its own section: tbPatients,
// tbSystemButtons, tbViewMode and tbAdvanced, with their button sizes and picture lists;
// tbAdvanced sizes itself to its buttons afterwards (AutoSize on), as the other two side bars.
TEST_F(MainWindowLook, EachTopBarIsSkinnedFromItsOwnSection) {
  StartupRecord record("", "");
  record.module = module_;
  record.pages[L"GUI_MAIN_FORM"] =
      L"<GUI_MAIN_FORM>"
      L"<tbPatients button_width=\"30\" button_height=\"30\"><tbZoom image=\"MENU_ZOOM\"/></tbPatients>"
      L"<tbSystemButtons button_width=\"30\" button_height=\"30\"><tbClose image=\"MENU_ERASE\"/></tbSystemButtons>"
      L"<tbViewMode button_width=\"30\" button_height=\"30\"><tbHP image=\"MENU_PAN\"/></tbViewMode>"
      L"<tbAdvanced normal_il=\"ilNormal24x24\" store_il=\"ilStore24x24\" hot_il=\"ilHot24x24\" "
      L"disabled_il=\"ilDisabled24x24\" button_width=\"34\" button_height=\"34\">"
      L"<tbAdvancedTools image=\"MENU_EDIT\"/></tbAdvanced>"
      L"</GUI_MAIN_FORM>";
  form_->ApplyGuiResources(&record, nullptr, nullptr);
  // Finds the bars by component name. The cast gives null both for a missing component and for one
  // that is no toolbar, hence the assertions before use.
  auto bar = [this](const char* name) { return dynamic_cast<TToolBar*>(form_->FindComponent(name)); };
  TToolBar *system = bar("tbSystemButtons"), *viewMode = bar("tbViewMode"), *advanced = bar("tbAdvanced");
  ASSERT_NE(system, nullptr);
  ASSERT_NE(viewMode, nullptr);
  ASSERT_NE(advanced, nullptr);
  // The parents are checked as well, because a section can reach its buttons only on the bar that
  // holds them.
  EXPECT_EQ(form_->tbClose->Parent(), system);
  EXPECT_EQ(form_->tbAbout->Parent(), system);
  EXPECT_EQ(form_->tbHP->Parent(), viewMode);
  EXPECT_EQ(form_->tbAdvancedTools->Parent(), advanced);
  EXPECT_EQ(form_->tbZoom->Parent(), form_->tbPatients);
  // tbPatients keeps its own section's size and list, not the last section's.
  EXPECT_EQ(form_->tbPatients->ButtonHeight, 30);
  EXPECT_EQ(form_->tbPatients->Images, form_->ilNormal16x16);
  EXPECT_EQ(system->ButtonHeight, 30);
  EXPECT_EQ(system->Images, form_->ilNormal16x16);
  EXPECT_EQ(viewMode->Images, form_->ilNormal16x16);
  EXPECT_EQ(advanced->ButtonHeight, 34);
  EXPECT_EQ(advanced->Images, form_->ilNormal24x24);
  EXPECT_EQ(form_->ilNormal16x16->Count(), 3);  // zoom, close, HP
  EXPECT_EQ(form_->tbHP->ImageIndex(), 2);
  // The first picture in the 24 x 24 list, which this form fills from tbAdvanced alone.
  EXPECT_EQ(form_->tbAdvancedTools->ImageIndex(), 0);
  EXPECT_TRUE(advanced->AutoSize);
  for (TToolBar* side : {system, viewMode, advanced}) {
    // Sums the visible buttons, since hidden ones take no room on the bar; a fixed width would
    // fail this comparison.
    int buttons = 0;
    for (int i = 0; i < side->ButtonCount(); ++i)
      if (side->Buttons(i)->Visible()) buttons += side->Buttons(i)->Width();
    EXPECT_EQ(side->Width(), buttons) << side->Name() << ": as wide as its buttons";
  }
}

// A menu bitmap the images module lacks: the load's error leaves the configuration.
TEST_F(MainWindowLook, AMissingMenuBitmapLeavesTheConfiguration) {
  StartupRecord record("", "");
  record.module = module_;
  record.pages[L"GUI_MAIN_FORM"] =
      L"<GUI_MAIN_FORM><popupBitmaps><pmiHelp bitmap=\"NO_SUCH\"/></popupBitmaps></GUI_MAIN_FORM>";
  record.pages[L"GUI_MENU_ITEMS"] = L"<GUI_MENU_ITEMS><about_popup><pmiAbout value=\"About...\"/></about_popup></GUI_MENU_ITEMS>";
  // Stricter than the trade mark, where a missing picture hides the control: here the load error
  // passes through ApplyGuiResources to the caller.
  EXPECT_THROW(form_->ApplyGuiResources(&record, nullptr, nullptr), std::runtime_error);
  EXPECT_FALSE(form_->pmiHelp->HasBitmap());
}

TEST_F(MainWindowLook, WithoutMainFormPageListsAndToolBarsStay) {
  StartupRecord record("", "");
  record.module = module_;
  // One picture is put in beforehand, so that a count of 1 afterwards shows that the list was
  // neither cleared nor refilled.
  form_->ilNormal16x16->AddMasked(form_->imgTrademark->Picture(), clBlack);
  form_->ApplyGuiResources(&record, nullptr, nullptr);
  EXPECT_EQ(form_->ilNormal16x16->Count(), 1);
  EXPECT_EQ(form_->tbPatients->Images, nullptr);
  EXPECT_TRUE(form_->tbPatients->ShowCaptions);
  EXPECT_TRUE(dynamic_cast<TToolBar*>(form_->FindComponent("tbStudiesPanel"))->ShowCaptions);
  // The top strip keeps its unskinned height of 44; the skinned bars above brought it to 36.
  EXPECT_EQ(form_->pnlTop->Height(), 44);
}

// --- Hidden file menu, question-mark menu, closing ---

TEST_F(MainWindowLook, HiddenFileMenuMeasuresAndDrawsItsCaptions) {
  // The File button is where the menu, and so opening another file set, is reached.
  EXPECT_EQ(form_->tbFile->DropdownMenu, form_->PopupMenuHidden);
  for (TMenuItem* item : {form_->opendicomdirfile1, form_->openfolder1, form_->exit1})
    EXPECT_TRUE(static_cast<bool>(item->OnClick)) << platform::WideToUtf8(item->Caption());
  TBitmap target;
  target.SetSize(100, 20);
  // Each item is measured through its own handler, which returns the size through the two
  // reference arguments. The separator asks for 100 x 5, and a command for a height of 20 and at
  // least the width of its caption.
  for (TMenuItem* item : {form_->opendicomdirfile1, form_->openfolder1, form_->exit1, form_->N1}) {
    int width = 0, height = 0;
    item->OnMeasureItem(item, target.Canvas(), width, height);
    if (item == form_->N1) {
      EXPECT_EQ(width, 100);
    } else {
      EXPECT_GE(width, 100);
      EXPECT_GE(width, target.Canvas()->TextWidth(item->Caption())) << "the caption does not fit";
    }
    EXPECT_EQ(height, item == form_->N1 ? 5 : 20);
  }
  // Each command item fills its row and writes its caption on it, selected or not: the row
  // holds pixels other than its background (the caption's), more of them for a longer caption.
  const std::pair<TOwnerDrawState, TColor> states[] = {{odSelected, ColorToRGB(clBackground)}, {0, 0xFFFFFF}};
  for (TMenuItem* item : {form_->opendicomdirfile1, form_->openfolder1, form_->exit1}) {
    for (const auto& [state, colour] : states) {
      SCOPED_TRACE(platform::WideToUtf8(item->Caption()) + (state ? " selected" : ""));
      const int width = 160;
      target.SetSize(width, 20);
      item->OnAdvancedDrawItem(item, target.Canvas(), Rect(0, 0, width, 20), state);
      // A pixel near the top right corner lies beyond the caption, so it shows the background and
      // proves that the row was filled to its end.
      EXPECT_EQ(ColorToRGB(target.Canvas()->Pixel(width - 2, 1)), colour);
      int ink = 0, inkRight = 0;
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < width; ++x)
          if (ColorToRGB(target.Canvas()->Pixel(x, y)) != uint32_t(colour)) {
            // Every pixel that differs from the background counts as part of the caption, and the
            // rightmost one tells how far the text reaches.
            ++ink;
            inkRight = std::max(inkRight, x);
          }
      EXPECT_GT(ink, 20) << "a blank row: no caption drawn";
      // The caption starts at the left margin and ends about where its measured width says.
      const int textWidth = target.Canvas()->TextWidth(item->Caption());
      EXPECT_GT(inkRight, textWidth / 2);
      // The limit is the text width plus 20 pixels. For a caption 60 pixels wide, the last drawn
      // column has to lie between 31 and 79.
      EXPECT_LT(inkRight, textWidth + 16 + 4);
    }
  }
  form_->N1->OnAdvancedDrawItem(form_->N1, target.Canvas(), Rect(0, 0, 100, 5), odSelected);
  // The separator shows a grey line through its middle even when it is drawn as selected.
  EXPECT_EQ(ColorToRGB(target.Canvas()->Pixel(50, 2)), 0x808080u);
  EXPECT_TRUE(form_->PopupMenuHidden->OwnerDraw);
}

TEST_F(MainWindowLook, AboutButtonPopsTheQuestionMenuUnderItsLeftEdge) {
  form_->OnShow = nullptr;  // no start timer: nothing opens a file set
  form_->Show();
  // Lays out the bar now, so that the button's position is final before it is converted to screen
  // coordinates.
  form_->tbPatients->AlignControls();
  // The window stands so that the button is near the screen's left edge, where the menu fits.
  auto popAt = [&](int windowLeft, TPoint& origin) {
    // Moves the window so that the button, not the window, lands at windowLeft. With the form at
    // 100 and the button at screen x 700, the new left is 40 - 700 + 100 = -560, which puts the
    // button at 40.
    form_->SetBounds(windowLeft - form_->tbAbout->ClientToScreen(Point(0, 0)).x + form_->Left(), 0, 1280, 600);
    Application->ProcessMessages();
    // The bottom left corner of the button, taken after the move has been processed, is the point
    // where the menu should open.
    origin = form_->tbAbout->ClientToScreen(Point(0, form_->tbAbout->Height()));
    form_->tbAbout->Click();
    TRect item;
    // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda has to return
    // a rectangle.
    EXPECT_TRUE(ShownItemRect(form_->pmQuestion, form_->pmiHelp, item));
    return item;
  };
  TPoint origin, moved;
  const TRect first = popAt(40, origin);
  const TRect again = popAt(40, origin);
  // Opening twice at the same place must give the same position; a menu that drifted or depended
  // on the first opening would show here.
  EXPECT_EQ(first, again);
  EXPECT_GE(first.Left, origin.x);
  EXPECT_LT(first.Left, origin.x + 10);
  EXPECT_GE(first.Top, origin.y);
  EXPECT_LT(first.Top, origin.y + 10);
  const TRect shifted = popAt(90, moved);
  // The menu moves by exactly as many pixels as the button does, so it follows the button and not
  // a fixed screen position.
  EXPECT_EQ(shifted.Left - first.Left, moved.x - origin.x);
  form_->Hide();
}

TEST_F(MainWindowLook, CloseFreesAndStopsOnlyARunningClock) {
  TCloseAction action = caHide;
  form_->FormClose(nullptr, action);  // never shown: no clock, no timer call
  EXPECT_EQ(action, caFree);
  // Stands for a shown window by giving the clock a non-zero id and starting a real timer under
  // it, so that closing has something to stop. An id of 0 means that no clock runs.
  form_->FClockTimerId = reinterpret_cast<uintptr_t>(form_->stextDateTime);
  platform::SetTimer(form_->Handle(), form_->FClockTimerId, 1000);
  form_->FormClose(nullptr, action);
  EXPECT_EQ(form_->FClockTimerId, 0u);
}

// Showing the window presses the default tool of the settings: its button goes down and its
// handler runs. A value that names no tool releases all four, so no tool is down at show time;
// from the first tool choice on, exactly one tool of the group is down.
TEST_F(MainWindowLook, DefaultToolAtShowAndOneToolDownFromTheFirstChoice) {
  using Button = TToolButton* TFormApplication::*;
  // The seven tools that exclude one another, listed with the names used in the table and in the
  // joined results below.
  const std::pair<const char*, Button> group[] = {
      {"zoom", &TFormApplication::tbZoom},           {"voi", &TFormApplication::tbVOI},
      {"pan", &TFormApplication::tbPan},             {"navigator", &TFormApplication::tbNavigator},
      {"magnifier", &TFormApplication::tbMagnifier}, {"measurement", &TFormApplication::tbMeasurement},
      {"edge", &TFormApplication::tbEdgeEnhancement}};
  struct Case {
    std::string defaults;
    std::string down;     // the one button of the group down after showing, "" for none
    std::string clicked;  // the handler run while showing, "" for none
  };
  const Case cases[] = {
      {"", "zoom", ""},  // no setting: the buttons keep their first states
      {"DefaultTool=\n", "zoom", ""},
      {"DefaultTool=Zoom\n", "zoom", "zoom"},
      {"DefaultTool=pan\n", "pan", "pan"},
      {"DefaultTool=WindowLevel\n", "voi", "voi"},
      {"DefaultTool=NAVIGATOR\n", "navigator", "navigator"},
      {"DefaultTool=\"PAN \"\n", "", ""},  // a trailing blank names no tool
      {"DefaultTool=Window Level\n", "", ""},
      {"DefaultTool=Magnifier\n", "", ""},  // not a default tool: released like the others
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defaults);
    TFormApplication form(nullptr);
    form.TerminateProcess = [] {};
    StartupRecord record(c.defaults, "");
    form.ApplyGuiResources(&record, nullptr, nullptr);
    std::vector<std::string> clicks;
    for (const auto& [name, button] : group) {
      // The original handler is kept and still called, so the button behaves as before and the
      // click is noted as well. The name is copied by an init-capture, since a lambda could not
      // capture a structured binding before C++20.
      auto handler = (form.*button)->OnClick;
      (form.*button)->OnClick = [&clicks, handler, name = std::string(name)](TObject* sender) {
        clicks.push_back(name);
        if (handler) handler(sender);
      };
    }
    // The handlers are wrapped after the configuration and before this call, so the list holds
    // just the clicks made while showing.
    form.Show();  // runs the show handler
    platform::KillTimer(form.Handle(), form.StartTimerId());  // no file set is opened here
    const auto downs = [&] {
      // Joins the names with commas, so two buttons down at once read like "zoom,pan" and fail
      // against a single name.
      std::string down;
      for (const auto& [name, button] : group)
        if ((form.*button)->Down()) down += (down.empty() ? "" : ",") + std::string(name);
      return down;
    };
    EXPECT_EQ(downs(), c.down);
    // Compared before the clicks below add to the list.
    EXPECT_EQ(clicks, c.clicked.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.clicked});

    // The user's choice, then a stack window's choice relayed, then the same button again.
    form.tbMagnifier->Click();
    EXPECT_EQ(downs(), "magnifier");
    // A tool chosen in a stack window arrives as a number; 3 is pan, and it releases the magnifier
    // here as a click would.
    form.OnStackWindowTool(0, 3);
    EXPECT_EQ(downs(), "pan");
    // The second click on a button that is already down must not release it, or the group would be
    // left without a tool.
    form.tbPan->Click();
    EXPECT_EQ(downs(), "pan");
    form.tbVOI->Click();
    EXPECT_EQ(downs(), "voi");
  }
}

// The message line on the bottom bar leaves the room of the clock, the version and the
// progress bar, whatever their texts and the window's width.
TEST_F(MainWindowLook, MessageLineKeepsClearOfTheBottomBarsLabels) {
  StartupRecord record("", "");
  form_->ApplyGuiResources(&record, nullptr, nullptr);
  form_->Show();
  // Stops the start timer, so that no file set is opened while the layout is measured.
  platform::KillTimer(form_->Handle(), form_->StartTimerId());
  // A wide and a narrow window, because the line's width is what is left over between the version
  // and the clock.
  for (int width : {1280, 700}) {
    SCOPED_TRACE(width);
    form_->SetBounds(0, 0, width, 500);
    // Longer texts than the defaults are set first and the line is fitted afterwards; the other
    // order would measure the old labels.
    form_->lblVersion->SetCaption(L"Version: 5.6.12345");
    form_->stextDateTime->SetCaption(L"12/11/2026  20:25  ");
    form_->FitMessageLine();
    const TControl* line = form_->FMessagePanel.get();
    const TControl* version = form_->lblVersion;
    const TControl* clock = form_->stextDateTime;
    EXPECT_EQ(line->Align(), alLeft);
    // The bar reads: spacer, version, divider, message line ... clock at the right end.
    EXPECT_GT(version->Left(), 0);
    // Strictly less, as the divider still needs room between the version and the line.
    EXPECT_LT(version->Left() + version->Width(), line->Left());
    // Touching is allowed here, overlapping is not.
    EXPECT_LE(line->Left() + line->Width(), clock->Left());
    EXPECT_EQ(clock->Left() + clock->Width(), form_->pnlBottom->ClientWidth());
  }
}

// --- Study status with a fake host ---

struct StatusBox : iSTUDY_BOX {
  // Records just what the status code touches: the study key, the hint and the picture. The other
  // answers are fixed and empty, so this box cannot be used for tests about tiles.
  int study = -1;
  std::wstring hint;
  bool imageShown = false;
  int imageWidth = 0;
  void SetAttachments(const std::string&, std::function<void(const std::string&)>) override {}
  void SetStatusHint(const std::wstring& text) override { hint = text; }
  void SetStatusImage(bool show, TBitmap* bitmap) override {
    imageShown = show;
    // Width 0 stands for a null bitmap, which may come with show either on or off.
    imageWidth = bitmap ? bitmap->Width() : 0;
  }
  void ApplyGuiSettings(TResourceInitialization*) override {}
  void SetLossyState(int) override {}
  void SetCallbacks(const TStudyBoxCallbacks&) override {}
  int StudyKey() override { return study; }
  bool IsEnabled() override { return true; }
  bool IsExpanded() override { return false; }
  bool Expand() override { return false; }
  bool Collapse() override { return false; }
  void Reopen() override {}
  bool IsSortingForwardDown() override { return false; }
  void PressSortingForward() override {}
  int TileCount() override { return 0; }
  iSTACK_INFO* Tile(int) override { return nullptr; }
  int ImageTotal() override { return 0; }
  void StartNavigatorForward() override {}
  iSTACK_INFO* FindStackInfo(int, int, int) override { return nullptr; }
  bool AreAllStacksLossy() override { return false; }
};

// Boxes in reverse study order, as a panel sorted backwards holds them.
struct StatusPanel : iSTUDIES_PANEL {
  TPanel panel{nullptr};
  std::vector<std::unique_ptr<StatusBox>> boxes;
  int selected = -1;
  TControl* Control() override { return &panel; }
  void SetCallbacks(const TStudiesPanelCallbacks&) override {}
  // Inserts at the front whichever of the two add functions is called, so studies 0, 1, 2 end up
  // as 2, 1, 0. Code that took a study number for a box position would then hit the wrong box.
  iSTUDY_BOX* Add(int32_t study) {
    auto box = std::make_unique<StatusBox>();
    box->study = study;
    boxes.insert(boxes.begin(), std::move(box));
    // The new box is fetched from the vector, because the local pointer is empty after the move.
    return boxes.front().get();
  }
  iSTUDY_BOX* AddStudyFirst(const std::wstring&, int32_t study, int32_t) override { return Add(study); }
  iSTUDY_BOX* AddStudyLast(const std::wstring&, int32_t study, int32_t) override { return Add(study); }
  int GetStackCount() override { return 0; }
  int GetPreferredWidth() override { return 60; }
  void ReverseStudyOrder() override {}
  void StopStudyNavigators() override {}
  int BoxCount() override { return static_cast<int>(boxes.size()); }
  iSTUDY_BOX* Box(int position) override { return boxes.at(position).get(); }
  int GetLastStackIndex() override { return -1; }
  int CheckEnabledStudy() override { return boxes.empty() ? -1 : 0; }
  int FindStudyByStackIndex(int) override { return -1; }
  int GetFirstExpandedStackIndex() override { return -1; }
  iSTACK_INFO* GetStackInfo(int, bool) override { return nullptr; }
  int GetStackIndexByWindow(platform::WindowHandle) override { return -1; }
  void ExpandStudiesWithOpenStacks() override {}
  bool HandleMouseWheel(int, int, int, bool& handled) override { return handled = false; }
  bool AreAllStacksLossy() override { return false; }
  // The study picked in the panel, -1 for none; tests set it directly.
  int SelectedStudyKey() override { return selected; }
  // Looks the box up by study key and not by position. The cast holds because Add makes nothing
  // but StatusBox objects.
  StatusBox* BoxOf(int study) { return static_cast<StatusBox*>(FindStudyBox(study)); }
};

class StudyStatus : public ::testing::Test {
 protected:
  // Writes a small DICOM folder, opens it in a real form and then starts the study status against
  // the fake host. The order counts: the boxes have to exist before the status texts can be
  // applied to them.
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("mwlook_status_" + Unique());
    fs::create_directories(folder_ / "IMG");
    for (int s = 0; s < 3; ++s) {
      ORN_dicom::testing::TestImage image;
      image.patientID = "PID1";
      image.patientName = "Status^Patient";
      image.studyUID = "1.2.3." + std::to_string(s + 1);
      image.seriesUID = image.studyUID + ".1";
      image.sopInstance = image.seriesUID + ".1";
      image.studyDate = "2004010" + std::to_string(s + 1);
      image.instanceNumber = 1;
      ASSERT_TRUE(ORN_dicom::testing::WriteTestImage((folder_ / "IMG" / ("IM" + std::to_string(s))).string(), image));
    }
    {
      // Lives in a block of its own, so that the file set is destroyed before the form opens the
      // same folder.
      ORN_dicom::TanDicomFileSet set;
      ASSERT_TRUE(set.BuildFromFolder(folder_.string(), false)) << set.GetLastError();
      ASSERT_TRUE(set.BuildStacks(true));
      ASSERT_TRUE(set.SaveDicomDir(false));
    }
    app::test::WriteIcon((folder_ / "green.ico").string(), 16, 0x00C000);
    app::test::WriteIcon((folder_ / "red.ico").string(), 16, 0x0000C0);

    TMainWindowParts parts;
    parts.MakeStudiesPanel = [this] {
      auto panel = std::make_unique<StatusPanel>();
      // A plain pointer into the panel, which belongs to the form; it is not to be used after
      // form_ has been reset.
      panel_ = panel.get();
      return std::unique_ptr<iSTUDIES_PANEL>(std::move(panel));
    };
    form_ = std::make_unique<TFormApplication>(nullptr, parts);
    // The form looks for its file set beside the program, so this path leads it to the folder
    // written above.
    form_->ExecutableFolderPath = folder_.string() + "/";
    form_->MessageBoxHook = [this](const std::wstring& text, const std::wstring&, uint32_t) {
      boxes_.push_back(text);
      return IDOK;
    };
    form_->TerminateProcess = [] {};
    form_->OpenStandaloneFileSet();
    // Opening goes on through posted messages, so the loop has to be pumped until the boxes are
    // complete; counting them earlier could find fewer than three.
    ASSERT_TRUE(platform::testing::PumpUntil([this] { return form_->FStudyBoxesComplete; }));
    ASSERT_TRUE(panel_);
    ASSERT_EQ(panel_->boxes.size(), 3u);

    host_ = vistrel_main::test::InstallFakeHost();
    // Statuses 2 and 3 have icons and 5 has none, which gives the tests one status that shows a
    // picture and one that hides it.
    const std::wstring definitions =
        L"<Statuses><Status StatusID=\"2\" StatusName=\"read\" DisplayName=\"Read\" Manual=\"true\" "
        L"IconFileName=\"green.ico\"/><Status StatusID=\"3\" StatusName=\"reported\" DisplayName=\"Reported\" "
        L"Manual=\"true\" IconFileName=\"red.ico\"/><Status StatusID=\"5\" StatusName=\"plain\" "
        L"DisplayName=\"Plain\" Manual=\"true\"/></Statuses>";
    // All three studies start with status 2, the value expected again after a refused change.
    const std::wstring states =
        L"<Studies><Study StudyUID=\"1.2.3.1\" StatusID=\"2\"/><Study StudyUID=\"1.2.3.2\" StatusID=\"2\"/>"
        L"<Study StudyUID=\"1.2.3.3\" StatusID=\"2\"/></Studies>";
    ASSERT_TRUE(form_->StartStudyStatus(definitions, platform::Utf8ToWide(folder_.string()), states));
  }
  void TearDown() override {
    // The form is closed before its folder is deleted, as it may still hold files there.
    form_.reset();
    // The next test's host replaces this one; nothing here points at it any more.
    fs::remove_all(folder_);
  }
  // The user's pick in the status menu.
  void Pick(int status) { form_->FStudyStatus->OnRadioItem("", status, true); }
  // Goes from the panel's study number to the UID under which the host and the status control know
  // the study.
  std::string UidOf(int study) { return form_->StudyUidOf(study); }

  fs::path folder_;
  StatusPanel* panel_ = nullptr;
  std::unique_ptr<TFormApplication> form_;
  std::shared_ptr<vistrel_main::test::FakeHostState> host_;
  std::vector<std::wstring> boxes_;
};

TEST_F(StudyStatus, StartShowsTheButton) {
  EXPECT_TRUE(form_->tbStudyStatus->Visible());
  EXPECT_TRUE(form_->ToolButton9->Visible());
}

TEST_F(StudyStatus, PickWithoutSelectedStudyDoesNothingAtAll) {
  Pick(3);
  // The missing selection is caught before the host is called, and no box picture changes either.
  EXPECT_TRUE(host_->statusesSet.empty());
  for (auto& box : panel_->boxes) EXPECT_FALSE(box->imageShown);
}

TEST_F(StudyStatus, PickGoesToTheSelectedStudysBoxInReversedPanel) {
  panel_->selected = 2;  // the first box of the reversed panel
  Pick(3);
  ASSERT_EQ(host_->statusesSet.size(), 1u);
  // The host is told the study's UID, not its number or position.
  EXPECT_EQ(host_->statusesSet[0], std::make_pair(UidOf(2), 3));
  EXPECT_EQ(form_->FStudyStatus->GetStudyStatus(UidOf(2)), 3);
  EXPECT_TRUE(panel_->BoxOf(2)->imageShown);
  EXPECT_EQ(panel_->BoxOf(2)->hint, L"Reported");
  // Study 0 is the last box in this panel, so a picture there would mean that the update went by
  // position.
  EXPECT_FALSE(panel_->BoxOf(0)->imageShown);
}

TEST_F(StudyStatus, StatusWithoutIconHidesTheBoxPicture) {
  panel_->selected = 1;
  Pick(3);
  // The picture is shown first, so that the check after status 5 proves it was taken away and not
  // merely never set.
  EXPECT_TRUE(panel_->BoxOf(1)->imageShown);
  Pick(5);
  EXPECT_FALSE(panel_->BoxOf(1)->imageShown);
}

TEST_F(StudyStatus, RejectedStatusIsReportedAndTheOldOneReturns) {
  panel_->selected = 0;
  // Makes the fake host answer the change with something other than acceptance; this 5 is the
  // host's reply and not the status 5 of the definitions.
  host_->statusAnswer = 5;
  Pick(3);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find(L"did not accept"), std::wstring::npos);
  // The control is back at status 2, and the box shows that status again with its picture and
  // hint, so all three agree with the host.
  EXPECT_EQ(form_->FStudyStatus->GetStudyStatus(UidOf(0)), 2);
  EXPECT_TRUE(panel_->BoxOf(0)->imageShown);
  EXPECT_EQ(panel_->BoxOf(0)->hint, L"Read");
}

TEST_F(StudyStatus, ClosingStatusGoesToTheStudyItNames) {
  // A status rule on close: every opened study that kept its status moves to 3.
  form_->FStudyStatus->SelectStudy(UidOf(0));
  form_->FStudyStatus->SelectStudy(UidOf(1));
  // The selected study differs on purpose from the study named in the call, to show that the
  // selection plays no part on closing.
  panel_->selected = 1;
  form_->OnClosingStudyStatus(UidOf(0), 3);
  ASSERT_EQ(host_->statusesSet.size(), 1u);
  EXPECT_EQ(host_->statusesSet[0].first, UidOf(0));
  EXPECT_EQ(panel_->BoxOf(0)->hint.empty(), false);
  // Box 1 belongs to the selected study and must stay as it was.
  EXPECT_FALSE(panel_->BoxOf(1)->imageShown);
}

TEST_F(StudyStatus, StandAloneCloseNeverTouchesStatuses) {
  form_->FStudyStatus->SelectStudy(UidOf(0));
  form_->ApplyStudyStatusOnClose();  // no session number in the tests
  EXPECT_TRUE(host_->statusesSet.empty());
}

TEST_F(StudyStatus, ButtonPictureByState) {
  panel_->selected = 0;
  form_->FStudyStatus->SelectStudy(UidOf(0));  // next manual status after 2 is 3 (red icon)
  TBitmap canvas;
  canvas.SetSize(200, 60);
  // White is the reference colour: whatever differs from it later was drawn by the handler.
  canvas.Canvas()->Brush.Color = clWhite;
  canvas.Canvas()->FillRect(Rect(0, 0, 200, 60));
  // The bar's canvas paints into this bitmap, so single pixels can be read back without a window
  // on the screen.
  form_->tbPatients->Canvas()->BindImage(&canvas.Image());
  form_->tbStudyStatus->SetBounds(10, 2, 40, 40);
  TTBCustomDrawFlags flags = 0;
  // Starts as false so that the check in the loop proves that the handler sets it.
  bool defaultDraw = false;
  struct Case {
    TCustomDrawState state;
    int x, y;
  };
  // Drawn from (Left + 4, Top + 4), one pixel further when pressed; a disabled button shows
  // its grey picture even under the mouse.
  const Case cases[] = {{0, 14, 6}, {cdsSelected, 15, 7}, {cdsHot | cdsDisabled, 14, 6}};
  for (const Case& c : cases) {
    // Wipes the picture of the previous case, which would otherwise show through in the corner
    // checks.
    canvas.Canvas()->FillRect(Rect(0, 0, 200, 60));
    canvas.Canvas()->Release();  // one painter at a time on the picture
    form_->tbPatientsAdvancedCustomDrawButton(form_->tbPatients, form_->tbStudyStatus, c.state, cdPostPaint, flags,
                                              defaultDraw);
    EXPECT_TRUE(defaultDraw);
    form_->tbPatients->Canvas()->Release();
    // The icon is a disc: its centre is coloured, the square's corner left alone.
    const TColor centre = canvas.Canvas()->Pixel(c.x + 8, c.y + 8);
    EXPECT_NE(ColorToRGB(centre), 0xFFFFFFu);
    const uint32_t rgb = ColorToRGB(centre);
    // A colour is grey when its three parts are equal; just the disabled case may give one.
    const bool grey = (rgb & 0xFF) == ((rgb >> 8) & 0xFF) && ((rgb >> 8) & 0xFF) == ((rgb >> 16) & 0xFF);
    EXPECT_EQ(grey, (c.state & cdsDisabled) != 0);
    // One pixel up and left of the expected origin has to stay white, which would catch a picture
    // drawn too far that way.
    EXPECT_EQ(ColorToRGB(canvas.Canvas()->Pixel(c.x - 1, c.y - 1)), 0xFFFFFFu);
  }
  // The bitmap is a local of this test while the form lives until TearDown, so the canvas must let
  // go of it here.
  form_->tbPatients->Canvas()->BindImage(nullptr);
  // The hint names the status that a click would set next, 3, and not the current status 2.
  EXPECT_EQ(form_->tbStudyStatus->Hint(), L"Reported");
  // Other buttons are only drawn by the bar.
  defaultDraw = false;
  // Another button at another paint stage: the handler leaves the drawing to the bar by setting
  // defaultDraw.
  form_->tbPatientsAdvancedCustomDrawButton(form_->tbPatients, form_->tbZoom, 0, cdPrePaint, flags, defaultDraw);
  EXPECT_TRUE(defaultDraw);
}

}  // namespace
