// The main window: it owns the application's file set, the studies panel, the client area, the
// patient caption and the message line. It opens the file set at start and on request, shows
// one patient at a time (one study box per timer tick), serves the study boxes with stack-tile
// descriptions, engine file lists and window placement, keeps the stack windows and its own
// tool buttons in step, and ends the process when closed.
//
// The code is split by concern: construction and the window procedure here (TFormApplication.cpp),
// then StartupOpening, FileSetOpening, Closing, PatientDisplay, StackWindowRequests,
// StudiesPanelLayout, StackTiles and Attachments.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/mainwindow/DicomTexts.h"
#include "app/mainwindow/MainWindowPrintHost.h"
#include "app/mainwindow/MainWindowTexts.h"
#include "app/mainwindow/TfrmMessagePanel.h"
#include "app/mainwindow/TfrmPatientInfo.h"
#include "app/mainwindow/WrappingToolBar.h"
#include "app/mainwindow/iHP_PROXY.h"
#include "app/mainwindow/iSTACK_WINDOWS.h"
#include "app/mainwindow/iSTUDIES_PANEL.h"
#include "derived/keyimages/KeyImageProgress.h"
#include "derived/keyimages/KeyImageStore.h"
#include "gui/widgets/StartupResources.h"
#include "hp/display/TsgDisplayCallbackProvider.h"
#include "gui/widgets/StudyStatusControl.h"
#include "app/mainwindow/HostFileCache.h"
#include "fileset/set/TanDicomFileSet.h"
#include "hp/references/TsgDFSWrapper.h"
#include "platform/files/Lock.h"
#include "platform/files/OwnFolders.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Gauges.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "viewer/frame/TgbReferenceLineContainer.h"
#include "tools/AdvancedToolLaunch.h"
#include "tools/AdvancedToolsItems.h"

namespace app {
class TfrmTools;
}

namespace app {
template <class TButton, class TText>
class TsgStudyStatusControl;
class TResourceInitialization;
class TvsColors;
class TvsFonts;
class TORNDynamicHints;
class TFormLoadingBar;
class TFormAbout;
}  // namespace app

namespace vistrel_main {

using app::TORNDynamicHints;
using app::TResourceInitialization;
using app::TvsColors;
using app::TvsFonts;

// The window messages of the stack windows (WM_APP range).
constexpr uint32_t kWmStackActivated = 0x8801;
constexpr uint32_t kWmStackDeactivate = 0x8802;
constexpr uint32_t kWmStackDetach = 0x8804;
constexpr uint32_t kWmMeasurementType = 0x8806;
constexpr uint32_t kWmStackTool = 0x8864;
// Stack navigation, posted by the main window to itself from the keyboard.
constexpr uint32_t kWmLinkState = 0x8004;
// One key-image object archived (lParam 0) or failed (any other value).
constexpr uint32_t kWmKeyImageArchived = 0x8407;
constexpr uint32_t kWmNextStack = 0x892C;
constexpr uint32_t kWmPreviousStack = 0x892D;
constexpr uint32_t kWmNextStackPage = 0x892E;
constexpr uint32_t kWmPreviousStackPage = 0x892F;
constexpr uint32_t kWmLastStack = 0x8930;
constexpr uint32_t kWmFirstStack = 0x8931;

class TFormApplication : public TForm {
 public:
  TFormApplication(TComponent* owner, const TMainWindowParts& parts = TMainWindowParts());
  ~TFormApplication() override;

  // --- Components (the form resource) ---
  TPanel *pnlTop, *pnlTools, *pnlToolButtons;
  TWrappingToolBar* tbPatients;
  // Right of tbPatients: the hanging-protocol button, the advanced tools, the system buttons.
  TToolBar *tbViewMode, *tbAdvanced, *tbSystemButtons;
  TToolButton *tbFile, *tbFirstPatient, *tbPrevPatient, *tbPatientsList, *tbNextPatient, *tbLastPatient;
  TToolButton *tbStudyStatus, *ToolButton9, *tbHP, *tbAdvancedTools, *tbAbout, *tbMinMax, *tbClose;
  TToolButton *tbSaveKeyImages, *tbLossyMode, *ToolButton8, *ToolButton1, *tbSortingForward;
  TToolButton *tbStudiesPanelPin, *tbMinimizeToIcons, *tbStackMatrix, *tbDicomPrint, *ToolButton5;
  TToolButton *tbLink, *tbPaletteColor, *tbInverse;
  // The tool group: one down at a time.
  TToolButton *tbZoom, *tbVOI, *tbPan, *tbNavigator, *tbMagnifier, *tbMeasurement, *tbEdgeEnhancement;
  TPanel* pnlPatientDetailes;
  TPanel *pnlLeft, *pnlStudiesResize, *pnlStudiesTitle, *pnlStudies;
  TLabel* lblStudiesListTitle;
  TSplitter* Splitter;
  TPanel *pnlBase, *pnlClientArea;
  TPanel* pnlBottom;
  TLabel *stextDateTime, *ldlProgresBarBottom, *lblVersion;
  TCGauge* CGaugeProgressBarBottom;
  TOpenDialog* OpenDicomDirFileDialog;
  TOpenDialog* dlgOpenAttachments;
  TPopupMenu* PopupMenuHidden;
  TMenuItem *opendicomdirfile1, *openfolder1, *N1, *exit1;
  TPopupMenu* pmQuestion;
  TMenuItem *pmiHelp, *pmiAbout;

  // --- Members ---
  int FMatrixColumns = 1;
  int FMatrixRows = 1;
  int FChooserRows = 5;
  int FChooserColumns = 5;
  // The file set with the hanging-protocol references into its record tree (the engine's
  // data-set provider).
  ORN_hp::TsgFileSetWrapper FFileSet;
  std::unique_ptr<iSTUDIES_PANEL> FStudyBoxFrameSet;
  std::unique_ptr<iCLIENT_AREA> FClientArea;
  uintptr_t FClockTimerId = 0;
  uintptr_t FPanelHideTimerId = 0;
  int FStudiesPanelHideLeftBound = -10;
  int FStudiesPanelHideRightBound = 10;
  int FStudiesPanelHideDelay = 400;
  int FEnableInfoPanelPin = 0;
  uintptr_t FStudyBoxTimerId = 0;
  TPoint FResizeDragPoint{0, 0};
  bool FStudyBoxesComplete = false;
  int FStudiesPanelWidth = 0;
  bool FAppendStudyBoxes = true;
  bool FFitStudiesPanel = false;
  bool FPromptLossySwitch = true;
  std::unique_ptr<ORN_key_images::TanKeyImageStore> FKeyImageStore;
  ORN_key_images::TanKeyImageProgress FKeyImageProgress;
  // Marks the gauge for a batch and hands the folder to the proxy (steps shared by the stack
  // and folder saving).
  bool ArchiveMarked(int32_t count, bool syncProgress, const std::string& folder);
  void ShowKeyImageCaption(const std::wstring& text);
  void HideKeyImageGauge();
  // The folders handed to a host's key-object saver while the gauge waits for their reports: a
  // saver that ends before reporting ends the gauge with an error that says what was not saved.
  std::vector<std::string> FWatchedSavers;
  std::uintptr_t SaverWatchTimerId() const { return reinterpret_cast<std::uintptr_t>(&FWatchedSavers); }
  void WatchKeyObjectSaver(const std::string& folder);
  void CheckKeyObjectSavers();
  void EndKeyImageGaugeUnsaved(const std::string& folder);
  int FListedPatient = -1;
  int FNextStudyBox = -1;
  int FPatientIndex = -1;
  int FStudyIndex = -1;
  int FStackIndex = -1;
  bool FStackToolsPanelFix = true;
  bool FNavigatorPanelFix = true;
  bool FShowStackInfo = true;
  std::shared_ptr<TgbReferenceLineContainer> FReferenceLines;
  int32_t FLinkAutomated = 0;
  int FArchiveProgress = 1;
  std::unique_ptr<TfrmPatientInfo> FPatientInfo;
  std::unique_ptr<TfrmMessagePanel> FMessagePanel;
  System::AnsiString FHelpPath;
  bool FAutoRun = false;
  bool FShowDicomInfo = false;
  TResourceInitialization* FResources = nullptr;
  const TvsColors* FColors = nullptr;
  const TvsFonts* FFonts = nullptr;
  int FMeasurementType = 0;
  uint16_t FStatisticsFlags = 1;
  bool FOppositePan = false;
  TMainWindowTexts Texts;
  bool FPromptAnotherStudy = true;
  int FRangeFirstImage = 0;
  bool FComposerAvailable = false;
  double FGuiScale = 1.0;
  std::array<platform::FileTime, 3> FStudyAgeLimits{};
  std::unique_ptr<TORNDynamicHints> FDynamicHints;

  // --- Look: GUI configuration, settings and skins, the study status, menu drawing ---
  // The image lists of the skinned tool bars (16 x 16 and 24 x 24 as designed).
  TImageList *ilNormal16x16, *ilStore16x16, *ilHot16x16, *ilDisabled16x16;
  TImageList *ilNormal24x24, *ilStore24x24, *ilHot24x24, *ilDisabled24x24;
  // The title strip of the top bar with the product's title, and the trade-mark picture.
  TPanel* pnlToolFree;
  TLabel* gTitle;
  TImage* imgTrademark;
  // Menus that other parts build; the configuration skips them while they are null.
  TPopupMenu* m_DICOMPrintPopupMenu = nullptr;
  // The caption words of the patient caption, each its own key until GUI_STRINGS replaces it.
  std::wstring FCaptionPatient = L"patient", FCaptionID = L"id", FCaptionName = L"name", FCaptionSex = L"sex",
               FCaptionDOB = L"dob";
  // Scales a control by the GUI scale factor (nothing at a factor of 1).
  void ScaleControl(TControl* control);
  void ScaleMainForm();
  // The study statuses of the host (session mode): the control behind tbStudyStatus.
  std::unique_ptr<app::TsgStudyStatusControl<TToolButton, std::wstring>> FStudyStatus;
  std::unique_ptr<app::TStartupResources> FStudyStatusResources;
  // Loads the host's status definitions and the statuses of the patient's studies, attaches
  // the control to tbStudyStatus and shows the button; false when no definition could be read.
  bool StartStudyStatus(const std::wstring& definitions, const std::wstring& iconFolder,
                        const std::wstring& studyStates);
  void OnStudyStatusSelected(uint8_t status);
  void OnClosingStudyStatus(const std::string& studyUid, int status);
  void tbPatientsAdvancedCustomDrawButton(TToolBar* toolBar, TToolButton* button, TCustomDrawState state,
                                          TCustomDrawStage stage, TTBCustomDrawFlags& flags, bool& defaultDraw);
  // The closing statuses of the open studies (session mode only).
  void ApplyStudyStatusOnClose();
  // The Study Instance UID of a study of the shown patient; empty when there is none.
  std::string StudyUidOf(int study) const;
  // Shows a study's status picture and hint in its box, or hides the picture.
  void ShowStudyStatusInBox(int study, const std::string& uid);
  void ShowStudyStatusOn(iSTUDY_BOX* box, const std::string& uid);
  // Hidden file menu drawing, the question-mark menu and the close handler.
  void tbAboutClick(TObject* sender);
  void pmiAboutClick(TObject* sender);
  void pmiHelpClick(TObject* sender);
  void FormClose(TObject* sender, TCloseAction& action);
  // --- Hanging protocols: the display operations the engine drives (HangingProtocolDisplay.cpp)
  // and the button and menu (HangingProtocolMenu.cpp). A stack is named by its stack key
  // (8-bit text); a null or empty name names none. ---
  I_HP_PROXY* FHPProxy = nullptr;  // not owned
  TPopupMenu* m_HPPopupMenu = nullptr;
  virtual void SetHPStub(I_HP_PROXY* proxy);
  void MakeHPMenu();
  // The engine's display commands, each handed to one of the operations below; the proxy
  // receives its address. Lives exactly as long as the window.
  ORN_hp::TsgDisplayCallbackProvider<TFormApplication> FDisplayCallbacks{this};
  ORN_hp::iHP_DISPLAY_CALLBACK* DisplayCallbacks() { return &FDisplayCallbacks; }
  virtual void SetLayout(int columns, int rows);
  virtual bool SetStackMatrix(const char* stack, int columns, int rows);
  virtual bool PlaceStack(const char* stack, double x, double y, double w, double h);
  virtual bool ShowStack(const char* stack);
  virtual bool ResetStackView(const char* stack);
  virtual bool StartCine(const char* stack, int loopMode, int framesPerSecond);
  virtual bool StartReconstruction(const char* stack, int kind);
  virtual bool ShowInformation(const char* stack, bool on);
  virtual bool SetInverse(const char* stack, bool on);
  virtual bool LinkStack(const char* stack, bool on);
  virtual bool ApplyPresentationState(const char* stack, int32_t number);
  virtual bool ApplyPaletteColor(const char* stack, const std::wstring& name);
  virtual bool ApplyVoiPreset(const char* stack, const std::wstring& name);
  virtual bool RemovePresentationState(const char* stack);
  virtual bool ResetPaletteColor(const char* stack);
  virtual bool ResetVoiPreset(const char* stack);
  virtual bool SetWindowLevel(const char* stack, double centre, double width);
  virtual bool SetZoom(const char* stack, double factor);
  virtual bool FlipVertical(const char* stack);
  virtual bool FlipHorizontal(const char* stack);
  virtual bool Rotate(const char* stack, uint32_t degrees);
  bool IsWindowOfStack(iSTACK_WINDOW* window, const char* stack, bool wait);
  // The cell holding the centre of a rectangle given in parts of the client panel; -1: none.
  int FindCellAtPosition(double x, double y, double w, double h);
  // The stack's tile opens it in the cell or moves its window there; with `wait` a moved
  // window's engine is re-initialised. The engine is waited for in either case.
  bool LoadStackIntoCell(const char* stack, int cell, bool wait);
  // The patient, study, series and stack of a stack key in the file set; false when none.
  bool FindStackReference(const std::string& key, int& patient, int& study, int& series, int& stack) const;
  // The study reference text: the shown patient's index, "-" and the study's UID.
  std::string StudyReference(int study) const;
  void tbHPClick(TObject* sender);
  void m_HPPopupMenuPopup(TObject* sender);
  void HPItemClick(TObject* sender);
  bool BuildHPMenu(int study);
  void ApplyProtocolToStudy(int study, int protocol);
  void ApplyProtocolToStack(int study, int series, int stack, int protocol);
  // The study, series and stack of the active stack window (inWindow), else the study of the
  // first expanded box (or the first box); false when there is none.
  bool FindCurrentStudy(int& study, int& series, int& stack, bool& inWindow);
  // After the record tree was replaced or closed: the references are rebuilt (or emptied)
  // before anything can ask the engine, which is then made anew over the file set; tbHP follows
  // its answer (with the first patient's studies made known when `addStudies`).
  void InitializeHangingProtocols(bool addStudies);
  // The first protocol that fits the stack of a selected tile becomes its study's remembered one.
  void SelectProtocolForStack(int study, int series, int stack);
  // The same for a stack's own request, the protocol also applied to the stack; false when none.
  bool ApplyProtocolForStack(int study, int series, int stack);
  // Above 0 while the engine carries out a protocol: its placements select tiles, which then
  // neither repaint the studies panel each (for speed: it is repainted once at the end) nor
  // choose their study's protocol: a placement's selection put another protocol in the place
  // of the one being applied, and F11/F12 then stepped on from the wrong one.
  int FApplyingProtocol = 0;
  bool FStudiesPanelRefreshPending = false;
  // Whether the above holds tile selections' repaints of the studies panel back.
  bool StudiesPanelRepaintHeld() const;
  // The repaint held back, once nothing holds it any more: at once, or when messages next run.
  void RepaintHeldStudiesPanel(bool atOnce);
  // The start's own run of the hanging protocol (tbHPClick without sender) once the engine has
  // accepted the file set; it waits for the study boxes when they are still coming.
  void RunHangingProtocolAtStart();
  bool FRunHangingProtocolPending = false;
  // The first patient has exactly one study holding exactly one stack.
  bool FirstPatientHasOneStack() const;
  // Whether any tile of any study box is in lossy mode; false without a studies panel.
  bool HasLossyStack();

  // --- Set-up and show ---
  // Keeps the start-up record, colours and fonts, reads the GUI_STRINGS texts and the
  // [GUI CONFIG] values of Base.ini, and the GUI defaults of the members and buttons.
  void ApplyGuiResources(TResourceInitialization* resources, const TvsColors* colors, const TvsFonts* fonts);
  // The About window asked at start in stand-alone mode (not owned); none: no question.
  app::TFormAbout* StartupQuestion = nullptr;
  void FormShow(TObject* sender);

  // --- Window procedure and timers ---
  platform::LResult WndProc(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  void OnTimer(uintptr_t id);
  uintptr_t StartTimerId() const { return reinterpret_cast<uintptr_t>(this); }

  // --- Start-up opening ---
  void OpenStandaloneFileSet();
  void OpenSessionFileSet();
  bool FindStartSelection(int& patient, int& study, int& stack);
  static std::wstring DecodeHostText(int codePage, const char* bytes, int32_t count);
  void UpdatePatientButtons(int count, int index);
  void NextPatientClick(TObject* sender);
  void PreviousPatientClick(TObject* sender);
  void FirstPatientClick(TObject* sender);
  void LastPatientClick(TObject* sender);
  void PatientListClick(TObject* sender);
  // The patient navigator; tests replace it (the answer: the chosen indexes, or false).
  std::function<bool(int32_t& patient, int32_t& study, int32_t& stack)> RunPatientNavigator;

  // --- Opening on request ---
  void OpenDicomDirFileExecute(TObject* sender);
  void OpenFolderExecute(TObject* sender);
  // The folder dialog; tests replace it.
  std::function<bool(std::wstring& folder)> SelectFolder;
  // After another file set was opened: the key-image button starts anew, and in stand-alone
  // mode the local file-set proxy follows that DICOMDIR (none while it is empty: a folder whose
  // DICOMDIR was not saved).
  void FollowOpenedFileSet(const std::string& dicomDirPath);
  // Tells the user, once, of each save the clean-up at the start completed or put back after it
  // had been cut short (platform::TakeWriterNotices).
  void TellSettledSaves();
  std::string FLastFolder;
  // The folder's DICOMDIR written (after the question to overwrite one there), with the bar
  // showing the pixel-data index being built. False when the user kept the old one or the
  // write failed (said in an error box).
  bool SaveFolderDicomDir(const std::string& folder, app::TFormLoadingBar& bar);

  // --- Closing ---
  void tbCloseClick(TObject* sender);
  // The close when the display has gone (the program then ends): what the close button's
  // close saves without asking is saved; nothing is asked, as nobody can answer.
  void CloseWithoutDisplay();
  void exit1Click(TObject* sender);
  void tbMinMaxClick(TObject* sender);
  void CheckTemporaryKeyImages();
  // Set while a close runs its questions: a second close meanwhile does nothing.
  bool FCloseAsking = false;
  // Ends the process (exit code 0); tests replace it.
  std::function<void()> TerminateProcess;
  std::string GetRunKeyImageFolder();
  // This run's key-image folder; empty until the key-image settings make one.
  std::string RunKeyImageFolder;
  // Stand-alone close: removes the finished key images of this run's folder (and the folder
  // when empty); files marked for saving stay.
  void CleanStandaloneKeyImages();

  // --- Key images (KeyImages.cpp) ---
  // The engine's capture block of a stack window of the tile's stack written as a transient
  // key image of the study's key-image series; `created` when the series is new, `position`
  // the study's stack index of the series' stack.
  bool CreateKeyImage(const void* block, uint32_t size, int32_t study, int32_t series, int32_t stack, bool& created,
                      int32_t& position);
  bool RemoveTransientKeyImage(const std::string& sopInstanceUid);
  bool GetStackImageKeys(int32_t study, int32_t series, int32_t stack, int32_t image, std::string& uid,
                         std::string& path);
  std::string GetKeyImageTempFolder();
  void tbSaveKeyImagesClick(TObject* sender);
  bool SaveStackKeyImages(int32_t study, int32_t series, int32_t stack);
  bool ArchiveKeyImageFolder(const std::string& folder);
  void OnKeyImageArchived(int64_t result);
  // Called after each change of the key-image gauge (a batch handed over, an object reported,
  // the end); for the program's reports.
  std::function<void()> OnKeyImageGaugeChanged;
  // The save button is shown when key images are allowed, enabled while transient ones wait.
  void ShowKeyImageButton();
  // Session start: stale key-image folders of ended runs go to the saver's cleaning.
  void CleanKeyImageTempFiles();
  // Session start: stale folders of secondary MPR series of ended runs go to the saver, which
  // removes them.
  void CleanMprTempFiles();
  // Starts the saver's cleaning of the stale folders below the root, unless another run or a
  // saver may still use them; with askToSave the user chooses whether transient files are
  // stored first, otherwise they are removed.
  void CleanStaleTempFolders(std::string root, bool askToSave);
  // Stand-alone start, once the file set is read and accepted: what ended runs left in it is
  // settled, and the stale folders of ended runs below the key-image and the reconstruction
  // roots of the program ini lose, in-process, what those runs left (their transient key images
  // were given up when they ended without the close question); files marked for saving stay,
  // and with them their folder. Nothing is done while another run of this user works on the
  // same file set. True when the DICOMDIR was written meanwhile (it is read again).
  bool CleanStandaloneTempFolders(const std::string& dicomDir);
  // Whether another run of this user works on the same file set (a stand-alone start's settling
  // of what ended runs left), judged by the presence locks each run holds (tests replace it).
  std::function<bool()> TempFoldersInUse;
  // The key-object saver's executable file name as the process list shows it; two processes of
  // that name hold the session start's cleanings back (tests name a program of their own).
  std::string SaverProcessName = "Markstow.exe";
  // The program's own executable file name as the process list shows it (empty: this process's
  // own); two processes of that name hold the session start's cleanings back.
  std::string ProgramProcessName;
  // This run's presence on what it works on (its file set), held for the whole run; keyed by the
  // resolved path, in the user's state folder.
  bool OthersPresentOn(const std::string& subject);
  std::map<std::string, std::unique_ptr<platform::Lock>> FPresence;
  // Whether the [KEY IMAGES] settings allow key images (tests replace it).
  std::function<bool()> KeyImagesAllowed;

  // --- Patient display ---
  void ShowPatient(int patientIndex);
  void AddNextStudyBox();
  void PrepareNextStudyBox();
  void ShowStudy(int patient, int study, int stack);
  // Each box added, for tests and the screenshot: the study index in the order of adding.
  std::vector<int> AddedStudyBoxes;
  // Called once every box of the listed patient has been added.
  std::function<void()> OnStudyBoxesComplete;
  // Called when an opening of a file set (at start, or a DICOMDIR or folder the user chose) has
  // ended, after its patient navigator, when one came, has closed.
  std::function<void()> OnOpeningEnded;
  void TellOpeningEnded();
  // A warning naming the Patient IDs whose files disagree on who the patient is.
  void TellConflictingPatients();
  // The warning's text for these Patient IDs.
  static std::wstring ConflictingPatientsText(const std::set<std::string>& ids);
  // The patient the window's first image names, kept for its study; when it disagrees with the
  // patient an image of another study of the same Patient ID named, the message line says so,
  // once per Patient ID while the file set is shown.
  void NoteImagePatient(iSTACK_WINDOW& window, const ORN_dicom::TanPatientIE& patient,
                        const ORN_dicom::TanStudyIE& study);
  // The patient each shown study's images name, by Patient ID and Study Instance UID; and the
  // Patient IDs the user was told hold images of different patients.
  std::map<std::string, std::map<std::string, ORN_dicom::TPatientIdentity>> FImagePatients;
  std::set<std::string> FToldConflictingPatients;
  // Called after a tile was selected (the key-image tile is, after each mark); for the
  // program's reports.
  std::function<void(iSTACK_INFO* tile)> OnTileSelected;

  // --- Requests of the stack windows ---
  void OnStackWindowActivated(platform::WParam wParam, platform::LParam lParam);
  void OnStackWindowDetach(platform::WParam wParam, platform::LParam lParam);
  void OnMeasurementType(platform::WParam wParam, platform::LParam lParam);
  void OnStackWindowTool(platform::WParam wParam, platform::LParam lParam);
  void SyncPaletteColorButton();
  // Hands the reference lines held now to every window, as tool code 14 (lParam).
  void DeliverReferenceLines(platform::LParam lParam);

  // --- Studies panel and layout ---
  void tbStudiesPanelPinClick(TObject* sender);
  void tbSortingForwardClick(TObject* sender);
  void tbMinimizeToIconsClick(TObject* sender);
  void tbStackMatrixClick(TObject* sender);
  void pnlLeftCanResize(int& newWidth);
  void pnlStudiesResizeMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void pnlStudiesResizeMouseMove(TObject* sender, TShiftState shift, int x, int y);
  void SplitterCanResize(TObject* sender, int& newSize, bool& accept);
  void FitStudiesPanelWidth(int contentWidth);
  // A cell maximized on one monitor of several keeps that monitor's part of pnlBase when the
  // window changes size; the client area shows again after a resize.
  void pnlBaseResize(TObject* sender);
  void pnlBaseCanResize(TObject* sender, int& newWidth, int& newHeight, bool& resize);
  int CellIndexAtScreenPoint(int x, int y, bool dropping);
  bool MoveCell(int from, int to);
  // The stack windows' commands (StackWindowCommands.cpp): the lossy-mode switch and the cell
  // layout a window is dragged in (false: one cell or maximized).
  void tbLossyModeClick(TObject* sender);
  void RequestLossyMode(bool down);
  bool GetCellLayout(int& rows, int& columns, std::vector<bool>& filled);
  // The file of image `image` of a stack as its engine reads it (not the lossy copy) and the
  // stack's key; false for an index outside the stack or without a file set.
  bool GetImageFileNames(int32_t study, int32_t series, int32_t stack, int32_t image, std::string& text,
                         std::string& file);
  void OnClientMaximizeChanged(bool maximized, int index);
  void ApplyStudiesPanelWidth(bool icons);
  void SetMatrix(int columns, int rows);
  int IconWidth();
  int ResizeBarWidth();
  // A skinned panel button (its Tag holds its picture pair) shows its pressed or normal picture
  // with its state; a button without skin shows the window's fixed picture `fixedIndex`.
  void ShowPanelButtonPicture(TToolButton* button, int fixedIndex);

  // --- Stack tiles and placement ---
  bool GetStackTileInfo(int32_t study, int32_t stack, TStackTileDescription& record);
  bool FillEngineFileLists(int32_t study, int32_t series, int32_t stack, bool lossy, std::ostream& images,
                           std::ostream& presentationStates, std::ostream& frames, std::string& key);
  bool PlaceNewStackWindow(iSTACK_WINDOW& window);
  bool PlaceStackWindowInCell(iSTACK_WINDOW& window, int32_t cell);
  // The chronological class of a study date: 0 newest to 3.
  int ChronologicalClass(const platform::FileTime& studyDate) const;

  // --- Attachments and host navigation ---
  void OpenStudyAttachments(const std::string& uid);
  void OpenHostStudyAttachments(const char* uid);
  int HostNextPatient(TObject* sender);
  int HostPreviousPatient(TObject* sender);
  int HostFirstPatient(TObject* sender);
  int HostLastPatient(TObject* sender);
  int HostShowPatientList(TObject* sender);
  // The shell's "open": a document goes to its program, a program starts with the parameters,
  // each of which reaches it as one argument (a program here takes a list of arguments, not one
  // command-line text). A refusal is shown with its text from GUI_STRINGS.
  void ShellOpenFile(const std::string& file, const std::vector<std::string>& parameters);

  // --- General tools ---
  // The program ini: the executable's path with its last three characters made "ini".
  std::string ProgramIniPath;
  // The general-tools frame, owned by this window; null while the program ini names no tools.
  app::TfrmTools* FGeneralTools = nullptr;
  // Makes the frame from [GENERAL TOOLS] IniFileName (relative to the program folder) with
  // buttons of that size, right of the other tool buttons; false when there is no such file.
  bool CreateGeneralTools(int buttonWidth, int buttonHeight);
  // The macros' values: an element of the image shown in the active cell (group and element
  // as numbers, decimal or hexadecimal), the file set's folder, the session number.
  std::string GetCurrentImageTagValue(const std::string& group, const std::string& element);
  std::string GetFileSetFolder();
  std::string GetSessionNumberText();
  // Hands a key press to the general tools; true when a tool took it.
  bool RunGeneralToolShortcut(uint16_t key, TShiftState shift);

  // --- Advanced tools (AdvancedTools.cpp) ---
  // The list from [ADVANCED TOOLS] IniFileName of the program ini, the tool tbAdvancedTools
  // starts, and whether the next start is the automatic one of start-up.
  ORN_gui_impl::TanAdvancedToolsItems FAdvancedTools;
  int32_t FAdvancedToolIndex = 0;
  bool FAdvancedToolAutoRun = false;
  TPopupMenu* m_AdvancedToolsPopupMenu = nullptr;
  // Loads the list once and makes one radio item per tool; tbAdvancedTools shows while there
  // is an item.
  void BuildAdvancedToolsMenu();
  // Each item's picture: its Icon bitmap, else its program's small icon.
  void SetAdvancedToolsMenuIcons();
  void AdvancedToolMenuItemClick(TObject* sender);
  void m_AdvancedToolsPopupMenuPopup(TObject* sender);
  // Hands the file set to the chosen tool; a failure box names the tool when it did not start.
  void tbAdvancedToolsClick(TObject* sender);
  // Starts the first tool marked Enabled and Autorun, once the file set shows.
  void AutoRunAdvancedTool();

  // --- Session with a host: opening, navigation, study statuses, messages ---
  // Checks the host's file set after a load with the proxy's code; false after an error box,
  // which says that the program closes when `closing`.
  bool CheckSessionFileSet(int32_t code, bool closing);
  // The host's current patient: position, Lossy setting, start selection, statuses, display.
  void ShowSessionPatient();
  // Fetches the host's file set again after the host moved to another patient.
  void ReloadSessionFileSet();
  void ConnectHostNavigation();
  // The host's status definitions once per session, then the statuses of each patient's studies.
  void LoadHostStudyStatuses(int patient);
  bool FHostStatusesLoaded = false;
  // Tells the host which series a stack window shows (session mode only).
  void NotifyHostSeriesShown(ORN_dicom::TanPatientIE& patient, ORN_dicom::TanStudyIE& study,
                             ORN_dicom::TanSeriesIE& series);
  // The engine is a process of its own and cannot ask the host: the host's files of a stack
  // are fetched through the file-object proxy into a folder of this run, and named there.
  bool FillHostEngineFileLists(int32_t study, int32_t series, int32_t stack, bool lossy, std::ostream& images,
                               std::ostream& presentationStates, std::ostream& frames, std::string& key);
  // A host's file a stack could not be shown without: the proxy's code of its fetch, or, where
  // the fetch was not the fault (0), why its copy could not be made.
  struct TUnfetchedHostFile {
    std::string fileID;
    int32_t code = 0;
    std::string reason;
  };
  // The copy's path, empty when the file could not be had (`failure` then tells why).
  std::string HostFileCopy(const std::string& fileID, TUnfetchedHostFile& failure);
  THostFileCache FHostFiles;
  // The host's files a stack could not be shown without, named to the user in one box once the
  // start that met them has returned (a timer, not inside the tile's start); each is named once
  // while its patient is shown (a protocol tries a stack more than once).
  std::vector<TUnfetchedHostFile> FUnfetchedHostFiles;
  std::set<std::string> FNamedHostFiles;
  std::uintptr_t UnfetchedFilesTimerId() const { return reinterpret_cast<std::uintptr_t>(&FUnfetchedHostFiles); }
  void ShowUnfetchedHostFiles();

  // --- Messages, shortcuts and the application hook (mwnav: main-window messages) ---
  // The stack-navigation buttons of the tool bar.
  TToolButton *tbFirstStack, *tnPrevStack, *tbNextStack, *tbLastStack;
  TApplicationEvents* ApplicationEvents1;
  void FormCreate(TObject* sender);
  void WMNextStack();
  void WMPreviousStack();
  void WMNextStackPage();
  void WMPreviousStackPage();
  void WMLastStack();
  void WMFirstStack();
  void ApplicationEvents1ShortCut(uint16_t key, TShiftState shift, bool& handled);
  // The application-wide message hook: the system menu's close and the wheel over the panel.
  void OnAppMessage(uint32_t message, platform::WParam wParam, platform::LParam lParam, bool& handled);
  void ShowDicomPrintButton(bool visible);
  // True when no composer runs, or it agreed (or the user confirmed) and was told to close.
  bool QueryCloseComposer();
  // Called as a running composer is asked whether it may close (its answer may take a while);
  // for the program's reports.
  std::function<void()> OnComposerAsked;

  // --- DICOM print (DicomPrintCommands.cpp): the drop-down button, its menu and commands ---
  TMenuItem *pmiDicomPrint_PrintScreen = nullptr, *pmiDicomPrint_ShowComposer = nullptr,
            *pmiDicomPrint_AddImage = nullptr, *pmiDicomPrint_AddPage = nullptr,
            *pmiDicomPrint_AddRangeBox = nullptr, *pmiDicomPrint_MarkFirstImageOfRange = nullptr,
            *pmiDicomPrint_AddRange = nullptr, *pmiDicomPrint_AddStack = nullptr;
  // The print side of the stack window in a cell; null for an empty cell (installed by the
  // program, which owns the stack windows).
  std::function<vistrel::iPRINT_STACK_OWNER*(int cell)> PrintOwnerOfCell;
  // [DICOM PRINT] or [COMPOSER] is valid.
  bool DicomPrintConfigured() const { return FDicomPrintConfigured; }
  vistrel::TanMainWindowPrintCommands& PrintCommands() { return *FPrintCommands; }
  // The commands' writers and outside effects (tests record them); the menu is set up anew.
  void SetPrintActions(vistrel::TPrintCommandActions actions);
  void tbDicomPrintClick(TObject* sender);
  void m_DICOMPrintPopupMenuPopup(TObject* sender);
  void pmiDicomPrint_PrintScreenClick(TObject* sender);
  void pmiDicomPrint_ShowComposerClick(TObject* sender);
  void pmiDicomPrint_AddImageClick(TObject* sender);
  void pmiDicomPrint_AddPageClick(TObject* sender);
  void pmiDicomPrint_MarkFirstImageOfRangeClick(TObject* sender);
  void pmiDicomPrint_AddRangeClick(TObject* sender);
  void pmiDicomPrint_AddStackClick(TObject* sender);
  void RunDicomPrintCommand(vistrel::TPrintCommand command);
  // A stack window's own DICOM print button: its wizard on the current view, continuing by itself.
  void PrintStackWindow(vistrel::iPRINT_STACK_OWNER& window);
  // A stack window's Add Image item: the active cell's image to the composer.
  void AddImageFromStackWindow();
  // The button is enabled while a shown stack window can print (when the button is shown).
  void RefreshDicomPrintButton();
  // The hanging-protocol menu, rebuilt for F11 and F12; none: the keys do nothing.
  std::function<TPopupMenu*()> RebuildHangingProtocolMenu;
  // The link state after a reset and the navigation messages; false for another message.
  bool HandleOwnMessage(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  bool AnotherWaits(uint32_t message);
  void BuildNavigationButtons();

  // --- Stack navigation (mwnav) ---
  bool ConfirmStudyChange(int stack);
  bool ConfirmStudyChangeRange(int first, int last);
  void PlaceStackInCell(int stack, int cell, bool select);
  int NextStack();
  int PreviousStack();
  int NextStackPage();
  int PreviousStackPage();
  void tbNextStackClick(TObject* sender);
  void tnPrevStackClick(TObject* sender);
  void tbFirstStackClick(TObject* sender);
  void tbLastStackClick(TObject* sender);
  void OnNextStack();
  void OnPreviousStack();
  void CenterCursorOnCell(int cell);

  // --- Tool broadcast (mwnav) ---
  void tbLinkClick(TObject* sender);
  void tbMeasurementClick(TObject* sender);
  void tbInverseClick(TObject* sender);
  void tbPaletteColorClick(TObject* sender);
  void tbResetClick(TObject* sender);
  TToolButton* tbReset;

  // --- Showing a study and the matrix (mwnav) ---
  int FillMatrix();
  bool ShowStackRange(int start, int active);
  void OnStackSelected(iSTUDY_BOX* box, iSTACK_INFO* tile);
  void OnStudyEnabledChanged(bool enabled);
  void RelayoutClientArea();
  void UpdateStackButtons(int cell);
  bool IsStackInMatrix(int stack);
  int GetHighestShownStackIndex();
  int GetLowestShownStackIndex();
  int FindHiddenStackBefore(int stack);
  int FindHiddenStackAfter(int stack);
  void SetStudiesPanelWidth(bool fit);
  // Pumps messages until the study boxes of the listed patient are in (bounded); true then.
  bool WaitForStudyBoxes();
  // Told the study, series and stack of a selected tile (the hanging-protocol match).
  std::function<void(int study, int series, int stack)> MatchHangingProtocol;
  // Cleared by the destructor, so a wait running in a nested message loop notices.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);

  // --- FormShow and stack queries (mwnav) ---
  void TerminateNow();
  // The message line takes the bottom bar's width the other controls leave, so it never lies
  // over the clock, the version or the progress bar when their texts grow.
  void FitMessageLine();
  bool CanDicomPrint();
  bool IsStackLossy(int study, int series, int stack);
  bool AreAllStacksOfStudyLossy(int study);
  bool AreAllStacksLossy();
  iSTACK_INFO* FindStackInfoInBox(iSTUDY_BOX* box, int study, int series, int stack);
  // The study box that shows a study; std::out_of_range("deque") when none.
  iSTUDY_BOX* StudyBoxOf(int study);

  // Ends the program after a failed start: the window hides and the message loop ends.
  void CloseProgram();
  bool ProgramClosed = false;

  // The message boxes of the window (errors, questions, notices); tests answer them through
  // the hook.
  int ShowMessageBox(const std::wstring& text, const std::wstring& caption, uint32_t flags);
  std::function<int(const std::wstring& text, const std::wstring& caption, uint32_t flags)> MessageBoxHook;
  // The folder of the executable, ending in "/" (tests put the program elsewhere).
  std::string ExecutableFolderPath;
  int64_t SessionNumber() const;
  bool FileSetOpen() const;
  std::string ExecutableFolder() const;
  // The strip's height for the rows of tbPatients: one row's height, one button height more
  // for each further row.
  void FitToolStrip();
  int FToolStripRowHeight = 44;

 private:
  void BuildComponents();
  void BuildLookComponents();
  void BuildDicomPrintMenu();
  void MirrorDicomPrintMenu();
  std::unique_ptr<TMainWindowPrintHost> FPrintHost;
  std::unique_ptr<vistrel::TanMainWindowPrintCommands> FPrintCommands;
  bool FDicomPrintConfigured = false;
  // A button of tbPatients, or of the bar given.
  TToolButton* AddButton(const wchar_t* name, const wchar_t* caption, const wchar_t* hint, TToolBar* bar = nullptr);
  void ConnectStandaloneNavigation();
  void ClearPatientNavigation();
  void ClearShownFileSet();
  void ShowFirstOf(int patientCount);
  // The first of several patients, with its position in the caption and the patient buttons.
  void ShowFirstOfSeveralPatients(int patientCount);
  std::unique_ptr<app::TFormLoadingBar> MakeLoadingBar(const System::AnsiString& picture,
                                                       const std::wstring& caption);
  int PatientCount() const;
  ORN_dicom::TanPatientIE* ListedPatient() const;
  void BroadcastTool(platform::WParam wParam, platform::LParam lParam, int code);
  void MirrorButton(TToolButton* button, bool (iSTACK_WINDOW::*state)(), bool emptyCellsCountOff);
  bool PlaceWindow(iSTACK_WINDOW& window, int cell, bool releaseFirst, bool show);

  TMainWindowParts FParts;
};

}  // namespace vistrel_main
