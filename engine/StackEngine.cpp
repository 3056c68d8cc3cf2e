#include "engine/StackEngine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "engine/Canvas.h"
#include "engine/Overlay.h"
#include "engine/mpr/PlaneLens.h"
#include "engine/mpr/ReconstructionOverlay.h"
#include "engine/ReferenceLines.h"
#include "engine/TextDrawing.h"
#include "platform/files/SafeFileWrite.h"
#include "platform/process/Process.h"
#include "platform/windows/Messages.h"
#include "platform/windows/SharedSurface.h"
#include "platform/windows/Window.h"
#include "protocol/EngineMessages.h"

namespace ORN_engine {

namespace msg = ORN_image::engine_msg;
using platform::LParam;
using platform::LResult;
using platform::WParam;

namespace {
LParam Fixed(double v) { return LParam(std::llround(v * msg::kFixedPoint)); }

// Why an image of the stack cannot be drawn, when its file gave a header; empty otherwise (a
// file that is gone or is no DICOM file, which the file set's own checks tell of).
std::string RefusalOf(const ImageHeader& h) { return h.HeaderRead ? h.Error : std::string(); }
constexpr uint32_t kRefusalColour = 0xFFFF4040u;  // as the reconstruction's notices
}  // namespace

StackEngine::StackEngine(uint32_t ownPid, platform::WindowHandle panel, InputLists lists)
    : pid_(ownPid), panel_(panel), lists_(std::move(lists)) {
  // A debug dump of the overlay's texts, written at each picture with the overlay on.
  platform::GetEnvironmentVariable("PIXTRANE_OVERLAY_DUMP", overlayDumpPath_);
}

StackEngine::~StackEngine() = default;

platform::WindowHandle StackEngine::Handle() const { return window_ ? window_->Handle() : 0; }

bool StackEngine::Start() {
  window_ = std::make_unique<platform::Window>(
      [this](uint32_t m, WParam w, LParam l) { return Procedure(m, w, l); },
      "StackEngineProcess" + std::to_string(int32_t(pid_)));
  headers_.resize(lists_.Images.size());
  Post(msg::kEngineWindow, WParam(window_->Handle()), 1);
  platform::SetTimer(window_->Handle(), kPanelWatchTimer, 500);
  platform::PostMessage(window_->Handle(), kReadHeaders, 0, 0);
  return true;
}

void StackEngine::Post(uint32_t message, WParam wParam, LParam lParam) {
  platform::PostMessage(panel_, message, wParam, lParam);
}

// ---- Start-up: the headers in batches, so pause, resume and close are served between them.
// Readiness comes one message after the last batch: what came meanwhile is served first (the
// panel's size above all, so that the first picture can be drawn at readiness).

void StackEngine::ReadHeaders() {
  if (ready_) return;
  if (headersRead_ == headers_.size()) return BecomeReady();
  if (paused_) return;
  const size_t first = headersRead_;
  const size_t count = std::min(kHeaderBatch, headers_.size() - first);
  headersRead_ += ReadImageHeaders(lists_.Images, lists_.Frames, first, count, &headers_[first], kHeaderThreads,
                                   std::chrono::steady_clock::now() + std::chrono::milliseconds(kHeaderBatchMs),
                                   &headerFiles_);
  Post(msg::kInitProgress, 0, LParam((uint32_t(headers_.size()) << 16) | uint32_t(headersRead_ & 0xFFFF)));
  platform::PostMessage(window_->Handle(), kReadHeaders, 0, 0);
}

void StackEngine::BecomeReady() {
  ready_ = true;
  headerFiles_.Clear();
  shown_.resize(headers_.size());
  for (size_t i = 0; i < shown_.size(); ++i) shown_[i] = int(i);
  // All images are shown again: the image shown before a re-initialisation is at its own index.
  current_ = resumeAt_ >= 0 && resumeAt_ < Count() ? resumeAt_ : 0;
  resumeAt_ = -1;
  ReadPresentationStates();
  SetDefaultWindow();
  // The reports come before 0x805D: the window keeps them and acts on them when it is ready.
  Post(msg::kImageCount, 0, Count());
  Post(msg::kMatrix, 0, LParam(view_.MatrixColumns | (view_.MatrixRows << 16)));
  ReportZoom();
  ReportWindow();
  ReportImage();
  double fps = 0;
  if (!headers_.empty()) fps = headers_[0].FrameRate;
  // Within the stack window's frame-rate box (1 to 100): a slow film of one frame in two
  // seconds still plays, a fast one at the box's top.
  cineFps_ = fps > 0 ? std::clamp(int(std::lround(std::min(fps, 1000.0))), 1, kMaxReportedFrameRate) : 10;
  // A stack without a rate of its own reports 0, so it is no automatic cine.
  Post(msg::kFrameRate, 0, fps > 0 ? cineFps_ : 0);
  // Spacing between the first two slices for linking by position; the slice thickness else.
  int flag = 0;
  double spacing = 0;
  if (headers_.size() >= 2 && headers_[0].HasPlane && headers_[1].HasPlane) {
    double d2 = 0;
    for (int k = 0; k < 3; ++k) d2 += std::pow(headers_[1].Position[k] - headers_[0].Position[k], 2);
    spacing = std::sqrt(d2);
    flag = 1;
  } else if (!headers_.empty()) {
    spacing = headers_[0].SliceThickness;
  }
  Post(msg::kPositionFactor, WParam(flag), Fixed(spacing));
  // Reconstruction only from images that form a volume.
  ReportReconstruction(mpr_.Check(headers_));
  // The list identifier is the engine's own: 1.
  Post(msg::kPresentationStatesAvailable, states_.empty() ? 0 : 1, states_.empty() ? 0 : 1);
  Post(msg::kBlendingAvailable, 0, 0);
  Post(msg::kEngineReady, 0, 0);
  // The picture first (it takes the panel's size), then the two records. Without a size (a
  // panel that does not tell it, or one of no size yet), the first image is decoded and its
  // colour table made meanwhile, so that the first picture is drawn from them when the size
  // comes with 0x8003.
  Draw();
  if (!surface_ && Count() > 0) {
    const int first = Stack(current_);
    if (const std::shared_ptr<DecodedImage> image = Image(first))  // null for one that cannot be decoded
      CachedColourTable(headers_[size_t(first)], *image, ViewFor(first));
  }
  SendModality();
  SendImagePlane();
  platform::PostMessage(window_->Handle(), kReadAhead, 0, 0);
}

// The frame asks for the start-up again (its window moved to another cell): the headers are
// read anew and the whole ready sequence follows, 0x805D included, so the frame's wait for
// readiness ends. The panel named is the one the engine was started for.
void StackEngine::Reinitialise() {
  StopCine();
  const bool startUpEnded = ready_;
  // The frame moved to another cell (a protocol kept its stack): the reading position stays.
  if (startUpEnded && current_ >= 0 && current_ < Count()) resumeAt_ = Stack(current_);
  ready_ = false;
  headersRead_ = 0;
  marksOnly_ = false;
  cache_.clear();
  recent_.clear();
  // A start-up still under way (or paused) goes on from the first header by itself.
  if (startUpEnded) platform::PostMessage(window_->Handle(), kReadHeaders, 0, 0);
}

// ---- Images

std::shared_ptr<DecodedImage> StackEngine::Image(int index) {
  if (index < 0 || index >= int(headers_.size())) return nullptr;
  auto found = cache_.find(index);
  if (found == cache_.end()) {
    std::string error;
    auto image = DecodeImage(headers_[size_t(index)], error);
    if (!image) {
      headers_[size_t(index)].Error = error;  // drawn as an empty cell from now on
      return nullptr;
    }
    found = cache_.emplace(index, std::move(image)).first;
  }
  recent_.remove(index);
  recent_.push_front(index);
  while (recent_.size() > kCacheImages) {
    cache_.erase(recent_.back());
    recent_.pop_back();
  }
  return found->second;
}

void StackEngine::SetDefaultWindow() {
  view_.WindowSet = false;
  if (Count() == 0) return;
  const ImageHeader& h = CurrentHeader();
  if (!h.WindowCentres.empty()) {
    view_.WindowSet = true;
    view_.Centre = h.WindowCentres[0];
    view_.Width = h.WindowWidths[0];
  } else if (h.VoiLut.Empty() && h.Grey()) {
    if (auto image = Image(Stack(current_))) {
      view_.WindowSet = true;
      FullRangeWindow(image->NativeMinimum, image->NativeMaximum, view_.Centre, view_.Width);
    }
  }
}

void StackEngine::GoTo(int index, bool report) {
  if (Count() == 0) return;
  index = std::clamp(index, 0, Count() - 1);
  if (index == current_) return;
  double centre = 0, width = 0;
  ShownWindow(centre, width);
  step_ = index > current_ ? 1 : -1;
  current_ = index;
  Draw();
  if (report) ReportImage();
  if (activeState_ > 0) {
    // Under a presentation state each image may show a window and area of its own.
    ReportWindow();
    ReportZoom();
    ReportPan();
  } else {
    // So may a frame with a window of its own.
    double now = 0, nowWidth = 0;
    ShownWindow(now, nowWidth);
    if (now != centre || nowWidth != width) ReportWindow();
  }
  if (!cineRunning_) SendImagePlane();
  platform::PostMessage(window_->Handle(), kReadAhead, 0, 0);
}

double StackEngine::CurrentZoom() const {
  const ViewState view = Count() > 0 ? ViewFor(Stack(current_)) : view_;
  if (!view.ZoomFits) return view.Zoom;
  if (Count() == 0 || width_ <= 0) return 1.0;
  const ImageHeader& h = CurrentHeader();
  return MappingOf(width_ / view.MatrixColumns, height_ / view.MatrixRows, h, view).Zoom;
}

void StackEngine::Resize(int width, int height) {
  if (width == width_ && height == height_ && surface_) return;
  surface_ = platform::SharedSurface::Create(panel_, width, height);
  width_ = surface_ ? width : 0;
  height_ = surface_ ? height : 0;
  if (ready_ && view_.ZoomFits) ReportZoom();
}

void StackEngine::TakePanelSize() {
  int width = 0, height = 0;
  if (platform::GetClientSize(panel_, width, height) && width > 0 && height > 0) Resize(width, height);
}

void StackEngine::Draw() {
  // The first picture takes the panel's size itself: the sizes the panel posted before it knew
  // this engine's window never came.
  if (!surface_ && ready_) TakePanelSize();
  if (!surface_ || !ready_) return;
  reconstructionDrawPending_ = false;  // this drawing serves a reconstruction drawing asked for
  if (mpr_.Active()) return DrawReconstruction();
  surface_->BeginDraw();
  uint32_t* pixels = surface_->Pixels();
  const int cw = width_ / view_.MatrixColumns, ch = height_ / view_.MatrixRows;
  // Each cell writes all its pixels; only the strips the cells leave over are filled here.
  const int cellsRight = cw * view_.MatrixColumns, cellsBottom = ch * view_.MatrixRows;
  for (int y = 0; y < height_; ++y) {
    uint32_t* row = pixels + size_t(y) * width_;
    if (y >= cellsBottom) std::fill_n(row, width_, 0xFF000000u);
    else std::fill(row + cellsRight, row + width_, 0xFF000000u);
  }
  const int first = FirstShown();
  for (int r = 0; r < view_.MatrixRows; ++r) {
    for (int c = 0; c < view_.MatrixColumns; ++c) {
      const int index = first + r * view_.MatrixColumns + c;
      Cell cell;
      std::shared_ptr<DecodedImage> image;
      const ViewState view = index < Count() ? ViewFor(Stack(index)) : view_;
      if (index < Count()) {
        image = Image(Stack(index));
        cell.Header = &headers_[size_t(Stack(index))];
        cell.Image = image.get();
      }
      // With the zoom fitting, every cell fits its own image.
      DrawCell(pixels, width_, c * cw, r * ch, cw, ch, cell, view);
      if (index < Count() && image == nullptr && !RefusalOf(headers_[size_t(Stack(index))]).empty()) {
        // An image of the stack that cannot be drawn says why in its empty cell.
        Canvas(pixels, width_, c * cw, r * ch, cw, ch).WrappedText(RefusalOf(headers_[size_t(Stack(index))]), kRefusalColour);
      }
      if (index < Count()) {
        DrawCellTools(pixels, width_, c * cw, r * ch, cw, ch, Stack(index), MappingFor(Stack(index)));
        if (lensShown_ && index == lensPosition_)
          DrawLens(pixels, width_, c * cw, r * ch, cw, ch, cell, view, LensAt(lensX_, lensY_));
      }
    }
  }
  if (overlay_ && Count() > 0) {
    const InformationOverlay overlay = CurrentOverlay();
    const auto drawn = DrawInformationOverlay(pixels, width_, 0, 0, width_, height_, overlay);
    // The dump is replaced whole, so that a test reading it never sees it half written.
    if (!overlayDumpPath_.empty()) {
      const std::string refusal = RefusalOf(CurrentHeader());
      platform::WriteFileSafely(overlayDumpPath_,
                                OverlayDumpText(drawn) + (refusal.empty() ? "" : "refused: " + refusal + "\n"));
    }
  }
  surface_->EndDraw();
  Post(platform::kWmSurfaceChanged, WParam(surface_->Generation()), surface_->NoticeSize());
}

InformationOverlay StackEngine::CurrentOverlay() const {
  return OverlayOf(Stack(current_), current_, MappingFor(Stack(current_)), CurrentZoom());
}

InformationOverlay StackEngine::OverlayOf(int stackIndex, int position, const CellMapping& m, double zoom) const {
  const ImageHeader& h = headers_[size_t(stackIndex)];
  const ViewState shown = ViewFor(stackIndex);
  OverlayFacts facts;
  facts.Position = position;
  facts.Count = Count();
  facts.WindowShown = shown.WindowSet;
  facts.Centre = shown.Centre;
  facts.Width = shown.Width;
  facts.Zoom = zoom;
  // Screen directions in the image after the view's flips and turns.
  double u0 = 0, v0 = 0, u1 = 0, v1 = 0, u2 = 0, v2 = 0;
  m.ToImage(0, 0, u0, v0);
  m.ToImage(1, 0, u1, v1);
  m.ToImage(0, 1, u2, v2);
  facts.RightU = u1 - u0;
  facts.RightV = v1 - v0;
  facts.DownU = u2 - u0;
  facts.DownV = v2 - v0;
  return MakeInformationOverlay(h, facts);
}

Lens StackEngine::LensAt(int x, int y) const {
  Lens lens;
  lens.X = x;
  lens.Y = y;
  lens.Size = lensSize_;
  lens.Circle = lensShape_ != 0;
  lens.Factor = magnifierZoom_ / 100.0;
  lens.Optimized = lensOptimized_;
  return lens;
}

void StackEngine::DrawReconstruction() {
  surface_->BeginDraw();
  uint32_t* pixels = surface_->Pixels();
  std::fill(pixels, pixels + size_t(width_) * height_, 0xFF000000u);
  if (mpr_.Render(pixels, width_, width_, height_))
    platform::SetTimer(window_->Handle(), kReconstructionRestTimer, kReconstructionRestMs);
  reconstructionOverlay_.clear();
  if (overlay_ && Count() > 0 && mpr_.VolumeShown() != nullptr) {
    const ImageHeader& first = headers_[size_t(mpr_.VolumeShown()->Geometry().Order.front())];
    const InformationOverlay texts = mpr::MakeReconstructionOverlay(
        first, mpr_.Kind(), mpr_.View(), mpr::CentreOf(*mpr_.VolumeShown()), mpr_.Zoom(width_, height_));
    reconstructionOverlay_ = DrawInformationOverlay(pixels, width_, 0, 0, width_, height_, texts);
  }
  DrawReconstructionTools(pixels, width_, width_, height_, mpr_.View(), true);
  int lensX = 0, lensY = 0;
  if (mpr_.LensAt(lensX, lensY) && mpr_.VolumeShown() != nullptr)
    mpr::DrawPlaneLens(*mpr_.VolumeShown(), mpr_.View(), pixels, width_, width_, height_, LensAt(lensX, lensY));
  if (overlay_ && !overlayDumpPath_.empty()) {
    // The dump names the distance and the notice as well: what the tests read of the picture.
    std::ostringstream dump;
    dump << OverlayDumpText(reconstructionOverlay_);
    double ax = 0, ay = 0, bx = 0, by = 0, mm = 0;
    if (mpr_.DistanceOnScreen(mpr_.View(), width_, height_, ax, ay, bx, by, mm)) dump << "distance: " << mm << " mm\n";
    if (!mpr_.Notice().empty()) dump << "notice: " << mpr_.Notice() << "\n";
    platform::WriteFileSafely(overlayDumpPath_, dump.str());
  }
  surface_->EndDraw();
  Post(platform::kWmSurfaceChanged, WParam(surface_->Generation()), surface_->NoticeSize());
  // The other frames draw where the plane cuts their images: a moved plane is sent once per
  // picture, however many moves it took.
  SendImagePlane(true);
}

// ---- Reports

void StackEngine::ReportZoom() { Post(msg::kZoom, 0, Fixed(CurrentZoom())); }

bool StackEngine::ShownWindow(double& centre, double& width) const {
  const ViewState view = Count() > 0 ? ViewFor(Stack(current_)) : view_;
  centre = view.Centre;
  width = view.Width;
  if (view.WindowSet) return true;
  // A VOI LUT in effect: the range it spans.
  const LookupTable* voiLut = view.VoiLut != nullptr ? view.VoiLut : Count() > 0 ? &CurrentHeader().VoiLut : nullptr;
  if (voiLut == nullptr || voiLut->Empty()) return false;
  FullRangeWindow(voiLut->FirstMapped, voiLut->FirstMapped + double(voiLut->Entries.size()) - 1, centre, width);
  return true;
}

void StackEngine::ReportWindow() {
  double centre = 0, width = 0;
  ShownWindow(centre, width);
  Post(msg::kWindowLevel, WParam(Fixed(width)), Fixed(centre));
}

void StackEngine::ReportPan() {
  const ViewState view = Count() > 0 ? ViewFor(Stack(current_)) : view_;
  Post(msg::kPan, WParam(LParam(std::lround(view.PanY))), LParam(std::lround(view.PanX)));
}

void StackEngine::ReportImage() { Post(msg::kImageChanged, WParam(FirstShown()), current_); }

void StackEngine::SendModality() {
  std::string modality = Count() > 0 ? CurrentHeader().Modality : std::string();
  platform::CopyDataStruct record{msg::kModalityText, uint32_t(modality.size() + 1), modality.c_str()};
  platform::SendMessage(panel_, platform::kWmCopyData, WParam(window_->Handle()), LParam(&record));
}

void StackEngine::ReportReconstruction(bool available) {
  // Why a stack of several images is no volume goes to the engine's own log only: the panel
  // takes no record for it.
  if (!available && headers_.size() >= 2) std::fprintf(stderr, "Pixtrane: no reconstruction: %s\n", mpr_.Reason().c_str());
  Post(msg::kReconstructionAvailable, 0, available ? 1 : 0);
}

void StackEngine::SendImagePlane(bool whenMoved) {
  msg::ImagePlaneRecord plane;
  if (mpr_.Active()) {
    if (!ReconstructionPlane(plane)) return;
  } else {
    if (Count() == 0 || !CurrentHeader().HasPlane) return;
    plane = PlaneRecordOf(CurrentHeader(), Stack(current_));
  }
  if (whenMoved && planeSent_ && std::memcmp(&plane, &*planeSent_, sizeof plane) == 0) return;
  planeSent_ = plane;
  platform::CopyDataStruct record{msg::kImagePlane, uint32_t(sizeof plane), &plane};
  platform::SendMessage(panel_, platform::kWmCopyData, WParam(window_->Handle()), LParam(&record));
}

// ---- User window/level presets

std::vector<UserPreset> StackEngine::PresetsFor(int image) {
  std::vector<UserPreset> presets;
  if (!ready_ || Count() == 0) return presets;
  const ImageHeader& h = headers_[size_t(image >= 0 && image < int(headers_.size()) ? image : Stack(current_))];
  // The image's own windows first, named by their explanations (a frame's own window without
  // one as "Frame window"), so that a window of the file can be chosen again after a drag; then
  // the user's presets of the modality.
  for (size_t i = 0; i < h.WindowCentres.size(); ++i) {
    const std::string& explanation = h.WindowExplanations[i];
    presets.push_back(UserPreset{h.Modality, h.WindowCentres[i], h.WindowWidths[i], 0,
                                 explanation.empty() && h.FrameWindows ? "Frame window" : explanation});
  }
  for (UserPreset& p : userPresets_.ForModality(h.Modality)) presets.push_back(std::move(p));
  return presets;
}

void StackEngine::AnswerPresets(platform::WindowHandle to, int position) {
  userPresets_.Load();
  offeredImage_ = ready_ && position >= 0 && position < Count() ? Stack(position) : -1;
  const std::u16string text = UserPresetListText(PresetsFor(offeredImage_));
  if (!text.empty()) {
    platform::CopyDataStruct record{msg::kIgnoredRecord, uint32_t(text.size() * sizeof(char16_t)), text.data()};
    platform::SendMessage(to, platform::kWmCopyData, WParam(window_->Handle()), LParam(&record));
  }
  // A user preset in force by its tag; else 0, the fixed presets' first entry: the stack window
  // marks the fixed preset that matches the window.
  platform::PostMessage(to, msg::kPresetInEffect, userPresetInForce_ >= 0 ? 1 : 0, std::max(0, userPresetInForce_));
}

void StackEngine::ApplyUserPreset(int tag) {
  if (Count() == 0) return;
  // The tag is an index into the list last offered.
  const std::vector<UserPreset> presets = PresetsFor(offeredImage_);
  if (tag < 0 || tag >= int(presets.size())) return;
  TakeShownView();
  userWindow_ = true;
  view_.FrameWindows = false;
  view_.WindowSet = true;
  view_.Centre = presets[size_t(tag)].Centre;
  view_.Width = std::max(1.0, presets[size_t(tag)].Width);
  userPresetInForce_ = tag;
  Draw();
  ReportWindow();
}

// ---- Cine

void StackEngine::StartCine(int fps, int direction, bool loop) {
  if (Count() == 0) return;
  cineFps_ = std::clamp(fps, 1, 1000);
  cineDirection_ = direction;
  cineLoop_ = loop;
  cineRunning_ = true;
  // Play from where the cine would stop at once starts it over from the other end, as players do.
  const int end = direction == 0 ? Count() - 1 : 0;
  if (!loop && current_ == end && Count() > 1) GoTo(direction == 0 ? 0 : Count() - 1, true);
  platform::SetTimer(window_->Handle(), kCineTimer, uint32_t(std::max(1, 1000 / cineFps_)));
  Post(msg::kCineStarted, 0, 0);
}

void StackEngine::StopCine() {
  const bool was = cineRunning_;
  cineRunning_ = false;
  platform::KillTimer(window_->Handle(), kCineTimer);
  if (was) {
    Post(msg::kCineStopped, 0, current_);
    SendImagePlane();
  }
}

void StackEngine::CineTick() {
  if (!cineRunning_) return;
  int next = current_ + (cineDirection_ == 0 ? 1 : -1);
  if (next >= Count() || next < 0) {
    if (!cineLoop_) {
      StopCine();
      return;
    }
    next = next < 0 ? Count() - 1 : 0;
  }
  GoTo(next, true);
}

// ---- Mouse tools: a left drag; the change is measured from where the drag began.

void StackEngine::MouseDown(int x, int y) {
  dragging_ = true;
  dragX_ = x;
  dragY_ = y;
  dragImage_ = current_;
  TakeShownView();
  dragZoom_ = CurrentZoom();
  if (!view_.WindowSet) {
    SetDefaultWindow();
    if (!view_.WindowSet && Count() > 0) {
      if (auto image = Image(Stack(current_)))
        FullRangeWindow(image->NativeMinimum, image->NativeMaximum, view_.Centre, view_.Width);
      view_.WindowSet = true;
    }
  }
  // The drag starts from the window shown, a frame's own one too.
  const ViewState shown = Count() > 0 ? ViewFor(Stack(current_)) : view_;
  dragCentre_ = shown.WindowSet ? shown.Centre : view_.Centre;
  dragWidth_ = shown.WindowSet ? shown.Width : view_.Width;
  dragPanX_ = view_.PanX;
  dragPanY_ = view_.PanY;
  dragEdge_ = view_.EdgeStrength;
}

void StackEngine::MouseMove(int x, int y) {
  const int dx = x - dragX_, dy = y - dragY_;
  switch (tool_) {
    case msg::kToolZoom:
      view_.ZoomFits = false;
      view_.Zoom = std::clamp(dragZoom_ * std::exp(-dy / 200.0), 0.05, 40.0);
      userArea_ = true;
      Draw();
      ReportZoom();
      break;
    case msg::kToolVoi: {
      // The change follows the window itself: one screen pixel moves the width and the centre
      // by the width at the drag's start / 200, so a brain window (W 80) is tuned by 0.4 per
      // pixel and a bone window (W 2000) moves by 10; never below 0.04 a pixel.
      const double step = WindowDragStep(dragWidth_);
      view_.WindowSet = true;
      userWindow_ = true;
      view_.FrameWindows = false;
      userPresetInForce_ = -1;
      view_.Width = std::max(1.0, dragWidth_ + dx * step);
      view_.Centre = dragCentre_ + dy * step;
      Draw();
      ReportWindow();
      break;
    }
    case msg::kToolPan:
      view_.PanX = dragPanX_ + dx;
      view_.PanY = dragPanY_ + dy;
      userArea_ = true;
      Draw();
      ReportPan();
      break;
    case msg::kToolNavigator:
      GoTo(dragImage_ + dy / 4, true);
      break;
    case msg::kToolEdgeEnhancement:
      // Right strengthens, left weakens: 40 pixels per step of 1.
      view_.EdgeStrength = std::clamp(dragEdge_ + dx / 40.0, 0.0, 5.0);
      Draw();
      break;
    default:
      break;
  }
}

// ---- Messages

void StackEngine::CopyData(WParam wParam, const platform::CopyDataStruct& record) {
  switch (record.dwData) {
    case msg::kPalette:
      if (record.cbData == sizeof(msg::PaletteRecord) && record.lpData != nullptr) {
        const auto* p = static_cast<const msg::PaletteRecord*>(record.lpData);
        std::memcpy(view_.Palette[0], p->Red, 256);
        std::memcpy(view_.Palette[1], p->Green, 256);
        std::memcpy(view_.Palette[2], p->Blue, 256);
        havePalette_ = true;
        view_.PaletteOn = paletteWanted_;
      }
      break;
    case msg::kImagePlane: {
      // Image planes of the active frame: their reference lines are drawn over this stack's
      // images. Bytes past the last whole record are dropped; no record clears the lines.
      std::vector<msg::ImagePlaneRecord> planes;
      const auto* b = static_cast<const uint8_t*>(record.lpData);
      for (size_t at = 0; b != nullptr && at + sizeof(msg::ImagePlaneRecord) <= record.cbData;
           at += sizeof(msg::ImagePlaneRecord)) {
        msg::ImagePlaneRecord plane;
        std::memcpy(&plane, b + at, sizeof plane);
        planes.push_back(plane);
      }
      // The same planes again (the source stepped within its own plane, or another frame
      // became active over the same image): the lines are where they were, no redraw.
      const bool same = planes.size() == referencePlanes_.size() &&
                        (planes.empty() || std::memcmp(planes.data(), referencePlanes_.data(),
                                                       planes.size() * sizeof(msg::ImagePlaneRecord)) == 0);
      referencePlanes_ = std::move(planes);
      if (ready_ && !same) Draw();
      break;
    }
    case msg::kStatisticsSettings:
      if (record.cbData == sizeof(msg::StatisticsSettings) && record.lpData != nullptr) {
        msg::StatisticsSettings st;
        std::memcpy(&st, record.lpData, sizeof st);
        auto header = [](const char16_t* text, const char* fallback) {
          std::string out;
          for (size_t i = 0; i < 20 && text[i] != 0; ++i) out.push_back(text[i] < 0x80 ? char(text[i]) : '?');
          return out.empty() ? std::string(fallback) : out;
        };
        statistics_.Factor = st.Factor;
        statistics_.ShowMinimum = st.ShowMinimum != 0;
        statistics_.ShowMaximum = st.ShowMaximum != 0;
        statistics_.ShowMean = st.ShowMean != 0;
        statistics_.ShowDeviation = st.ShowDeviation != 0;
        statistics_.MinimumHeader = header(st.MinimumHeader, "min");
        statistics_.MaximumHeader = header(st.MaximumHeader, "max");
        statistics_.MeanHeader = header(st.MeanHeader, "mean");
        statistics_.DeviationHeader = header(st.DeviationHeader, "std.dev.");
        if (ready_) Draw();
      }
      break;
    case msg::kCalibration:
      if (record.cbData == sizeof(msg::CalibrationRecord) && record.lpData != nullptr) {
        msg::CalibrationRecord calibration;
        std::memcpy(&calibration, record.lpData, sizeof calibration);
        if (ready_) Calibrate(calibration);
      }
      break;
    case msg::kAnnotationText:
      if (ready_) ReceiveAnnotationText(record);
      break;
    case msg::kAviExport:
      StartFilm(platform::WindowHandle(wParam), record);
      break;
    case msg::kPrintPicture:
      PrintPicture(record);
      break;
    default:
      // Print, export and reconstruction records are taken and not used: the tools they
      // serve are not in this engine.
      break;
  }
}

}  // namespace ORN_engine
