// The GUI configuration of the main window: once at start-up, before the window shows, its
// colours, the GUI scale, the texts of the title, the patient caption and the message boxes,
// the skins of its tool bars and menus, the trade-mark picture, the version label, the help
// document, the behaviour flags and the window placement. Every value keeps its English or
// built-in default when a page, key or attribute is missing.
#include <algorithm>
#include <cwctype>
#include <stdexcept>

#include "gui/widgets/GuiScaling.h"
#include "app/mainwindow/TFormApplication.h"
#include "app/mainwindow/ToolBarSkinning.h"
#include "gui/startup/ColorsAndFonts.h"
#include "gui/startup/TResourceInitialization.h"
#include "gui/support/BaseIni.h"
#include "gui/support/PropertiesPage.h"
#include "gui/widgets/StartupResources.h"
#include "gui/widgets/StudyStatusControl.h"
#include "platform/com/Library.h"
#include "platform/text/CForm.h"

namespace vistrel_main {

namespace {

// Left and right margin of the hidden file menu's captions.
constexpr int kFileMenuTextLeft = 8;

TImageList* NewImageList(TComponent* owner, const char* name, int side) {
  auto* list = new TImageList(owner);
  list->SetName(name);
  list->Width = side;
  list->Height = side;
  return list;
}

bool OpenPage(app::TsgPropertiesPage& page, const std::wstring& text) {
  if (text.empty()) return false;
  if (!page.Init(text, -1)) return false;
  return !page.PopErrorFlag();
}

// The measurement kinds a [GUI_DEFAULTS] "DefaultMeasurement" word selects.
int MeasurementKind(const std::string& text) {
  const std::string word = platform::AsciiUppercase(text);
  static const std::pair<const char*, int> kinds[] = {{"ELLIPSE", 1}, {"RECTANGLE", 2}, {"ANGLE", 3},
                                                      {"ANGLEBTLINES", 4}, {"DENSITY", 6}, {"CALLOUT", 7},
                                                      {"TEXT", 8}, {"ARROW", 9}};
  for (const auto& [name, kind] : kinds)
    if (word == name) return kind;
  return 0;
}

}  // namespace

void TFormApplication::BuildLookComponents() {
  ilNormal16x16 = NewImageList(this, "ilNormal16x16", 16);
  ilStore16x16 = NewImageList(this, "ilStore16x16", 16);
  ilHot16x16 = NewImageList(this, "ilHot16x16", 16);
  ilDisabled16x16 = NewImageList(this, "ilDisabled16x16", 16);
  ilNormal24x24 = NewImageList(this, "ilNormal24x24", 24);
  ilStore24x24 = NewImageList(this, "ilStore24x24", 24);
  ilHot24x24 = NewImageList(this, "ilHot24x24", 24);
  ilDisabled24x24 = NewImageList(this, "ilDisabled24x24", 24);

  pnlToolFree = new TPanel(this);
  pnlToolFree->SetName("pnlToolFree");
  pnlToolFree->SetParent(pnlTop);
  pnlToolFree->SetAlign(alLeft);
  pnlToolFree->BevelOuter = bvNone;
  pnlToolFree->SetCaption(L"");
  gTitle = new TLabel(this);
  gTitle->SetName("gTitle");
  gTitle->SetParent(pnlToolFree);
  gTitle->Font.Size = 10;
  gTitle->Font.Style = fsBold;
  gTitle->FontChanged();
  gTitle->SetBounds(8, 12, 100, 20);
  gTitle->SetCaption(Texts.FProductName);
  pnlToolFree->SetWidth(gTitle->Left() + gTitle->Width() + 12);

  imgTrademark = new TImage(this);
  imgTrademark->SetName("imgTrademark");
  imgTrademark->SetParent(pnlTop);
  imgTrademark->SetAlign(alRight);
  imgTrademark->SetWidth(0);

  lblVersion->SetCaption(Texts.FVersionText);
  FStudyStatus = std::make_unique<app::TStudyStatusControl>();
  tbPatients->OnAdvancedCustomDrawButton = [this](TToolBar* bar, TToolButton* button, TCustomDrawState state,
                                                  TCustomDrawStage stage, TTBCustomDrawFlags& flags,
                                                  bool& defaultDraw) {
    tbPatientsAdvancedCustomDrawButton(bar, button, state, stage, flags, defaultDraw);
  };
  PopupMenuHidden->OwnerDraw = true;
  for (TMenuItem* item : {opendicomdirfile1, openfolder1, exit1})
    item->OnMeasureItem = [](TObject* sender, TCanvas* canvas, int& width, int& height) {
      // At least 100 wide, and wide enough for the caption the item draws (a long caption was
      // cut at 100 pixels).
      const auto* item = static_cast<TMenuItem*>(sender);
      width = std::max(100, kFileMenuTextLeft + canvas->TextWidth(StripHotkey(item->Caption())) + kFileMenuTextLeft);
      height = 20;
    };
  N1->OnMeasureItem = [](TObject*, TCanvas*, int& width, int& height) {
    width = 100;
    height = 5;
  };
  for (TMenuItem* item : {opendicomdirfile1, openfolder1, exit1})
    item->OnAdvancedDrawItem = [](TObject* sender, TCanvas* canvas, const TRect& rect, TOwnerDrawState state) {
      const bool selected = (state & odSelected) != 0;
      canvas->Brush.Color = selected ? clBackground : static_cast<TColor>(0xFFFFFF);
      canvas->FillRect(rect);
      // An owner-drawn item shows no caption unless it draws it: as plain bars, the File
      // button's menu showed blank rows, open and exit told apart by nothing. Light on the
      // selection's dark background, black on white, grey when disabled.
      const auto* item = static_cast<TMenuItem*>(sender);
      canvas->Brush.Style = bsClear;
      canvas->Font.Color = (state & odDisabled) ? static_cast<TColor>(0x808080)
                           : selected           ? static_cast<TColor>(0xFFFFFF)
                                                : static_cast<TColor>(0);
      TRect text = rect;
      text.Left += kFileMenuTextLeft;
      DrawText(*canvas, StripHotkey(item->Caption()), text, DT_SINGLELINE | DT_VCENTER);
      canvas->Brush.Style = bsSolid;
    };
  N1->OnAdvancedDrawItem = [](TObject*, TCanvas* canvas, const TRect& rect, TOwnerDrawState) {
    canvas->Brush.Color = 0x808080;
    canvas->FillRect(rect);
  };
  tbAbout->OnClick = [this](TObject* s) { tbAboutClick(s); };
  pmiAbout->OnClick = [this](TObject* s) { pmiAboutClick(s); };
  pmiHelp->OnClick = [this](TObject* s) { pmiHelpClick(s); };
  OnClose = [this](TObject* s, TCloseAction& action) { FormClose(s, action); };
}

void TFormApplication::ScaleControl(TControl* control) { app::ScaleControl(control, FGuiScale); }

void TFormApplication::ScaleMainForm() {
  const app::TvsFontEntry title = FFonts ? FFonts->Title : app::TvsFontEntry();
  const app::TvsFontEntry info = FFonts ? FFonts->Info : app::TvsFontEntry();
  app::ApplyScaledFont(gTitle, title, FGuiScale);
  ScaleControl(pnlPatientDetailes);
  ScaleControl(pnlBottom);
  app::ApplyScaledFont(stextDateTime, info, FGuiScale);
  FPatientInfo->Scale(FGuiScale);
  FMessagePanel->Scale(FGuiScale);
  app::ApplyScaledFont(lblVersion, info, FGuiScale);
  app::ApplyScaledFont(lblStudiesListTitle, title, FGuiScale);
  ScaleControl(pnlLeft);
  ScaleControl(pnlStudiesTitle);
  Splitter->SetWidth(static_cast<int>(Splitter->Width() * FGuiScale));
}

void TFormApplication::ApplyGuiResources(TResourceInitialization* resources, const TvsColors* colors,
                                         const TvsFonts* fonts) {
  FResources = resources;
  FColors = colors;
  FFonts = fonts;

  // 1. Colours; each keeps its own when the page does not name it.
  auto color = [colors](const wchar_t* key, TColor own) { return colors ? colors->GetColor(key, own) : own; };
  auto fontColor = [&](TControl* control, const wchar_t* key) {
    control->Font.Color = color(key, control->Font.Color);
    control->FontChanged();
  };
  pnlToolFree->SetColor(color(L"cTitle", pnlToolFree->Color()));
  pnlStudiesTitle->SetColor(color(L"cTitle", pnlStudiesTitle->Color()));
  pnlPatientDetailes->SetColor(color(L"cInfo", pnlPatientDetailes->Color()));
  pnlBottom->SetColor(color(L"cFooter", pnlBottom->Color()));
  FMessagePanel->SetColor(pnlBottom->Color());
  fontColor(gTitle, L"cTitleText");
  FPatientInfo->SetTextColor(color(L"cPatientHeaderText", FPatientInfo->GetTextColor()));
  fontColor(lblStudiesListTitle, L"cStudiesTitleText");
  fontColor(ldlProgresBarBottom, L"cExportKeyImagesProgressText");
  fontColor(stextDateTime, L"cDateTimeText");
  lblVersion->Font.Color = color(L"cDateTimeText", stextDateTime->Font.Color);
  lblVersion->FontChanged();

  // 2. GUI scale. A ratio of 0 or below would collapse every control: the factor stays 1.
  if (fonts && fonts->Ratio > 0) FGuiScale = static_cast<double>(fonts->Ratio);
  if (FGuiScale != 1.0) ScaleMainForm();
  if (!resources) return;

  // 3. Message line.
  FMessagePanel->SetMessageColor(lblVersion->Font.Color);
  FMessagePanel->SetPollingInterval(resources->GetGuiDefaultInt(L"PollingDelay", 2000));

  // 4. Studies-panel values of Base.ini.
  if (orn_ini::TsgBaseIni<System::AnsiString>* base = resources->GetBaseIniCache()) {
    FStudiesPanelHideRightBound =
        base->ReadInteger("GUI CONFIG", "StudiesPanelHideRightBound", FStudiesPanelHideRightBound);
    FStudiesPanelHideLeftBound =
        base->ReadInteger("GUI CONFIG", "StudiesPanelHideLeftBound", FStudiesPanelHideLeftBound);
    FStudiesPanelHideDelay = base->ReadInteger("GUI CONFIG", "StudiesPanelHideDelay", FStudiesPanelHideDelay);
    FEnableInfoPanelPin =
        base->ReadInteger("GUI CONFIG", "EnableInfoPanelPinInMultiMonitorMode", FEnableInfoPanelPin);
  }

  // 5. Version label: the executable's FileVersion ("Unavailable" when its resource has none).
  // A version set without the executable's record raises its error, which goes on to the
  // start-up's error handling.
  if (app::TsgVersionInfoSet<std::wstring>* versions = resources->GetVersionInfoSet()) {
    const app::TsgVersionInfo<std::wstring>* record = versions->GetVersionInfo(versions->ExecutablePath());
    if (record) lblVersion->SetCaption(L"Version: " + record->FileVersion);
  }

  // 6. Images module and help path.
  app::HMODULE images = resources->GetImagesModule();
  FHelpPath = resources->GetGuiDefault(L"HelpPath", FHelpPath);

  // 7. Trade mark.
  app::TsgPropertiesPage page;
  imgTrademark->SetVisible(true);
  if (OpenPage(page, resources->GetText(L"GUI_IMAGES")) && page.SeekChild(L"trade_mark")) {
    const std::wstring name = page.GetChildAttribute<std::wstring>(L"image", L"", -1);
    if (!name.empty()) {
      imgTrademark->Center = true;
      if (imgTrademark->Picture()->LoadFromResourceName(images, name) && !imgTrademark->Picture()->Empty())
        imgTrademark->SetWidth(imgTrademark->Picture()->Width());  // auto-sized
      else
        imgTrademark->SetVisible(false);
    }
  }

  // 8. Texts.
  if (OpenPage(page, resources->GetText(L"GUI_STRINGS"))) {
    auto value = [&page](const wchar_t* key, std::wstring& text) {
      if (page.SeekChild(key)) text = page.GetChildAttribute<std::wstring>(L"value", text, -1);
    };
    // The page's product name and version make the title; the members keep their defaults.
    std::wstring product = Texts.FProductName, version = Texts.FVersionText;
    value(L"product_name", product);
    value(L"version", version);
    if (!product.empty() && !version.empty())
      gTitle->SetCaption(product + L" - " + version);
    else if (!product.empty())
      gTitle->SetCaption(product);
    else if (!version.empty())
      gTitle->SetCaption(version);
    value(L"patient", FCaptionPatient);
    value(L"id", FCaptionID);
    value(L"name", FCaptionName);
    value(L"sex", FCaptionSex);
    value(L"dob", FCaptionDOB);
    value(L"studies", Texts.FStudiesTitle);
    value(L"dicomdir_initialize", Texts.FDicomDirInitializeText);
    Texts.ForEach([&](const wchar_t* key, std::wstring& text) {
      const std::wstring name = key;
      if (name == L"product_name" || name == L"version" || name == L"studies" || name == L"dicomdir_initialize")
        return;
      value(key, text);
    });
    FPatientInfo->SetPatientHeader(FCaptionPatient);
    FPatientInfo->SetIDTitle(FCaptionID + L": ");
    FPatientInfo->SetNameTitle(FCaptionName + L": ");
    FPatientInfo->SetSexTitle(FCaptionSex + L": ");
    FPatientInfo->SetDOBTitle(FCaptionDOB + L": ");
    FPatientInfo->ArrangeLabels();
    lblStudiesListTitle->SetCaption(Texts.FStudiesTitle);
  }
  pnlToolFree->SetWidth(gTitle->Left() + gTitle->Width() + 12);

  // 9. Tool bars.
  std::wstring popupBitmaps;
  if (OpenPage(page, resources->GetText(L"GUI_MAIN_FORM"))) {
    for (TImageList* list : {ilNormal16x16, ilStore16x16, ilHot16x16, ilDisabled16x16, ilNormal24x24, ilStore24x24,
                             ilHot24x24, ilDisabled24x24})
      list->Clear();
    auto section = [&page](const wchar_t* name) { return page.GetSectionXML(name, -1); };
    const std::wstring patients = section(L"tbPatients"), system = section(L"tbSystemButtons"),
                       viewMode = section(L"tbViewMode"), advanced = section(L"tbAdvanced"),
                       studiesSystem = section(L"tbStudiesSystem"), patientInfo = section(L"tbPatientInfo");
    popupBitmaps = section(L"popupBitmaps");
    // The studies panel's tool bar is this form's tbStudiesSystem.
    auto* studiesBar = dynamic_cast<TToolBar*>(FindComponent("tbStudiesPanel"));
    app::SkinToolBar(this, images, studiesSystem, studiesBar, 24, 24);
    app::SkinToolBar(this, images, patientInfo, FPatientInfo->tbrNextTools, 24, 24);
    app::SkinToolBar(this, images, patientInfo, FPatientInfo->tbrPrevTools, 24, 24);
    app::SkinToolBar(this, images, patients, tbPatients, 32, 32);
    app::SkinToolBar(this, images, system, tbSystemButtons, 32, 32);
    app::SkinToolBar(this, images, viewMode, tbViewMode, 32, 32);
    tbAdvanced->AutoSize = false;
    app::SkinToolBar(this, images, advanced, tbAdvanced, 32, 32);
    tbAdvanced->AutoSize = true;
    // Captions stand in for pictures until a skin gives the bar its pictures: a caption under
    // a picture does not fit a skinned button's height and would be drawn cut.
    for (TToolBar* bar : {static_cast<TToolBar*>(tbPatients), tbSystemButtons, tbViewMode, tbAdvanced, studiesBar}) {
      if (!bar) continue;
      bar->ShowCaptions = bar->Images == nullptr;
      for (int i = 0; i < bar->ButtonCount(); ++i) bar->Buttons(i)->UpdateLook();
      bar->AlignControls();
    }
    FToolStripRowHeight = tbPatients->ButtonHeight + 6;
    FitToolStrip();
    if (studiesBar) pnlStudiesTitle->SetHeight(studiesBar->ButtonHeight + 6);
    FPatientInfo->ArrangeLabels();
  }

  // 10. Menus.
  if (OpenPage(page, resources->GetText(L"GUI_MENU_ITEMS"))) {
    const std::wstring about = page.GetSectionXML(L"about_popup", -1);
    const std::wstring print = page.GetSectionXML(L"dicom_print", -1);
    if (!about.empty()) app::ApplyMenuCaptions(about, pmQuestion);
    if (!popupBitmaps.empty()) app::ApplyMenuBitmaps(images, popupBitmaps, pmQuestion);
    if (!print.empty() && m_DICOMPrintPopupMenu) app::ApplyMenuCaptions(print, m_DICOMPrintPopupMenu);
  }

  // 11. Behaviour flags.
  FShowDicomInfo = resources->GetGuiDefaultBool(L"ShowDicomInfo", false);
  FAutoRun = resources->GetGuiDefaultBool(L"AutoRun", false);
  // A switch that is set runs its button's handler, as a click would, also when already down.
  auto setAndRun = [&](TToolButton* button, const wchar_t* key) {
    button->SetDown(resources->GetGuiDefaultBool(key, button->Down()));
    if (button->OnClick) button->OnClick(button);
  };
  setAndRun(tbLink, L"Link");
  FLinkAutomated = resources->GetGuiDefaultBool(L"LinkAutomated", false) ? 1 : 0;
  FStackToolsPanelFix = resources->GetGuiDefaultBool(L"StackToolsPanelFix", FStackToolsPanelFix);
  FNavigatorPanelFix = resources->GetGuiDefaultBool(L"NavigatorPanelFix", FNavigatorPanelFix);
  FShowStackInfo = resources->GetGuiDefaultBool(L"ShowStackInfo", FShowStackInfo);
  setAndRun(tbInverse, L"Inverse");
  setAndRun(tbPaletteColor, L"PaletteColor");
  FPromptAnotherStudy = resources->GetGuiDefaultBool(L"PromptAnotherStudy", true);
  FMeasurementType = MeasurementKind(resources->GetGuiDefault(L"DefaultMeasurement", "distance"));

  // 12. Placement.
  TRect desktop;
  if (resources->GetDesktopRect(&desktop))
    SetBounds(desktop.Left, desktop.Top, desktop.Right - desktop.Left, desktop.Bottom - desktop.Top);

  // 13. The advanced tools' pictures, the general tools, then the statuses on open and on close.
  SetAdvancedToolsMenuIcons();
  CreateGeneralTools(tbPatients->ButtonWidth, tbPatients->ButtonHeight);
  FStudyStatusResources = std::make_unique<app::TStartupResources>(resources);
  FStudyStatus->ReadOpenCloseStatus(FStudyStatusResources.get());
}

}  // namespace vistrel_main
