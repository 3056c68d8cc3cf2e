// The main window's structure: its components, members and their first values, the GUI
// resources, the show handler and the window procedure.
#include "app/mainwindow/TFormApplication.h"

#include "viewer/contextmenu/MenuSettingsIni.h"
#include "gui/widgets/StudyStatusControl.h"

#include "app/mainwindow/Spacer.h"
#include "app/mainwindow/TFormAbout.h"
#include "gui/startup/ColorsAndFonts.h"
#include "gui/startup/HintWindow.h"
#include "gui/startup/ProgramEntry.h"
#include "gui/startup/TResourceInitialization.h"
#include "gui/startup/ToolsIni.h"
#include "gui/support/BaseIni.h"
#include "platform/com/Library.h"
#include "platform/process/CommandLine.h"
#include "platform/process/Process.h"
#include "platform/windows/Messages.h"

namespace vistrel_main {

namespace {

// Posted to the main window itself: frees the reference-line containers retired before it.

TPanel* NewPanel(TComponent* owner, TWinControl* parent, const char* name, TAlign align) {
  TPanel* panel = new TPanel(owner);
  panel->SetName(name);
  panel->SetParent(parent);
  panel->SetAlign(align);
  panel->BevelOuter = bvNone;
  panel->SetCaption(L"");
  return panel;
}

TMenuItem* NewItem(TMenu* menu, const char* name, const wchar_t* caption) {
  TMenuItem* item = new TMenuItem(menu);
  item->SetName(name);
  item->SetCaption(caption);
  menu->Items()->Add(item);
  return item;
}

}  // namespace

TFormApplication::TFormApplication(TComponent* owner, const TMainWindowParts& parts)
    : TForm(owner), FParts(parts) {
  ExecutableFolderPath = platform::ProgramFolder();
  ProgramIniPath = platform::ModuleFileName();
  if (ProgramIniPath.size() >= 3) ProgramIniPath.replace(ProgramIniPath.size() - 3, 3, "ini");
  BuildComponents();

  FPanelHideTimerId = reinterpret_cast<uintptr_t>(pnlLeft);
  FStudyBoxTimerId = reinterpret_cast<uintptr_t>(pnlStudies);

  FPatientInfo = std::make_unique<TfrmPatientInfo>(nullptr);
  FMessagePanel = std::make_unique<TfrmMessagePanel>(nullptr);

  FHelpPath = ExecutableFolder() + "help_index.htm";
  BuildDicomPrintMenu();  // also notes whether the composer settings are valid

  // The statistics flags: read twice as the settings reader is, 1 (minimum only) without them.
  if (orn_ini::TanMeasurementStatisticsIni().IsValid())
    FStatisticsFlags = static_cast<uint16_t>(orn_ini::TanMeasurementStatisticsIni().GetFlags());
  else
    FStatisticsFlags = 1;

  FStudiesPanelWidth = pnlLeft->Width();

  // The first container names no engine and is never sent.
  FReferenceLines = std::make_shared<TgbReferenceLineContainer>(0);

  pnlStudiesResize->SetVisible(true);
  Splitter->SetVisible(false);
  FPatientInfo->SetParent(pnlPatientDetailes);
  FPatientInfo->SetAlign(alLeft);
  FPatientInfo->SetVisible(true);
  FMessagePanel->SetParent(pnlBottom);
  FMessagePanel->SetAlign(alClient);
  BuildLookComponents();

  FDynamicHints = std::make_unique<TORNDynamicHints>();
  app::DynamicHints() = FDynamicHints.get();

  CGaugeProgressBarBottom->MinValue = 1;
  CGaugeProgressBarBottom->MaxValue = 1;
  CGaugeProgressBarBottom->SetProgress(1);

  TerminateProcess = [] { platform::ExitProcessNow(0); };

  FormCreate(this);
  BuildAdvancedToolsMenu();
  WindowProc = [this](uint32_t message, platform::WParam wParam, platform::LParam lParam) {
    return WndProc(message, wParam, lParam);
  };
  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnCloseQuery = [this](TObject*, bool& canClose) {
    // The frame's close runs the same checks as the close button, which ends the process.
    // Closed by the window manager (Alt+F4) the program otherwise ended without asking about
    // unsaved key images, and they were lost.
    canClose = false;
    tbCloseClick(nullptr);
  };
}

TFormApplication::~TFormApplication() {
  FAlive.reset();
  platform::KillTimer(Handle(), FStudyBoxTimerId);
  platform::KillTimer(Handle(), FPanelHideTimerId);
  platform::KillTimer(Handle(), FClockTimerId);
  platform::KillTimer(Handle(), StartTimerId());
  if (app::DynamicHints() == FDynamicHints.get()) app::DynamicHints() = nullptr;
  // Stack windows go with the client area before the panel whose tiles made them.
  FClientArea.reset();
  FStudyBoxFrameSet.reset();
}

TToolButton* TFormApplication::AddButton(const wchar_t* name, const wchar_t* caption, const wchar_t* hint,
                                         TToolBar* bar) {
  TToolButton* button = new TToolButton(this);
  button->SetName(platform::WideToUtf8(name));
  button->SetParent(bar ? bar : tbPatients);
  button->SetCaption(caption);
  button->SetHint(hint);
  button->ShowHint = true;
  return button;
}

void TFormApplication::FitToolStrip() {
  pnlTop->SetHeight(FToolStripRowHeight + (tbPatients->RowCount() - 1) * tbPatients->ButtonHeight);
}

void TFormApplication::BuildComponents() {
  SetName("FormApplication");
  SetCaption(L"Vistrel");
  SetBounds(0, 0, 1280, 900);
  SetColor(clBlack);

  pnlTop = NewPanel(this, this, "pnlTop", alTop);
  pnlTop->SetHeight(FToolStripRowHeight);
  pnlToolButtons = NewPanel(this, pnlTop, "pnlToolButtons", alClient);
  tbPatients = new TWrappingToolBar(this);
  tbPatients->SetName("tbPatients");
  tbPatients->SetParent(pnlToolButtons);
  tbPatients->SetAlign(alClient);
  tbPatients->ShowCaptions = true;
  tbPatients->ButtonHeight = 40;
  tbPatients->OnRowCountChanged = [this](TObject*) { FitToolStrip(); };
  // The other bars of the strip stand right of it, each as wide as its buttons: the system
  // buttons at the right end, the advanced tools left of them, the view mode left of those.
  auto sideBar = [this](const char* name) {
    auto* bar = new TToolBar(this);
    bar->SetName(name);
    bar->SetParent(pnlToolButtons);
    bar->SetAlign(alRight);
    bar->ShowCaptions = true;
    bar->ButtonHeight = tbPatients->ButtonHeight;
    bar->AutoSize = true;
    return bar;
  };
  tbSystemButtons = sideBar("tbSystemButtons");
  tbAdvanced = sideBar("tbAdvanced");
  tbViewMode = sideBar("tbViewMode");

  // The file menu (open a DICOMDIR, open a folder, exit) drops down from this button: no other
  // control shows that menu, and without it a user could never open another file set than the
  // one the start found.
  tbFile = AddButton(L"tbFile", L"File", L"open");
  tbFile->SetStyle(tbsDropDown);
  tbFirstPatient = AddButton(L"tbFirstPatient", L"|<", L"first patient");
  tbPrevPatient = AddButton(L"tbPrevPatient", L"<", L"previous patient");
  tbPatientsList = AddButton(L"tbPatientsList", L"Patients", L"patient list");
  tbNextPatient = AddButton(L"tbNextPatient", L">", L"next patient");
  tbLastPatient = AddButton(L"tbLastPatient", L">|", L"last patient");
  ToolButton9 = AddButton(L"ToolButton9", L"", L"");
  ToolButton9->SetStyle(tbsSeparator);
  tbStudyStatus = AddButton(L"tbStudyStatus", L"Status", L"study status");
  tbStackMatrix = AddButton(L"tbStackMatrix", L"Matrix", L"matrix");
  // Link, then the mouse tools between two separators, then inverse and palette (reset follows
  // them); the strip grows a row when the buttons do not fit beside the tools frame.
  tbLink = AddButton(L"tbLink", L"Link", L"link");
  AddButton(L"tbToolsSeparatorLeft", L"", L"")->SetStyle(tbsSeparator);
  tbZoom = AddButton(L"tbZoom", L"Zoom", L"zoom");
  tbVOI = AddButton(L"tbVOI", L"W/L", L"window level");
  tbPan = AddButton(L"tbPan", L"Pan", L"pan");
  tbNavigator = AddButton(L"tbNavigator", L"Browse", L"navigator");
  tbMagnifier = AddButton(L"tbMagnifier", L"Magnify", L"magnifier");
  tbMeasurement = AddButton(L"tbMeasurement", L"Measure", L"measurement");
  tbEdgeEnhancement = AddButton(L"tbEdgeEnhancement", L"Edge", L"edge enhancement");
  for (TToolButton* b : {tbZoom, tbVOI, tbPan, tbNavigator, tbMagnifier, tbMeasurement, tbEdgeEnhancement}) {
    b->SetStyle(tbsCheck);
    b->Grouped = true;
  }
  tbZoom->SetDown(true);  // zoom is the mouse tool until one is chosen
  AddButton(L"tbToolsSeparatorRight", L"", L"")->SetStyle(tbsSeparator);
  tbInverse = AddButton(L"tbInverse", L"Inverse", L"inverse");
  tbPaletteColor = AddButton(L"tbPaletteColor", L"Palette", L"palette color");
  for (TToolButton* b : {tbLink, tbInverse, tbPaletteColor}) b->SetStyle(tbsCheck);
  tbHP = AddButton(L"tbHP", L"HP", L"hanging protocol", tbViewMode);
  MakeHPMenu();
  tbAdvancedTools = AddButton(L"tbAdvancedTools", L"Tools", L"advanced tools", tbAdvanced);
  ToolButton5 = AddButton(L"ToolButton5", L"", L"");
  ToolButton5->SetStyle(tbsSeparator);
  tbDicomPrint = AddButton(L"tbDicomPrint", L"Print", L"DICOM print");
  ToolButton8 = AddButton(L"ToolButton8", L"", L"");
  ToolButton8->SetStyle(tbsSeparator);
  tbSaveKeyImages = AddButton(L"tbSaveKeyImages", L"Keys", L"save key images");
  ToolButton1 = AddButton(L"ToolButton1", L"", L"");
  ToolButton1->SetStyle(tbsSeparator);
  tbLossyMode = AddButton(L"tbLossyMode", L"Lossy", L"lossy mode");
  tbLossyMode->SetStyle(tbsCheck);
  tbAbout = AddButton(L"tbAbout", L"?", L"about this product", tbSystemButtons);
  tbAbout->SetStyle(tbsDropDown);
  tbMinMax = AddButton(L"tbMinMax", L"_", L"minimize", tbSystemButtons);
  tbClose = AddButton(L"tbClose", L"X", L"close", tbSystemButtons);

  // Hidden until a session shows them, disabled until a file set or a mode enables them. The
  // key-image and lossy buttons and their separators are hidden when the window is shown, and
  // shown again by a session's settings; the DICOM print separator goes with the print
  // button, and the advanced tools button with the tools list.
  for (TToolButton* b : {tbStudyStatus, ToolButton9, tbDicomPrint}) b->SetVisible(false);
  for (TToolButton* b : {tbFirstPatient, tbPrevPatient, tbPatientsList, tbNextPatient, tbLastPatient, tbHP,
                         tbDicomPrint, tbSaveKeyImages, tbLossyMode})
    b->SetEnabled(false);
  // The tool strip waits for the start-up to show it.
  pnlToolButtons->SetVisible(false);

  pnlTools = NewPanel(this, this, "pnlTools", alTop);
  pnlTools->SetHeight(28);
  pnlPatientDetailes = NewPanel(this, pnlTools, "pnlPatientDetailes", alClient);

  pnlBottom = NewPanel(this, this, "pnlBottom", alBottom);
  pnlBottom->SetHeight(22);
  pnlBottom->OnResize = [this](TObject*) { FitMessageLine(); };
  stextDateTime = new TLabel(this);
  stextDateTime->SetName("stextDateTime");
  stextDateTime->SetParent(pnlBottom);
  stextDateTime->SetAlign(alRight);
  // Left to right: a spacer, the version, a divider; the message line and the progress gauge
  // follow them once the window is shown. The clock keeps the right end.
  NewSpacer(this, pnlBottom, "bvLeft", alLeft, 10);
  lblVersion = new TLabel(this);
  lblVersion->SetName("lblVersion");
  lblVersion->SetParent(pnlBottom);
  lblVersion->SetAlign(alLeft);
  NewSpacer(this, pnlBottom, "bvDivider1", alLeft, 10);
  CGaugeProgressBarBottom = new TCGauge(this);
  CGaugeProgressBarBottom->SetName("CGaugeProgressBarBottom");
  CGaugeProgressBarBottom->SetParent(pnlBottom);
  CGaugeProgressBarBottom->SetAlign(alRight);
  CGaugeProgressBarBottom->SetWidth(150);
  CGaugeProgressBarBottom->SetVisible(false);
  ldlProgresBarBottom = new TLabel(this);
  ldlProgresBarBottom->SetName("ldlProgresBarBottom");
  ldlProgresBarBottom->SetParent(pnlBottom);
  ldlProgresBarBottom->SetAlign(alRight);

  pnlLeft = NewPanel(this, this, "pnlLeft", alLeft);
  pnlLeft->SetWidth(510);
  pnlLeft->SetVisible(false);
  pnlLeft->SetColor(clBtnFace);
  pnlStudiesResize = NewPanel(this, pnlLeft, "pnlStudiesResize", alRight);
  pnlStudiesResize->SetWidth(7);
  pnlStudiesResize->SetCursor(crSizeWE);
  pnlStudiesTitle = NewPanel(this, pnlLeft, "pnlStudiesTitle", alTop);
  pnlStudiesTitle->SetHeight(30);
  lblStudiesListTitle = new TLabel(this);
  lblStudiesListTitle->SetName("lblStudiesListTitle");
  lblStudiesListTitle->SetParent(pnlStudiesTitle);
  lblStudiesListTitle->Font.SetHeight(-15);
  lblStudiesListTitle->Font.Style = fsBold;
  lblStudiesListTitle->FontChanged();
  lblStudiesListTitle->SetBounds(6, 6, 150, 20);
  lblStudiesListTitle->SetCaption(Texts.FStudiesTitle);
  TToolBar* panelBar = new TToolBar(this);
  panelBar->SetName("tbStudiesPanel");
  panelBar->SetParent(pnlStudiesTitle);
  panelBar->SetAlign(alRight);
  panelBar->SetWidth(150);
  panelBar->ShowCaptions = true;
  auto panelButton = [&](const char* name, const wchar_t* caption, const wchar_t* hint) {
    TToolButton* b = new TToolButton(this);
    b->SetName(name);
    b->SetParent(panelBar);
    b->SetStyle(tbsCheck);
    b->AllowAllUp = true;
    b->SetCaption(caption);
    b->SetHint(hint);
    b->ShowHint = true;
    return b;
  };
  tbStudiesPanelPin = panelButton("tbStudiesPanelPin", L"Pin", L"fix panel");
  tbSortingForward = panelButton("tbSortingForward", L"Sort", L"sort backward");
  tbMinimizeToIcons = panelButton("tbMinimizeToIcons", L"Icons", L"only icons");
  // Pinned in the form resource: the panel shows beside the client area until a setting or
  // the user lets it float.
  tbStudiesPanelPin->SetDown(true);
  pnlStudies = NewPanel(this, pnlLeft, "pnlStudies", alClient);

  Splitter = new TSplitter(this);
  Splitter->SetName("Splitter");
  Splitter->SetParent(this);
  Splitter->SetAlign(alLeft);
  Splitter->SetWidth(3);

  pnlBase = NewPanel(this, this, "pnlBase", alClient);
  pnlBase->SetColor(clBlack);
  pnlClientArea = NewPanel(this, pnlBase, "pnlClientArea", alClient);
  pnlClientArea->SetColor(clBlack);
  pnlClientArea->Tag = -1;

  OpenDicomDirFileDialog = new TOpenDialog(this);
  OpenDicomDirFileDialog->SetName("OpenDicomDirFileDialog");
  OpenDicomDirFileDialog->Title = L"Open DICOM Data";
  OpenDicomDirFileDialog->Filter = L"DICOM files|DICOMDIR";
  dlgOpenAttachments = new TOpenDialog(this);
  dlgOpenAttachments->SetName("dlgOpenAttachments");
  dlgOpenAttachments->Title = L"Open attachment...";
  dlgOpenAttachments->Filter = L"*.*";

  PopupMenuHidden = new TPopupMenu(this);
  PopupMenuHidden->SetName("PopupMenuHidden");
  opendicomdirfile1 = NewItem(PopupMenuHidden, "opendicomdirfile1", L"open dicomdir file");
  openfolder1 = NewItem(PopupMenuHidden, "openfolder1", L"open folder");
  N1 = NewItem(PopupMenuHidden, "N1", L"-");
  exit1 = NewItem(PopupMenuHidden, "exit1", L"exit");
  tbFile->DropdownMenu = PopupMenuHidden;
  pmQuestion = new TPopupMenu(this);
  pmQuestion->SetName("pmQuestion");
  pmiHelp = NewItem(pmQuestion, "pmiHelp", L"help...");
  pmiAbout = NewItem(pmQuestion, "pmiAbout", L"about...");
  tbAbout->DropdownMenu = pmQuestion;

  // Events of the form resource.
  opendicomdirfile1->OnClick = [this](TObject* s) { OpenDicomDirFileExecute(s); };
  openfolder1->OnClick = [this](TObject* s) { OpenFolderExecute(s); };
  exit1->OnClick = [this](TObject* s) { exit1Click(s); };
  pmiAbout->OnClick = [this](TObject*) {
    if (!StartupQuestion) return;
    StartupQuestion->SetAboutMode(true);
    StartupQuestion->ShowModal();
  };
  tbClose->OnClick = [this](TObject* s) { tbCloseClick(s); };
  tbMinMax->OnClick = [this](TObject* s) { tbMinMaxClick(s); };
  tbStudiesPanelPin->OnClick = [this](TObject* s) { tbStudiesPanelPinClick(s); };
  tbSortingForward->OnClick = [this](TObject* s) { tbSortingForwardClick(s); };
  tbMinimizeToIcons->OnClick = [this](TObject* s) { tbMinimizeToIconsClick(s); };
  tbStackMatrix->OnClick = [this](TObject* s) { tbStackMatrixClick(s); };
  tbLossyMode->OnClick = [this](TObject* s) { tbLossyModeClick(s); };
  tbSaveKeyImages->OnClick = [this](TObject* s) { tbSaveKeyImagesClick(s); };
  pnlStudiesResize->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    pnlStudiesResizeMouseDown(s, b, sh, x, y);
  };
  pnlStudiesResize->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
    pnlStudiesResizeMouseMove(s, sh, x, y);
  };
  // The splitter's new width then passes pnlLeft's own width check, as every width set on it does.
  Splitter->OnCanResize = [this](TObject* s, int& size, bool& accept) {
    SplitterCanResize(s, size, accept);
    pnlLeftCanResize(size);
  };
  pnlBase->OnResize = [this](TObject* s) { pnlBaseResize(s); };
  // The tool buttons post their tool to every stack window, as a window's own choice does.
  const std::pair<TToolButton*, int> tools[] = {{tbZoom, 1},      {tbVOI, 2},         {tbPan, 3},
                                                {tbNavigator, 4}, {tbMagnifier, 5},   {tbMeasurement, 6},
                                                {tbEdgeEnhancement, 7}};
  for (const auto& [button, code] : tools)
    button->OnClick = [this, code = code](TObject*) { BroadcastTool(0, code, code); };
}

platform::LResult TFormApplication::WndProc(uint32_t message, platform::WParam wParam, platform::LParam lParam) {
  if (HandleOwnMessage(message, wParam, lParam)) return 0;
  switch (message) {
    case platform::kWmTimer:
      OnTimer(static_cast<uintptr_t>(wParam));
      return 0;
    case kWmStackActivated:
      OnStackWindowActivated(wParam, lParam);
      return 0;
    case kWmStackDetach:
      OnStackWindowDetach(wParam, lParam);
      return 0;
    case kWmMeasurementType:
      OnMeasurementType(wParam, lParam);
      return 0;
    case kWmStackTool:
      OnStackWindowTool(wParam, lParam);
      return 0;
    default:
      return 0;
  }
}

int TFormApplication::ShowMessageBox(const std::wstring& text, const std::wstring& caption, uint32_t flags) {
  if (MessageBoxHook) return MessageBoxHook(text, caption, flags);
  return Application->MessageBox(text, caption, flags);
}

void TFormApplication::CloseProgram() {
  ProgramClosed = true;
  Hide();
  Application->Terminate();
}

int64_t TFormApplication::SessionNumber() const { return app::SessionNumber(); }

bool TFormApplication::FileSetOpen() const { return FFileSet.FValid && FFileSet.GetDicomDir() != nullptr; }

std::string TFormApplication::ExecutableFolder() const { return ExecutableFolderPath; }

}  // namespace vistrel_main
