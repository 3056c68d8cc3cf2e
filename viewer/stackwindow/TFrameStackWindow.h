// The image frame of one stack: a header bar, a tool bar and a navigator bar with cine
// controls around the work-area panel in which the stack's rendering engine draws. A stack
// tile owns it; a matrix cell hosts it and installs the closures through which linked frames
// are driven; the main window talks to it through window messages 0x8801 to 0x8864.
//
// Files: TFrameStackWindow.cpp (components, construction, destruction, message map and
// window procedure), StackWindowTools.cpp (readiness, activation, auto-hidden bars, tool
// modes, tool switch, reconstruction mode), StackWindowNavigation.cpp (track bar, stepping,
// image matrix, cine), StackWindowNotifications.cpp (the engine's notifications and the
// work-area mouse), StackWindowLinking.cpp (applying linked changes), StackWindowSettings.cpp
// (GUI settings), ToolBarPictures.* (tool-bar pictures).
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/printing/PrintDialog.h"
#include "platform/vcl/StdCtrls.h"
#include "viewer/contextmenu/PaletteColorPresets.h"
#include "viewer/contextmenu/TsgCalibration.h"
#include "viewer/contextmenu/TsgEditor.h"
#include "viewer/contextmenu/TsgStackPopupWrapper.h"
#include "dicom/entities/tree/PatientIdentity.h"
#include "protocol/EngineMessages.h"
#include "viewer/frame/SLinkOptions.h"
#include "viewer/frame/SMagnifierOptions.h"
#include "viewer/frame/StackWindowDialogs.h"
#include "viewer/frame/TgbReferenceLineContainer.h"
#include "viewer/frame/VoiPresets.h"
#include "viewer/panel/TgbWorkAreaPanel.h"
#include "viewer/stackwindow/ToolBarPictures.h"
#include "viewer/stackwindow/iDICOM_INFO_PANEL.h"

namespace app {
class iRESOURCE_INITIALIZATION;
class TResourceInitialization;
class TfrmDragDrop;
struct TGuiResources;
}  // namespace app

// Messages between the frames, their tiles and the main window.
namespace stack_msg {
constexpr uint32_t kActivate = 0x8801;         // wParam: the frame that became active
constexpr uint32_t kDeactivate = 0x8802;       // wParam: the frame that became active
constexpr uint32_t kHide = 0x8804;             // wParam: the frame (or its tile)
constexpr uint32_t kMeasurementKind = 0x8806;  // wParam: sender, lParam: kind
constexpr uint32_t kToolSwitch = 0x8864;       // wParam: sender or value, lParam: code | argument << 16
constexpr uint32_t kWmDestroy = 0x0002;
constexpr uint32_t kWmParentNotify = 0x0210;
constexpr uint32_t kWmCreate = 0x0001;
constexpr uintptr_t kWindowLevelHintTimer = 112;
}  // namespace stack_msg

// Tool codes of message 0x8864.
namespace tool_code {
constexpr int32_t kNone = 0, kZoom = 1, kVoi = 2, kPan = 3, kNavigator = 4, kMagnifier = 5, kMeasurement = 6,
                  kEdgeEnhancement = 7, kInverse = 8, kReset = 9, kPosition = 10, kThickness = 11,
                  kToolbarPin = 12, kNavigatorPin = 13, kReferenceLines = 14, kPositionRelay = 15,
                  kLinkAutomated = 16, kLink = 17, kInfo = 18, kPalette = 19, kStatistics = 20,
                  kTriangulation = 21, kPositionRelayLinked = 33;
}  // namespace tool_code

// Work-area cursor numbers registered by the start-up record.
namespace cursor_id {
constexpr int kMeasurementUp = 6, kMagnifierUp = 8, kNavigatorUp = 10, kPanUp = 12, kVoiUp = 14, kZoomUp = 16,
              kMprPositionUp = 18, kMprThicknessUp = 20, kMprAnixUp = 22, kMeasurementMoveUp = 24,
              kBlendingUp = 26, kPolygon = 32, kTriangulationUp = 33, kEdgeEnhancementUp = 36;
}  // namespace cursor_id

class TFrameStackWindow : public TFrame {
 public:
  // The tile passes owner null, cell index -1, 0, the main form's handle and its own handle.
  TFrameStackWindow(TComponent* AOwner, int32_t cellIndex, int32_t reserved, platform::WindowHandle mainWindow,
                    platform::WindowHandle tileWindow);
  ~TFrameStackWindow() override;

  // ---- Components, in their nesting ----
  TPanel* pnlMain;
  TPanel* pnlTop;
  TPaintBox* pbChronologicalOrder;
  TToolBar* tbrHeaderTools;
  TToolButton *tbOnOff, *tbHide;
  TPanel *pnlBottom, *pnlLeft, *pnlRight;
  TPanel* pnlDesk;
  TPanel* pnlTools;
  TPanel* pnlToolsSystem;
  TToolBar* tbSystem;
  TToolButton* tbPin;
  TPageScroller* psTools;
  TLabel* lblVOIHint;
  TToolBar* tbTools;
  TToolButton *tbMenu, *tbSeparator1, *tbMatrix, *tbLink, *tbSeparator2, *tbZoom, *tbVOI, *tbPan, *tbNavigator,
      *tbMagnifier, *tbMeasurement, *tbEdgeEnhancement, *tbPosition, *tbThickness, *tbSlabPointing, *tbBlending,
      *tbSeparator3, *tbInverse, *tbPaletteColor, *tbReset, *tbRotateLeft, *tbRotateRight, *tbFlipHorizontal,
      *tbFlipVertical, *tbMPR, *tbPS, *tbInfo, *tbSeparator4, *tbPrint, *tbDicomPrint, *ToolButton1,
      *tbAddKeyImage, *tbExportAVI, *tbExportBMP, *tbDICOMInfoGrid;
  TPanel* pnlNavigator;
  TPanel* pnlNavigatorSystem;
  TToolBar* tbNavigatorSistem;
  TToolButton* tbNavigatorPin;
  TPageScroller* pscrolNavigator;
  TPanel* pnlServicesNavigatorServices;
  TToolBar* tbNavigatorServices;
  TToolButton *tbNext, *tbNextPage, *tbLast, *tbFirst, *tbPrevPage, *tbPrev, *ToolButton7, *tbForward, *tbLoot,
      *tbBack;
  TPanel* pnlFRS;
  TLabel* lblFPS;
  TEdit* eFPS;
  TUpDown* UpDownFPS;
  TPanel* pnlTrackbar;
  TTrackBar* trbarNavigator;
  TPanel* pnlBase;
  TSplitter* sptDICOMInfoGrid;
  TPanel* pnlWorkArea;
  TImageList *imlTools, *imlSystem, *imlNavigator, *ilNormal16x16, *ilStore16x16, *ilHot16x16, *ilDisabled16x16,
      *ilHeaderToolsHot, *ilHeaderToolsDisabled, *ilHeaderToolsNormal, *ilNormal28x10, *ilStore28x10, *ilHot28x10,
      *ilDisabled28x10;
  TPopupMenu* pmWorkareaPopup;

  // ---- Closures the matrix cell installs ----
  std::function<void(TFrameStackWindow* sender)> OnCellMaximize;
  std::function<bool(TFrameStackWindow* sender, double ratio)> OnLinkedZoom;
  std::function<bool(TFrameStackWindow* sender, double centreDelta, double widthDelta)> OnLinkedVoi;
  std::function<bool(TFrameStackWindow* sender, double dx, double dy)> OnLinkedPan;
  std::function<bool(TFrameStackWindow* sender)> OnLinkedRotateLeft, OnLinkedRotateRight, OnLinkedFlipHorizontal,
      OnLinkedFlipVertical;
  std::function<bool(TFrameStackWindow* sender, int step)> OnLinkedImageStep;
  std::function<bool(TFrameStackWindow* sender, uint8_t positionKind, double step)> OnLinkedPositionStep;
  std::function<bool(TFrameStackWindow* sender, double step)> OnLinkedTimeStep;
  std::function<void(TFrameStackWindow* sender)> OnCellDetach;
  // False when the cell cannot answer (hidden behind a maximized cell).
  std::function<bool(int& count, int& row, int& column)> GetCellPosition;

  // ---- Closures the stack tile installs ----
  std::function<void(const TPoint& point, uint16_t delta, uint16_t keys)> OnWheelOutsideRequest;
  std::function<void(const System::AnsiString& file)> OnDerivedFileReceived;
  std::function<System::WideString(const System::AnsiString& key)> OnPrintTextRequest;
  std::function<void(const void* data, uint32_t size, TFrameStackWindow* frame)> OnKeyImageDataReceived;
  // The engine's projection record for a reconstruction series (0x80D3 from the work area).
  std::function<void(const void* data, uint32_t size, TFrameStackWindow* frame)> OnSecondaryMprProjection;
  // One computed slice of a reconstruction series for the tile, which adds itself and passes it
  // up to the main window; false when it did not become an object of the new series.
  std::function<bool(const void* request)> OnMprSliceRequest;
  std::function<bool(int32_t imageIndex, bool keep)> OnKeepKeyImage;
  // (image index) -> two texts, the second the image's file name; false when unknown.
  std::function<bool(int32_t imageIndex, System::AnsiString& first, System::AnsiString& file)> GetImageFile;
  std::function<void()> OnLossyStack, OnLossyStudy;
  std::function<void(int32_t& first, int32_t& second, int32_t& third)> GetStackNumbers;
  std::function<void(int x, int y)> OnPanelLeftDown, OnPanelRightDown, OnPanelMiddleDown;
  std::function<void()> OnPanelLeftUp, OnPanelRightUp, OnPanelMiddleUp;
  std::function<void()> OnStackBefore, OnStackAfter;
  bool KeyImageTile = false;

  void SetCellIndex(int32_t index) { FCellIndex = index; }
  int32_t CellIndex() const { return FCellIndex; }

  // ---- Virtual operations of the frame ----
  // The stack description the main window fills when it places the frame.
  struct TStackDescription {
    System::WideString PatientName, PatientId, AccessionNumber, StudyId;
    System::AnsiString ModalitiesInStudy, SeriesInstanceUid, SeriesNumber;
  };
  virtual TStackDescription* GetEmbeddedObject() { return &FStackDescription; }
  // The file of the image shown now; empty while not ready, after a failure or without an index.
  virtual System::AnsiString GetCurrentImageFile();

  // ---- Readiness, activation and tool modes ----
  // Each wait pumps the application's messages until the engine answers; it also ends, with
  // failure, when the engine's window is gone, the frame is destroyed or the bound passes.
  bool WaitForEngine();
  bool GoToImage(int32_t index);
  bool IsCinePlaying();
  void ReinitializeEngine();
  // Whether an engine could be started for the frame: false marks it failed (every wait ends at
  // once instead of at the bound); true, for a new engine, clears that mark.
  void SetEngineStarted(bool started);
  void SetShown(bool visible);
  void DetachFromCell();
  void Activate(platform::WindowHandle initiator);
  void Deactivate(platform::WindowHandle initiator = 0);
  bool IsActive() const { return FActive; }
  void PauseCine();
  void ResumeCine();
  void StopPlayback();
  void SwitchTool(platform::WParam wParam, platform::LParam lParam);
  void OnMeasurementTypeChosen(platform::WParam wParam, platform::LParam lParam);
  void RestoreCurrentTool();
  void EnterReconstructionMode();
  void LeaveReconstructionMode();
  void SyncContextMenu(int32_t imageIndex);
  // Session mode: the lossy items enabled by what the main window tells of the lossy states.
  void SyncLossyItems(TsgStackPopup& menu);
  void OnEngineProgress(platform::WParam wParam, platform::LParam lParam);
  void OnEngineZoom(double zoom);
  void SetToolbarPinned(bool pinned);
  void SetNavigatorPinned(bool pinned);
  void SetLinkAutomated(int32_t value);
  void SetMaximizedButton(bool restored);
  // The add-key-image and DICOM print buttons belong to a session: there each is shown when its
  // settings (which the owner reads) are valid; a stand-alone run hides both whatever they say.
  void ShowSessionButtons(bool keyImageSettingsValid, bool dicomPrintSettingsValid);

  // Tool-button handlers; Sender null is a programmatic call (nothing is broadcast).
  void tbZoomClick(TObject* Sender);
  void tbVOIClick(TObject* Sender);
  void tbPanClick(TObject* Sender);
  void tbNavigatorClick(TObject* Sender);
  void tbMagnifierClick(TObject* Sender);
  void tbMeasurementClick(TObject* Sender);
  void tbEdgeEnhancementClick(TObject* Sender);
  void tbInverseClick(TObject* Sender);
  void tbResetClick(TObject* Sender);
  void tbLinkClick(TObject* Sender);
  void tbMPRClick(TObject* Sender);
  void tbCloseClick(TObject* Sender);
  void tbScreenOnOffClick(TObject* Sender);
  // A click on the work area's own panel: the hint goes; a cell showing an image matrix maximizes.
  void pnlWorkAreaClick(TObject* Sender);
  void tbPinClick(TObject* Sender);
  void tbNavigatorPinClick(TObject* Sender);
  void tbPositionClick(TObject* Sender);
  void tbThicknessClick(TObject* Sender);
  void tbSlabPointingClick(TObject* Sender);

  // Inverse: keeps the state, sets the button and tells the engine.
  void ApplyInverse(bool state);
  void SetInverseButton(bool state);
  bool IsInverse() const { return tbInverse->Down(); }

  // ---- Navigation, image matrix and cine ----
  void tbFirstClick(TObject* Sender);
  void tbPrevClick(TObject* Sender);
  void tbPrevPageClick(TObject* Sender);
  void tbNextClick(TObject* Sender);
  void tbNextPageClick(TObject* Sender);
  void tbLastClick(TObject* Sender);
  void trbarNavigatorChange(TObject* Sender);
  void tbForwardClick(TObject* Sender);
  void tbBackClick(TObject* Sender);
  void tbLootClick(TObject* Sender);
  void eFPSChange(TObject* Sender);
  void pscrolNavigatorResize(TObject* Sender);
  void tbMatrixClick(TObject* Sender);
  void StartCine();
  void StopCine();

  // ---- Engine notifications (the work-area panel's events) ----
  void WorkAreaWindowLevelChanged(double centre, double width);
  void WorkAreaPanChanged(double x, double y);
  void WorkAreaImageChanged(int32_t first, int32_t current);
  void WorkAreaReconstructionCursor(bool on);
  void WorkAreaEngineWindow(platform::WindowHandle engine);
  void WorkAreaEngineMatrix(int32_t columns, int32_t rows);
  void WorkAreaImageCount(int32_t count);
  void WorkAreaMeasurementHover(bool on);
  void WorkAreaReconstructionAvailable(bool available);
  void OnEngineReady();
  // Back to one image when the main window has the stack in lossy mode.
  void ApplyLossyMatrix();
  void WorkAreaPresentationStatesAvailable(bool available);
  void WorkAreaPresentationStateList(const void* data, uint32_t size);
  void WorkAreaPresentationStateApplied(int32_t index);
  void WorkAreaCineStopped(int32_t index);
  void WorkAreaCineStarted();
  void WorkAreaFrameRate(int32_t fps);
  void WorkAreaMeasurementDone(bool state);
  void WorkAreaMenuItemState(bool state);
  void WorkAreaTextAnnotation(bool state, bool edit);
  void WorkAreaMeasurementSelection(bool state);
  void WorkAreaBlendingAvailable(bool available);
  void WorkAreaImagePlane(const void* data, uint32_t size);
  void WorkAreaPositionFactor(uint8_t kind, double spacing);
  void WorkAreaPositionReport(int32_t a, int32_t b);
  void WorkAreaKeyImageNotification(int32_t kind, int32_t index);
  // The engine's key-image record (WM_COPYDATA 0x801E): handed to the tile with this frame,
  // then the cursor the add-key-image command saved comes back.
  void OnEngineKeyImageData(const void* data, uint32_t size);
  void WorkAreaReconstructionStep(bool towardsPrevious);
  void WorkAreaInverseChanged(bool state);
  void WorkAreaLinkStateChanged(int32_t value, int32_t state);
  void WorkAreaVoiPresets(const char* modality);
  void WorkAreaWheelOutside(const TPoint& point, uint16_t delta, uint16_t keys);
  void WorkAreaDoubleClick(platform::WParam wParam, platform::LParam lParam);
  void WorkAreaLeftDown(int32_t x, int32_t y);
  void WorkAreaLeftUp();
  void WorkAreaWheel(bool forward);
  void WorkAreaPopupAllowed(bool suppress);

  // ---- Linked changes from the client area (every frame of the matrix, the sender included) ----
  void ApplyLinkedZoom(TFrameStackWindow* sender, double ratio);
  void ApplyLinkedVoi(TFrameStackWindow* sender, double centreDelta, double widthDelta);
  void ApplyLinkedPan(TFrameStackWindow* sender, double dx, double dy);
  void ApplyLinkedRotateLeft(TFrameStackWindow* sender);
  void ApplyLinkedRotateRight(TFrameStackWindow* sender);
  void ApplyLinkedFlipHorizontal(TFrameStackWindow* sender);
  void ApplyLinkedFlipVertical(TFrameStackWindow* sender);
  void ApplyLinkedImageStep(TFrameStackWindow* sender, int32_t step);
  void ApplyLinkedPositionStep(TFrameStackWindow* sender, uint8_t kind, double step);
  void ApplyLinkedTimeStep(TFrameStackWindow* sender, double step);

  // ---- GUI settings ----
  void ApplyGuiSettings(app::iRESOURCE_INITIALIZATION* record);
  // The main window's GUI scale and fonts: the frame's bars and the frame-rate controls grow
  // with the scale (nothing moves at scale 1; the fonts apply at every scale).
  void ApplyGuiScale(const app::TGuiResources& gui);
  bool GuiSettingsApplied() const { return FSettingsApplied; }
  void RefreshChronologicalOrder();
  void SetOrderValue(uint8_t value) { FOrderValue = value; }

  // ---- State the tests and owners read ----
  TgbWorkAreaPanel* WorkArea() const { return FWorkArea; }
  platform::WindowHandle EngineWindow() const { return FEngineWindow; }
  platform::WindowHandle TileWindow() const { return FTileWindow; }
  platform::WindowHandle MainWindow() const { return FMainWindow; }
  bool EngineReady() const { return FEngineReady; }
  bool EngineFailed() const { return FEngineFailed; }
  int32_t ImageCount() const { return FImageCount; }
  int32_t FirstImageCount() const { return FFirstImageCount; }
  int32_t CurrentImageIndex() const { return FCurrentImageIndex; }
  int32_t MatrixColumns() const { return FColumns; }
  int32_t MatrixRows() const { return FRows; }
  bool MatrixSet() const { return FMatrixSet; }
  bool CineStopped() const { return FCineStopped; }
  bool CinePaused() const { return FCinePaused; }
  bool AutoCine() const { return FAutoCine; }
  int32_t FrameRate() const { return FFrameRate; }
  double CurrentZoom() const { return FCurrentZoom; }
  double LastLinkedZoom() const { return FLinkedZoom; }
  double WindowCentre() const { return FCentre; }
  double WindowWidth() const { return FWidth; }
  bool ReferenceLineSource() const { return FReferenceLineSource; }
  bool InitialisationComplete() const { return FInitComplete.load() != 0; }
  const VoiPresetList& WindowLevelPresets() const { return FPresets; }
  const ORN_image::engine_msg::StatisticsSettings& StatisticsRecord() const { return FStatistics; }
  // The patient the stack's first image's file names, read with the header the statistics
  // settings read; false before that header was read.
  bool FirstImagePatient(ORN_dicom::TPatientIdentity& patient) const {
    patient = FFirstImagePatient;
    return FFirstImagePatientRead;
  }
  SLinkOptions& LinkOptions() { return FLinkOptions; }
  SMagnifierOptions& MagnifierOptions() { return FMagnifierOptions; }
  TColor ActiveColor() const { return FActiveColor; }
  TColor InactiveColor() const { return FInactiveColor; }
  int32_t ZoomPercent() const { return FZoomPercent; }
  bool AutoCinemator() const { return FAutoCinemator; }
  int32_t WindowLevelHintDelay() const { return FHintDelay; }
  const std::wstring& MessageText(int index) const { return FMessages[index]; }
  TColor ChronologicalColor(uint8_t order) const;
  const ToolButtonPictures* PicturesOf(TToolButton* button) const;
  bool VoiReplyReceived() const { return FVoiReplyReceived; }

  // How long a wait for the engine lasts at most (milliseconds).
  static uint32_t& EngineWaitBound();
  // The tool code the reconstruction display starts with, shared by all frames.
  static uint8_t& MprToolCode();

  // ---- Display operations the main window calls for hanging protocols (StackWindowDisplayOps.cpp) ----
  // Each answers whether it acted; a refusal is false, never an exception or a message box.
  bool SetImageMatrix(int32_t rows, int32_t columns);
  bool ApplyImageMatrix(int32_t rows, int32_t columns);
  bool ResetView();
  bool PlayCine(int32_t loopMode, int32_t framesPerSecond);
  bool StartMpr(int32_t kind);
  bool SelectPresentationState(const std::wstring& name);
  // Entry n of the presentation-state list (0 is the image without one); false when the
  // list has no entry n.
  bool SelectPresentationState(int32_t number);
  bool ClearPresentationState();
  bool SelectPaletteColorPreset(const std::wstring& name);
  bool ResetPaletteColor();
  bool SelectVoiPreset(const std::wstring& name);
  bool UnsupportedDisplayOperation() { return false; }
  void SetZoomFactor(double factor, bool linkSource);
  void SetWindowLevel(double centre, double width, bool linkSource);
  void Rotate(int32_t count, bool handOn);
  // The context menu's presentation-state item of a name (caption without "&"), which it
  // checks: its index, 0 for the empty name, -1 for none. Without it the frame's own menu is
  // asked, where the frame has one.
  std::function<int(const std::wstring& name)> OnSelectPresentationStateItem;
  // The frame's palette colour presets, which the display operations apply (loaded on first use).
  ORN_gui_impl::TanPaletteColorPresetSet<256>& DisplayPalettePresets();
  int32_t SelectedPalettePreset() const { return FPaletteOptions.PresetIndex; }
  bool ZoomKnown() const { return FZoomKnown; }
  // Replaces the window/level presets (the engine's modality report builds them from the file).
  void SetWindowLevelPresets(const VoiPresetList& presets) { FPresets = presets; }
  bool WindowKnown() const { return FWindowKnown; }
  // ---- Commands: context menu, links, rotate and flip, display switches, keys, key images,
  // DICOM print and series hand-offs, panel hosting and dragging (StackWindowMenuCommands.cpp,
  // StackWindowRotateFlip.cpp, StackWindowDisplaySwitches.cpp, StackWindowKeys.cpp,
  // StackWindowPanelHosting.cpp) ----
  TApplicationEvents* ApplicationEvents1 = nullptr;
  TsgStackPopup* PopupWrapper() const { return FPopupWrapper.get(); }
  // The reconstruction projection the context menu has checked (an engine projection code).
  uint32_t CheckedMprProjection() const;
  // In reconstruction mode with a maximum-intensity projection (plain or weighted).
  bool IsMprMipMode() const;
  TsgCalibrationTool& CalibrationWrapper() { return FCalibration; }
  TsgAnnotationEditor& AnnotationEditor() { return FAnnotationEditor; }
  // The window's life: its owner ends it when the window goes, and keeps the window until its
  // open dialogs have closed (StackWindowDialogs.h).
  TStackWindowLife& Life() { return FLife; }
  ORN_gui_impl::TanPaletteColorPresetSet<256>& PalettePresets() { return FPalettePresets; }
  // Closures of the main window (installed by it; an empty one is skipped).
  std::function<void(bool down)> OnLossyModeRequest;  // its lossy-mode button down or up, run
  enum class TDicomPrintCommand { PrintScreen, ShowComposer, AddImage, AddPage, AddRange, AddStack, MarkFirstOfRange };
  std::function<void(TDicomPrintCommand command, TFrameStackWindow* frame)> OnDicomPrintCommand;
  std::function<void(TFrameStackWindow* frame)> OnDicomPrintDialog;  // the stack's print dialog, run
  // Whether the run's composer runs (the context menu's Show Composer item follows it).
  std::function<bool()> IsComposerRunning;
  // The reconstruction-series dialog's picture area (client width and height); false without one.
  std::function<bool(TFrameStackWindow* frame, int& width, int& height)> GetSecondaryMprPictureSize;
  // The client area of the main window: its rows and columns and which cells hold a window;
  // false without a client area, with one cell or with a maximized cell.
  std::function<bool(int& rows, int& columns, std::vector<bool>& filled)> GetCellLayout;
  std::function<int(int x, int y, bool noHighlight)> CellIndexAtScreenPoint;
  // The client area's active cell, asked of the main window; -1 for none.
  std::function<int()> ActiveCellIndex;
  std::function<void(int from, int to)> MoveCell;
  // Whether the main window's link button is down (the reset tells the engine both links).
  std::function<bool()> IsMainWindowLinkDown;
  // Whether the main window shows the DICOM info; a frame that becomes ready follows it.
  std::function<bool()> IsMainWindowDicomInfoShown;
  // Whether the tile with these numbers (study, series, stack) is in lossy mode.
  std::function<bool(int study, int series, int stack)> IsStackLossy;
  // In session mode the context menu's lossy items follow these: every stack of the study,
  // every stack of the patient, some stack of the patient in lossy mode.
  std::function<bool(int study)> IsStudyLossy;
  std::function<bool()> AreAllStacksLossy, HasLossyStack;
  // ---- Export and print (StackWindowExport.cpp) ----
  // Where an export form proposes to write: the folder setting (possibly empty), the base
  // name, and whether automatic export (the form without a dialog) is on.
  struct TExportTarget {
    System::AnsiString Folder;
    System::WideString Name;
    bool Automatic = false;
  };
  // What the picture export dialog chose, read after it closed with OK: scope 0 single image,
  // 1 series, 2 study; for a series or study the path is the job folder it made.
  struct TPictureExportChoice {
    int Scope = 0;
    System::AnsiString Path;
    bool Jpeg = true, Colour = true;
    int Quality = 100;
  };
  // The series or study job for the export program (stack numbers -1 when unknown).
  struct TExportJob {
    int Scope = 1;
    int32_t Study = -1, Series = -1, Stack = -1;
    bool Information = false;
    System::AnsiString Folder;
    bool Jpeg = true, Colour = true;
    int Quality = 100;
  };
  // The AVI export form, run modally; it asks the engine through SendAviExportRequest and
  // CancelAviExport.
  std::function<void(TFrameStackWindow* frame, const TExportTarget& target)> OnAviExportForm;
  // The picture export form, run modally; it asks for the picture through
  // RequestExportPicture. True when it closed with OK (for the dialog) with the choice filled.
  std::function<bool(TFrameStackWindow* frame, const TExportTarget& target, const System::WideString& jobSuffix,
                     TPictureExportChoice& choice)>
      OnPictureExportForm;
  // Collects the job, writes its document into the job folder and starts the export program;
  // true when the program started (it reports its own failures).
  std::function<bool(TFrameStackWindow* frame, const TExportJob& job)> OnRunExportJob;
  // The main window's message line: after a print into a PDF file or an export it says where
  // the files are; it stays callable after the frame has gone.
  std::function<void(const std::string& message)> OnPrintMessage;
  // The full path of a PDF file the print dialog names by a bare or relative name: in the
  // folder exports propose; empty when there is none.
  std::function<std::string(const std::string& typed)> OnPdfFilePath;
  // The picture export's configured folder (ExportBMPDirectory), possibly empty.
  const System::AnsiString& ExportBmpFolder() const { return FExportBmpFolder; }
  void tbExportAVIClick(TObject* sender);
  void tbExportBMPClick(TObject* sender);
  void tbPrintClick(TObject* sender);
  // The 276-byte AVI request to the engine on behalf of the form's window (sent: the engine
  // has it when this returns); nothing without the record, the form or the engine.
  void SendAviExportRequest(const void* record, platform::WindowHandle form);
  void CancelAviExport();
  // Asks the engine to send the shown picture to the form's window.
  void RequestExportPicture(platform::WindowHandle form);
  bool RunSeriesJpegExport(const TPictureExportChoice& choice);
  // The nine characters a file name cannot hold become "_".
  static System::WideString ReplaceFileNameCharacters(const System::WideString& text);
  // A-Z, a-z, 0-9 and "_" stay, a blank or a comma becomes "_", the rest goes.
  static System::WideString KeepNameCharacters(const System::WideString& text);
  System::WideString AviExportName() const;
  System::WideString PictureExportName() const;
  System::WideString ExportJobSuffix() const;
  std::unique_ptr<TPrintDialog> dlgPrint;

  // Makes the DICOM info panel (process-wide; set by the program).
  static DicomInfoPanelFactory& InfoPanelFactory();
  // Whether a modifier key is held (VK_SHIFT 0x10, VK_CONTROL 0x11); tests replace it.
  static std::function<bool(int virtualKey)>& KeyHeld();
  // The F6 key's preset counter of this frame (starts at 1, wraps to 1).
  // The F6 preset counter, one for all frames of the process (starts at 1).
  static int32_t& PresetKeyCounter();

  // Context-menu commands (the wrapper's events; the item is the sender).
  void OnMenuLink(TObject* item);
  void OnMenuZoom(TObject* item);
  void OnMenuOppositePan(bool checked);
  void OnMenuMagnifier(TObject* item);
  void OnMenuMeasurementType(TObject* item);
  void OnMenuMeasurementHide(TObject* item);
  void OnMenuMeasurementErase(TObject* item);
  void OnMenuMeasurementEraseAll(TObject* item);
  void OnMenuCalibrate(TObject* item);
  void OnMenuEditText(TObject* item);
  void OnMenuStatistics(bool minimum, bool maximum, bool mean, bool deviation);
  void OnMenuMpr(TObject* item);
  void OnMenuMprThickness(TObject* item);
  void OnMenuMprPosition(TObject* item);
  void OnMenuMprSlabPointing(TObject* item);
  void OnMenuMprProjection(TObject* item);
  void OnMenuToolMode(TObject* item);
  void OnMenuRotateFlip(TObject* item);
  void OnMenuMatrix(TObject* item);
  void OnMenuLocks(TObject* item);
  void OnMenuMarks(TObject* item);
  void OnMenuSetLossless(TObject* item);
  void OnMenuLossyAll(TObject* item);
  void OnMenuLossyStudy(TObject* item);
  void OnMenuLossyStack(TObject* item);
  void OnMenuAddKeyImage(TObject* item);
  void OnMenuRemoveKeyImage(TObject* item);
  void OnMenuPresentationState(TObject* item);
  void OnMenuPresentationStateOriginal(TObject* item);
  void OnMenuVoiUserPreset(TObject* item);
  void OnMenuVoiDefaultPreset(TObject* item);
  void OnMenuVoiFullRange(TObject* item);
  void OnMenuPalettePreset(TObject* item);  // null: the configured preset
  void OnMenuMeasureItem(TObject* item, TCanvas* canvas, int& width, int& height);
  void OnMenuDrawItem(TObject* item, TCanvas* canvas, const TRect& rect, TOwnerDrawState state);
  // Shared with the display operations.
  void ShowWindowLevelHint(const std::wstring& text);
  void SendPaletteTable();
  void ChooseImageMatrix(int x, int y, bool header);
  int32_t ImageIndexAtPoint(int x, int y) const;
  void ToggleLinkButton();
  void ApplyInverseOfItem(TObject* item);
  const std::vector<int32_t>& Marks() const { return FMarks; }
  // The images shown at once: the image matrix while the matrix tool is shown and down and no
  // image of it is enlarged alone, else 1.
  int32_t GetShownImageCount() const {
    return tbMatrix->Visible() && tbMatrix->Down() && !FMatrixOff ? std::max(FColumns, 1) * std::max(FRows, 1) : 1;
  }
  // The palette choice: colour on, the preset in use (its index in the preset set, -1 none),
  // and the configured preset ([GUI_DEFAULTS] PaletteColorName and PaletteColorIndex), which
  // palette colour switched on without a chosen preset takes.
  struct PALETTE_COLOR_OPTIONS {
    bool On = false;
    int32_t PresetIndex = -1;
    System::AnsiString PresetName;
    int32_t DefaultPresetIndex = 0;
  };
  const PALETTE_COLOR_OPTIONS& PaletteColorOptions() const { return FPaletteOptions; }
  int32_t PalettePresetIndex() const { return FPaletteOptions.PresetIndex; }
  void SetPalettePresetIndex(int32_t index) { FPaletteOptions.PresetIndex = index; }
  bool PaletteOn() const { return FPaletteOptions.On; }
  // Runs the matrix chooser (tests answer it here before it shows).
  std::function<void(TForm& chooser)> OnMatrixChooserShown;

  // Rotate, flip, blending and the link operations of the main window.
  void RotateLeft(bool propagate);
  void RotateRight(bool propagate);
  void FlipHorizontal(bool propagate);
  void FlipVertical(bool propagate);
  void tbRotateLeftClick(TObject* Sender);
  void tbRotateRightClick(TObject* Sender);
  void tbFlipHorizontalClick(TObject* Sender);
  void tbFlipVerticalClick(TObject* Sender);
  void tbBlendingClick(TObject* Sender);
  bool SetLinked(bool value);

  // Presentation state, information overlay, palette colour, statistics, pins, order.
  void tbPSClick(TObject* Sender);
  void tbInfoClick(TObject* Sender);
  void tbPaletteColorClick(TObject* Sender);
  bool SetInfoShown(bool value);
  void SetInverse(bool value) { ApplyInverse(value); }
  void SetPaletteColor(bool value);
  void SetStatisticsOptions(bool minimum, bool maximum, bool mean, bool deviation);
  void SetPaletteAnnounced(bool value) { FPaletteAnnounced = value; }
  bool PaletteAnnounced() const { return FPaletteAnnounced; }

  // Keys, key images and the DICOM print and series commands.
  void pmWorkareaPopupPopup(TObject* Sender);
  void ApplicationEvents1ShortCut(uint16_t key, TShiftState shift, bool& handled);
  void tbAddKeyImageClick(TObject* Sender);
  void ConfirmKeyImageRemoval(int32_t index);
  void tbDicomPrintClick(TObject* Sender);
  void OnMenuPrintScreen(TObject* item);
  void OnMenuShowComposer(TObject* item);
  void OnMenuAddImage(TObject* item);
  void OnMenuAddPage(TObject* item);
  void OnMenuAddRange(TObject* item);
  void OnMenuAddStack(TObject* item);
  void OnMenuMarkFirstImageOfRange(TObject* item);
  void OnMenuSecondaryMprSeries(TObject* item);
  const TPoint& PopupPoint() const { return FPopupPoint; }
  // The popup point in screen coordinates (where the menu opened).
  void SetPopupScreenPoint(const TPoint& p) { FPopupScreenPoint = p; }

  // Panel hosting, dragging and small handlers.
  void tbDICOMInfoGridClick(TObject* Sender);
  void SetDicomInfoShown(bool state);
  void OnDicomInfoExpandToggled();
  void OnDicomInfoClosed();
  void OnDicomInfoImageSelected(int32_t index);
  // Reads the image's file (through the file-object proxy) into the info panel unless the
  // panel shows that file already.
  void ShowImageInInfoPanel(int32_t index);
  void ShowDicomInfoExpanded();
  void ShowDicomInfoDocked();
  void HideDicomInfo();
  void UpdateDicomInfoAvailability();
  void pnlBaseResize(TObject* Sender);
  void sptDICOMInfoGridMoved(TObject* Sender);
  void UpDownFPSChangingEx(bool& allow, int newValue, TUpDownDirection direction);
  void pnlTopMouseDown(TMouseButton button, int x, int y);
  void pnlTopMouseMove(TShiftState shift, int x, int y);
  void pnlTopMouseUp(TMouseButton button, int x, int y);
  void pnlTopContextPopup(const TPoint& mouse, bool& handled);
  void ChooseCellForWindow(int x, int y, bool header);
  void SetDragIcon(TBitmap* picture);
  void pbChronologicalOrderPaint(TObject* Sender);
  void psToolsResize(TObject* Sender);
  iDICOM_INFO_PANEL* DicomInfoPanel() const { return FDicomInfo.get(); }
  bool Dragging() const { return FDragging; }
  // Runs the cell chooser (tests answer it here before it shows).
  std::function<void(TForm& chooser)> OnCellChooserShown;

  // The frame's own window procedure (WM_COPYDATA presets, 0x8061, timer 112, message map).
  platform::LResult FrameProc(uint32_t message, platform::WParam wParam, platform::LParam lParam);

 private:
  // Waits for the presentation-state list, lets choose pick and check an entry (-1 for none)
  // and applies it.
  bool ApplyChosenPresentationState(const std::function<int()>& choose);
  friend class TStackWindowPictures;
  void BuildComponents();
  // Sizes the scrolled contents of the two page scrollers to their buttons.
  void FitScrolledBars();
  TToolButton* AddButton(TToolBar* bar, const char* name, const wchar_t* hint, TToolButtonStyle style = tbsButton);
  void ConnectWorkArea();
  void OnFrameTimer(uintptr_t id);
  void AutoHide(TPanel* bar, bool allowShow);
  // The wait shared by WaitForEngine, GoToImage and IsCinePlaying: true when ready.
  bool WaitUntil(const std::function<bool()>& done);
  bool Post(uint32_t message, platform::WParam wParam = 0, platform::LParam lParam = 0);
  bool PostToMain(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  void Broadcast(int32_t code) { PostToMain(stack_msg::kToolSwitch, platform::WParam(Handle()), code); }
  void PressButton(TToolButton* button, void (TFrameStackWindow::*handler)(TObject*));
  void PostToolMessages(TObject* Sender, int32_t code, bool endTool, bool resetTool);
  bool ReconstructionMode() const { return tbMPR->Visible() && tbMPR->Down(); }
  bool On(TToolButton* b) const { return b->Visible() && b->Enabled() && b->Down(); }
  bool LinkDown() const { return tbLink->Enabled() && tbLink->Down(); }
  bool ShowsImageMatrix() const { return tbMatrix->Visible() && tbMatrix->Down() && FColumns * FRows > 1; }
  int32_t PageSize() const { return FColumns * FRows; }
  void UpdateSteppingButtons();
  void ShowPlayPictures(TToolButton* running);
  void ShowPinPicture(TToolButton* pin, TToolBar* bar);
  void SetBorderColor(TColor color);
  void SetWorkAreaCursor(int cursor);
  void SendStatistics();
  bool ApplyLinkGuard(TFrameStackWindow* sender, bool kindLinked) const;
  // Keeps the view as it is now (zoom, window, pan, image, position, time) as the linked view.
  void KeepLinkedView();

  TgbWorkAreaPanel* FWorkArea = nullptr;  // owned through the component tree
  System::AnsiString FInfoFileName;
  platform::WindowHandle FEngineWindow = 0;
  TPoint FPopupPoint;
  VoiPresetList FPresets;
  platform::WindowHandle FTileWindow;
  platform::WindowHandle FMainWindow;
  int32_t FReserved;
  uintptr_t FToolsTimerId = 0, FNavigatorTimerId = 0, FDialogTimerId = 0;
  bool FEngineFailed = false;
  bool FEngineReady = false;
  bool FActive = false;
  bool FNavigatorShown = true;
  bool FReferenceLineSource = false;
  std::atomic<int32_t> FInitComplete{0};
  bool FAutoCineAllowed = true;
  std::wstring FMessages[7];
  bool FPromptAddKeyImage = true;
  bool FAutoExport = false;
  System::AnsiString FExportBmpFolder, FExportAviFolder;
  int32_t FHintDelay = 4000;
  bool FAutoCinemator = true;
  bool FPaletteAnnounced = true;
  double FCurrentZoom = 0, FLinkedZoom = 0;
  double FCentre = 0, FWidth = 0, FLinkedCentre = 0, FLinkedWidth = 0;
  bool FWindowKnown = true;
  double FPanX = 0, FPanY = 0, FLinkedPanX = 0, FLinkedPanY = 0;
  bool FPanKnown = true;
  bool FZoomKnown = true;
  int32_t FPreviousImageIndex = 0, FCurrentImageIndex = 0, FFirstShown = 0;
  int32_t FLinkedImageIndex = 0;
  double FPosition = 0, FLinkedPosition = 0, FTime = 0, FLinkedTime = 0;
  double FSpacing = 0;
  uint8_t FPositionKind = 0;
  double FCineFrameRate = 0;
  int32_t FColumns = 1, FRows = 1;
  int32_t FImageCount = 1;
  bool FMatrixSet = true;
  bool FMatrixOff = false;
  int32_t FChooserRows = 5, FChooserColumns = 5;
  bool FEnlargedImage = false;
  bool FAutoCine = false, FCinePaused = true, FCineStopped = true, FCineRequested = false;
  int32_t FCineDirection = -1;
  int32_t FFrameRate = 20;
  PALETTE_COLOR_OPTIONS FPaletteOptions;
  ORN_image::engine_msg::StatisticsSettings FStatistics{};
  ORN_dicom::TPatientIdentity FFirstImagePatient;
  bool FFirstImagePatientRead = false;
  int32_t FStackImageCount = 0, FFirstImageCount = 0;
  uint8_t FMeasurementCursor = cursor_id::kMeasurementUp;
  bool FInverseAtStart = false;
  int32_t FZoomPercent = 100;
  // The context menu keeps the link and magnifier records; the frame reads and sets them there.
  std::unique_ptr<TsgStackPopup> FPopupWrapper;
  SLinkOptions& FLinkOptions;
  SMagnifierOptions& FMagnifierOptions;
  int32_t FCellIndex;
  TStackDescription FStackDescription;
  std::map<uint8_t, TColor> FChronoColors;
  std::map<uint8_t, std::wstring> FChronoTexts;
  uint8_t FOrderValue = 3;
  bool FPresentationStatesPending = false;
  bool FVoiReplyReceived = false;
  uint8_t FPendingTwoClickTool = 0;
  TColor FActiveColor = 0xFFFFFF, FInactiveColor = 0;
  bool FSettingsApplied = false;
  app::iRESOURCE_INITIALIZATION* FGuiRecord = nullptr;
  TStackWindowPictures FPictures;
  // The window's life as its dialogs, the waits running inside its handlers and the closures
  // that outlive a call see it: ended by the destructor, or earlier by the owner.
  TStackWindowLife FLife;

  // ---- Commands (context menu, keys, key images, panel hosting) ----
  void BuildCommands();
  // "link", and with any kind linked ":" and the kinds joined by "\" (zoom, voi, pan, st,
  // navigation); `down` false gives "link" alone.
  std::wstring LinkHint(bool down) const;
  // The link menu's form: "link", and with any kind linked ":" and "zoom", "\voi", "\pan",
  // "\st", "\navigation" for the kinds linked (every kind after zoom keeps its "\").
  std::wstring MenuLinkHint() const;
  void WireContextMenu();
  void RunLinkedOrPost(bool propagate, const std::function<bool(TFrameStackWindow*)>& closure,
                       void (TFrameStackWindow::*apply)(TFrameStackWindow*), uint32_t message);
  // The popup point in work-area client coordinates, packed y << 16 | x.
  platform::LParam PackedPopupPoint() const;
  // Runs one modal dialog of this window (StackWindowDialogs.h): the application's keys are
  // held back meanwhile; `end` closes the dialog when the window goes. False when the window
  // went while the dialog was open: then nothing more may be done for it.
  bool RunModalDialog(const std::function<void()>& run, std::function<void()> end = {});
  std::vector<int32_t> FMarks;
  ORN_gui_impl::TanPaletteColorPresetSet<256> FPalettePresets;
  TsgCalibrationTool FCalibration;
  TsgAnnotationEditor FAnnotationEditor;
  TPoint FPopupScreenPoint;
  int FSavedCursor = 0;
  bool FInfoShownBefore = false;
  std::unique_ptr<iDICOM_INFO_PANEL> FDicomInfo;
  bool FDragging = false;
  app::TfrmDragDrop* FDragForm = nullptr;  // owned through the component tree
};
