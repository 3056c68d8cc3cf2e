// The engine of one stack: its titled window, the reading of the stack's headers with
// progress, pause and resume, the ready sequence, the requests of the stack window and the
// panel (view changes, navigation, cine, mouse tools), the drawing into the panel's shared
// surface and the read-ahead of the images next to the one shown. Its tools (measurements,
// magnifier, marks and locks, presentation states, reference lines, key images, edge
// enhancement) are in StackEngineTools.cpp.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/AviFilm.h"
#include "engine/Canvas.h"
#include "engine/InputLists.h"
#include "engine/Measurements.h"
#include "engine/Overlay.h"
#include "engine/PresentationState.h"
#include "engine/PrintRun.h"
#include "engine/Renderer.h"
#include "engine/StackImage.h"
#include "engine/UserPresets.h"
#include "engine/mpr/ReconstructionMode.h"
#include "engine/mpr/SecondaryMprSeries.h"
#include "protocol/EngineMessages.h"
#include "platform/windows/WindowTypes.h"

namespace platform {
class Window;
class SharedSurface;
}  // namespace platform

namespace ORN_engine {

class StackEngine {
 public:
  StackEngine(uint32_t ownPid, platform::WindowHandle panel, InputLists lists);
  ~StackEngine();
  StackEngine(const StackEngine&) = delete;
  StackEngine& operator=(const StackEngine&) = delete;

  // Makes the window "StackEngineProcess" + pid, reports it to the panel and starts reading.
  bool Start();
  platform::WindowHandle Handle() const;

  // Private messages the engine posts to itself.
  static constexpr uint32_t kReadHeaders = 0x8F01;
  static constexpr uint32_t kReadAhead = 0x8F02;
  static constexpr uint32_t kFilmNextFrame = 0x8F03;
  static constexpr uint32_t kSeriesNextSlice = 0x8F04;
  static constexpr uint32_t kReconstructionDraw = 0x8F05;
  static constexpr uintptr_t kCineTimer = 1, kPanelWatchTimer = 2;
  static constexpr int kMaxReportedFrameRate = 100;  // the top of the stack window's frame-rate box
  // Print sets render one picture a tick: a timer, unlike a message posted to itself, lets the
  // messages of other processes (a stop) in between.
  static constexpr uintptr_t kPrintTimer = 3;
  // The reconstruction's picture at rest follows a drag's last quicker picture after this long
  // without a move (a new move restarts the wait).
  static constexpr uintptr_t kReconstructionRestTimer = 4;
  static constexpr uint32_t kReconstructionRestMs = 50;
  // Decoded images kept at most (the shown ones and those read ahead).
  static constexpr size_t kCacheImages = 24;
  // The start-up reads the headers in batches, each of at most so many images, on so many
  // threads, begun within so many milliseconds: pause, resume and close are served between
  // batches, also on slow storage. Short batches: a message from another process takes three
  // or four turns of the loop to be served (the connection taken, the message read, then
  // dispatched), each turn a batch. More threads gain little: the element pools of the DICOM
  // reading take one lock per allocation.
  static constexpr size_t kHeaderBatch = 64;
  static constexpr int kHeaderThreads = 4;
  static constexpr int kHeaderBatchMs = 2;

 private:
  platform::LResult Procedure(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  // The handlers of Procedure's two tables (StackEngineDispatch.cpp): the messages whose
  // serving takes several steps. Served at any time, then, once the engine is ready, after the
  // reconstruction has had its turn.
  platform::LResult OnTimer(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  platform::LResult OnCopyData(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  platform::LResult OnReadAhead(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  platform::LResult OnResumeInitialisation(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  bool ReconstructionTakes(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  platform::LResult OnMatrix(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  platform::LResult OnZoom(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  platform::LResult OnZoomToFit(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  platform::LResult OnPan(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  platform::LResult OnFlipHorizontal(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  platform::LResult OnFlipVertical(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  platform::LResult OnRotate(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  platform::LResult OnInverse(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  platform::LResult OnFullRangeWindow(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  platform::LResult OnWindowLevel(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  platform::LResult OnPaletteOnOff(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  platform::LResult OnGoToImage(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  platform::LResult OnFrameRate(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  platform::LResult OnMouseTool(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  platform::LResult OnLeftButtonDown(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  platform::LResult OnMouseMove(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  platform::LResult OnLeftButtonUp(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  platform::LResult OnLeftButtonDoubleClick(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  platform::LResult OnMeasurementKind(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  platform::LResult OnMeasurementsVisible(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  platform::LResult OnReleaseLocks(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  platform::LResult OnMouseWheel(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  platform::LResult OnResetTool(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  platform::LResult OnReset(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  void CopyData(platform::WParam wParam, const platform::CopyDataStruct& record);
  void ReadHeaders();
  void BecomeReady();
  void Reinitialise();

  // Views and images. Positions count the images shown (all, or the marked ones only);
  // `Stack` gives the image's index in the stack.
  int Count() const { return int(shown_.size()); }
  int Stack(int position) const { return shown_[size_t(position)]; }
  const ImageHeader& CurrentHeader() const { return headers_[size_t(Stack(current_))]; }
  int CellCount() const { return view_.MatrixColumns * view_.MatrixRows; }
  int FirstShown() const { return current_ - current_ % CellCount(); }
  std::shared_ptr<DecodedImage> Image(int index);
  void SetDefaultWindow();
  void GoTo(int index, bool report);
  void Draw();
  void DrawReconstruction();
  // The plane's distance and notice over a picture of the reconstruction drawn with `view`.
  void DrawReconstructionTools(uint32_t* pixels, int stride, int width, int height, const mpr::SlabView& view,
                               bool notice);
  void DrawCellTools(uint32_t* pixels, int stride, int left, int top, int width, int height, int stackIndex,
                     const CellMapping& m);
  // A measurement's label, drawn after every outline of the cell, where PlaceLabels puts it.
  struct MeasurementLabel {
    ScreenPoint At;
    std::vector<std::string> Lines;
    uint32_t Colour = 0;
  };
  // Draws the measurement's outline and adds its label, if it has one, to `labels`.
  void DrawMeasurement(Canvas& canvas, const Measurement& m, const CellMapping& mapping, uint32_t colour,
                       bool handles, std::vector<MeasurementLabel>& labels);
  void RemoveMeasurement(int index);
  CellMapping MappingFor(int stackIndex) const;
  // The cell under a panel point: the position of its image and the cell-relative point.
  bool CellAt(int x, int y, int& position, double& sx, double& sy) const;
  void Resize(int width, int height);
  // The work-area panel's client size, asked of the panel's window (as GetClientRect reads it),
  // becomes the picture's size when the panel tells it.
  void TakePanelSize();
  double CurrentZoom() const;
  InformationOverlay CurrentOverlay() const;
  // The overlay of one image of the stack (its position among the images shown) as drawn with
  // `m`, naming `zoom`: the screen's for the image shown, a picture's own for a print.
  InformationOverlay OverlayOf(int stackIndex, int position, const CellMapping& m, double zoom) const;

  // Reports to the panel.
  void Post(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  void ReportZoom();
  void ReportWindow();
  // The window in force on the image shown (a VOI LUT's range); false when there is none.
  bool ShownWindow(double& centre, double& width) const;
  void ReportPan();
  void ReportImage();
  void SendModality();
  // Reconstruction availability: when the stack's images form no volume, the reason goes to
  // the panel first (a record) and to stderr.
  void ReportReconstruction(bool available);
  // The plane record of what is shown: the current image's, or in reconstruction mode the
  // reconstructed plane's. With `whenMoved` only when it differs from the last one sent.
  void SendImagePlane(bool whenMoved = false);

  // User window/level presets.
  void AnswerPresets(platform::WindowHandle to, int position);
  // The window/level list of the menu for an image (the current one for -1): the file's own
  // windows, then the user's presets; a menu tag is an index into it.
  std::vector<UserPreset> PresetsFor(int image);
  void ApplyUserPreset(int tag);

  // Cine and mouse tools.
  void StartCine(int fps, int direction, bool loop);
  void StopCine();
  void CineTick();
  void MouseDown(int x, int y);
  void MouseMove(int x, int y);

  // Measurements (StackEngineTools.cpp).
  bool MeasureDown(int x, int y);
  void MeasureMove(int x, int y, bool button);
  void MeasureUp(int x, int y);
  void FinishDrawing();
  void CancelDrawing();
  int HitTest(int x, int y, int& handle) const;
  void ReportMeasurementState(bool openEditor);
  Scale ScaleFor(const Measurement& m) const;
  std::vector<std::string> LabelOf(const Measurement& m);
  void EraseSelected();
  void EraseAll();
  void Calibrate(const ORN_image::engine_msg::CalibrationRecord& record);
  void SendAnnotationText(platform::WindowHandle to);
  void ReceiveAnnotationText(const platform::CopyDataStruct& record);
  void LockAt(int x, int y);

  // Magnifier and edge enhancement.
  void ShowLens(int x, int y);
  // The lens of the magnifier's options centred on a cell-relative point.
  Lens LensAt(int x, int y) const;
  void HideLens();

  // Marks.
  void ToggleMarkAt(int x, int y);
  void ShowMarkedOnly(bool only);
  void ReleaseMarks();
  void KeyImageNotification(int kind, int x, int y);

  // Presentation states, reference lines and key images.
  void ReadPresentationStates();
  void SendPresentationStateList();
  void ApplyPresentationState(uint32_t index);
  // The view an image of the stack is drawn with: the view, or under a presentation state
  // the state's values for that image (its own display when the state does not reference it),
  // but for what the user changed since the state was applied.
  ViewState ViewFor(int stackIndex) const;
  // Before a user's change of the view under a state: the change starts from what is shown.
  void TakeShownView();
  // Over a drawn cell: the image's own overlay planes, or under a state that references the
  // image, the state's shutters and activated overlays.
  void DrawStateLayers(uint32_t* pixels, int stride, int left, int top, int width, int height, int stackIndex,
                       const CellMapping& m);
  void DrawPresentationAnnotations(Canvas& canvas, const ImageHeader& h, const CellMapping& m);
  void SendKeyImage(platform::WindowHandle panel, uint32_t request);
  // The screen-capture block of one image of the stack drawn into width x height pixels, with
  // the view (fitted when `fit`), the cell mapping and the picture's patient directions.
  // `Columns` x `Rows`: the image the mapping maps to; `Title` names the picture on a print.
  struct Capture {
    std::vector<uint8_t> Block;
    CellMapping Mapping;
    ViewState View;
    double Across[3] = {0, 0, 0}, Down[3] = {0, 0, 0};
    int Columns = 0, Rows = 0;
    std::string Title;
  };
  // With `overlay`, the information overlay is drawn over the picture as the screen draws it.
  Capture CaptureBlock(int index, int width, int height, bool fit, bool overlay = false);
  // The same of the reconstruction shown (StackEngineMpr.cpp): the plane as the reader sees it
  // (fitted when `fit`) with its distance, marked as a reconstruction, naming the slices the
  // slab crosses, the one nearest the plane's centre first.
  Capture ReconstructionCapture(int width, int height, bool fit, bool overlay = false);

  // Print sets (StackEnginePrint.cpp): rendered one picture a timer tick into the request's
  // folder, each file named when complete, then one marker.
  bool StartPrint(platform::WParam wParam, const platform::CopyDataStruct& record);
  void PrintNext();
  void StopPrint();

  // Export and print (StackEngineExport.cpp): the shown picture to an export form, the film
  // of the stack one frame per message (so a cancel is served between frames), printing.
  void SendPicture(platform::WindowHandle form);
  void StartFilm(platform::WindowHandle form, const platform::CopyDataStruct& record);
  void FilmNextFrame();
  void CancelFilm();
  void PrintPicture(const platform::CopyDataStruct& record);
  // The lines above a printed view: its patient and study and the numbers of its images.
  std::vector<std::string> PrintedPageHeader() const;

  uint32_t pid_;
  platform::WindowHandle panel_;
  InputLists lists_;
  std::unique_ptr<platform::Window> window_;
  std::vector<ImageHeader> headers_;
  HeaderFiles headerFiles_;  // the files of the headers being read, kept between batches
  size_t headersRead_ = 0;
  bool paused_ = false, ready_ = false;

  std::map<int, std::shared_ptr<DecodedImage>> cache_;
  std::list<int> recent_;  // most recently used first
  int current_ = 0;
  // The stack image a re-initialisation came from, where readiness comes again; -1: the first.
  int resumeAt_ = -1;
  int step_ = 1;  // direction of the last move, for the read-ahead
  ViewState view_;
  std::unique_ptr<platform::SharedSurface> surface_;
  int width_ = 0, height_ = 0;

  bool cineRunning_ = false, cineLoop_ = false;
  int cineFps_ = 10, cineDirection_ = 0;

  int tool_ = 0;
  bool dragging_ = false;
  int dragX_ = 0, dragY_ = 0, dragImage_ = 0;
  double dragZoom_ = 1, dragCentre_ = 0, dragWidth_ = 1, dragPanX_ = 0, dragPanY_ = 0;
  bool overlay_ = false;
  std::string overlayDumpPath_;  // PIXTRANE_OVERLAY_DUMP: the file the overlay's texts go to
  bool paletteWanted_ = false, havePalette_ = false;

  // Shown images and marks (stack indexes, ascending).
  std::vector<int> shown_;
  std::vector<int> marks_;
  bool marksOnly_ = false;

  // Measurements of the stack's images.
  std::vector<Measurement> measurements_;
  int kind_ = kDistance;
  bool measuring_ = false;  // the measurement tool is on
  bool measurementsVisible_ = true;
  int selected_ = -1, drawing_ = -1, editing_ = -1;
  int stage_ = 0;           // points fixed of the measurement being drawn
  bool pressed_ = false;    // the left button went down in measurement mode
  int grabbed_ = -1, grabbedHandle_ = -1;  // an edited measurement; handle -1 moves it whole
  double grabX_ = 0, grabY_ = 0;
  std::vector<ImagePoint> grabPoints_;
  bool hovering_ = false;
  bool calibrated_ = false;
  std::string calibrationUnit_;
  double calibrationFactor_ = 1;
  StatisticsOptions statistics_;

  // Magnifier and edge enhancement.
  bool lensShown_ = false;
  int lensPosition_ = 0, lensX_ = 0, lensY_ = 0;  // cell-relative
  double magnifierZoom_ = 200;
  int lensSize_ = 256, lensShape_ = 1;
  bool lensOptimized_ = true;
  double dragEdge_ = 0;

  // Presentation states: index 0 of the list is the original display.
  std::vector<PresentationState> states_;
  uint32_t activeState_ = 0, lastState_ = 0;
  ViewState originalView_;
  // What the user changed since the state was applied: then the user's window, zoom and pan,
  // or turns and flips hold for every image instead of the state's.
  bool userWindow_ = false, userArea_ = false, userTurn_ = false;

  // The user's window/level presets, and the one in force (-1: none; any other change of the
  // window ends it).
  UserPresetList userPresets_{UserPresetList::DefaultPath()};
  int userPresetInForce_ = -1;
  int offeredImage_ = -1;  // the image whose window/level list the menu shows, -1 the current one
  PrintRun print_;

  // Image planes received from the active frame's engine, and the last plane sent.
  std::vector<ORN_image::engine_msg::ImagePlaneRecord> referencePlanes_;
  std::optional<ORN_image::engine_msg::ImagePlaneRecord> planeSent_;

  // The film being written, its asking window and the next position to write.
  std::unique_ptr<AviFilm> film_;
  platform::WindowHandle filmForm_ = 0;
  int filmNext_ = 0;
  int filmBand_ = 0;  // rows of the warning band above each frame of the film
  // Reconstruction mode (engine/mpr): while it is on it draws the cells and takes the mouse.
  mpr::ReconstructionMode mpr_{[this](uint32_t m, platform::WParam w, platform::LParam l) {
    if (m == ORN_image::engine_msg::kReconstructionAvailable) ReportReconstruction(l != 0);
    else Post(m, w, l);
  }};
  // The secondary series (StackEngineMpr.cpp): the plane previewed last and the run.
  std::optional<mpr::SlabView> seriesPlane_;
  mpr::SeriesRun series_;
  bool reconstructionDrawPending_ = false;
  std::vector<PlacedOverlayText> reconstructionOverlay_;  // the texts over the reconstruction as drawn
  mpr::Volume::Decoder Decoder();
  bool ReconstructionPlane(ORN_image::engine_msg::ImagePlaneRecord& plane) const;
  void SendProjectionRecord(platform::WParam wParam, platform::LParam lParam);
  platform::LResult StartSeries(const platform::CopyDataStruct& record);
  void SeriesStep();
  void CancelSeries();
};

}  // namespace ORN_engine
