// The main window's view of the image frames' client area (TFrameCleintArea<W>) and of its
// stack windows W: TClientAreaOf<W> implements iCLIENT_AREA over a client area it owns, and
// TStackWindowOf<W, Ops> implements iSTACK_WINDOW over one window (not owned). W offers the stack
// window's operations, called through TStackWindowOps<W>.
#pragma once

#include <map>
#include <memory>

#include "app/mainwindow/iSTACK_WINDOWS.h"
#include "viewer/matrix/TFrameCleintArea.h"

namespace vistrel_main {

// The operations every stack window type spells the same way.
template <class W>
struct TStackWindowCommonOps {
  // These operations are static and keep no state. TStackWindowOf calls them by name through its
  // Ops parameter, so a derived Ops type can replace one simply by declaring a function of the
  // same name, which hides this one.
  static bool IsInverse(W* w) { return w->IsInverse(); }
  // The toolbar button itself holds the state: what is reported is whether it is pressed.
  static bool IsLinkDown(W* w) { return w->tbLink->Down(); }
  static bool IsPaletteColorDown(W* w) { return w->tbPaletteColor->Down(); }
  static bool GuiSettingsApplied(W* w) { return w->GuiSettingsApplied(); }
  static void ApplyGuiSettings(W* w, TResourceInitialization* r) { w->ApplyGuiSettings(r); }
  static void SetShown(W* w, bool on) { w->SetShown(on); }
  static void SetToolbarPinned(W* w, bool on) { w->SetToolbarPinned(on); }
  static void SetNavigatorPinned(W* w, bool on) { w->SetNavigatorPinned(on); }
  static void SetLinkAutomated(W* w, int32_t value) { w->SetLinkAutomated(value); }
  static bool IsCinePlaying(W* w) { return w->IsCinePlaying(); }
  static bool GoToImage(W* w, int index) { return w->GoToImage(index); }
  static void Activate(W* w) { w->Activate(0); }
  // Gives the corners as the first and the last pixel inside the window, both in screen
  // coordinates. A window 400 wide and 300 high whose client origin lies at (100, 50) gives 100,
  // 50, 499 and 349, so a width computed from the corners needs one added.
  static void GetScreenClientCorners(W* w, int& left, int& top, int& right, int& bottom) {
    const TPoint first = w->ClientToScreen(TPoint{0, 0});
    const TPoint last = w->ClientToScreen(TPoint{w->Width() - 1, w->Height() - 1});
    left = first.x, top = first.y, right = last.x, bottom = last.y;
  }
  // Printing is offered only when the window's own print button is both shown and enabled.
  static bool CanDicomPrint(W* w) { return w->tbDicomPrint->Visible() && w->tbDicomPrint->Enabled(); }
};

// How the main window calls one stack window of type W: the one place that names the stack
// window's own operations. A client area of another window type brings its own.
template <class W>
struct TStackWindowOps : TStackWindowCommonOps<W> {
  static void SetOppositePan(W* w, bool on) { w->SetOppositePan(on); }
  static void SetInfoShown(W* w, bool on) { w->SetInfoShown(on); }
  static void SetLinked(W* w, bool on) { w->SetLinked(on); }
  static void SetInverse(W* w, bool on) { w->SetInverse(on); }
  static void SetPaletteColor(W* w, bool on) { w->SetPaletteColor(on); }
  static void SetStatisticsOptions(W* w, bool a, bool b, bool c, bool d) { w->SetStatisticsOptions(a, b, c, d); }
  // The order is stored first and the refresh follows, so that the refresh works with the new
  // value.
  static void SetChronologicalClass(W* w, int value) {
    w->SetChronologicalOrder(value);
    w->RefreshChronologicalOrder();
  }
  // The window learns its identity from a callback. Without one the result is false and the three
  // numbers are left as the caller set them, so they may be used only after true.
  static bool GetIdentity(W* w, int& study, int& series, int& stack) {
    if (!w->OnGetIdentity) return false;
    w->OnGetIdentity(study, series, stack);
    return true;
  }
  // Spreads the texts over separate arguments. The order must match the window's parameters, since
  // texts of the same type would be swapped without a compile error.
  static void SetEmbeddedObject(W* w, const TEmbeddedObjectTexts& t) {
    w->SetEmbeddedObject(t.PatientName, t.PatientID, t.AccessionNumber, t.StudyID, t.Modalities, t.SeriesInstanceUID,
                         t.SeriesNumber);
  }
  static int ImageCount(W* w) { return w->ImageCount(); }
};

// Adapts one window to iSTACK_WINDOW in two ways. Calls made straight to Ops are required: these
// functions are virtual, so creating the class for a W needs them all to compile. Calls inside a
// requires test are optional: where W or Ops lacks the function, the compiler drops the call and
// the method returns false, an empty text, or does nothing.
template <class W, class Ops = TStackWindowOps<W>>
class TStackWindowOf : public iSTACK_WINDOW {
 public:
  // The window is neither checked for null nor owned; it has to exist for as long as the view is
  // used.
  explicit TStackWindowOf(W* window) : FWindow(window) {}
  W* Get() const { return FWindow; }

  platform::WindowHandle Handle() override { return FWindow->Handle(); }
  bool IsInverse() override { return Ops::IsInverse(FWindow); }
  bool IsLinkDown() override { return Ops::IsLinkDown(FWindow); }
  bool IsPaletteColorDown() override { return Ops::IsPaletteColorDown(FWindow); }
  std::string CurrentImageFile() override {
    // The test is made at compile time for each W. It asks whether the call is well formed, so a
    // differently typed signature silently selects the fallback instead of giving an error.
    if constexpr (requires { FWindow->GetCurrentImageFile(); })
      return FWindow->GetCurrentImageFile();
    else
      return std::string();
  }
  // Where the window type has no such function, the patient is left untouched and false is
  // returned.
  bool FirstImagePatient(ORN_dicom::TPatientIdentity& patient) override {
    if constexpr (requires { FWindow->FirstImagePatient(patient); })
      return FWindow->FirstImagePatient(patient);
    else
      return false;
  }
  // Display operations for hanging protocols: through Ops when it has them, else refused.
  bool WaitForEngine() override {
    // TStackWindowOps as defined above has none of the operations from here to Rotate, so with it
    // they are refused. An Ops type supports one by declaring a static function of that name which
    // takes the window first.
    if constexpr (requires { Ops::WaitForEngine(FWindow); })
      return Ops::WaitForEngine(FWindow);
    else
      return false;
  }
  bool MakeActive() override {
    if constexpr (requires { Ops::MakeActive(FWindow); })
      return Ops::MakeActive(FWindow);
    else
      return false;
  }
  // Rows come first here, whereas the client area's SetMatrix takes columns first. The values 3
  // and 2 mean three rows of two here, but three columns of two there.
  bool SetImageMatrix(int rows, int columns) override {
    if constexpr (requires { Ops::SetImageMatrix(FWindow, rows, columns); })
      return Ops::SetImageMatrix(FWindow, rows, columns);
    else
      return false;
  }
  bool ResetView() override {
    if constexpr (requires { Ops::ResetView(FWindow); })
      return Ops::ResetView(FWindow);
    else
      return false;
  }
  bool PlayCine(int loopMode, int framesPerSecond) override {
    if constexpr (requires { Ops::PlayCine(FWindow, loopMode, framesPerSecond); })
      return Ops::PlayCine(FWindow, loopMode, framesPerSecond);
    else
      return false;
  }
  bool StartMpr(int kind) override {
    if constexpr (requires { Ops::StartMpr(FWindow, kind); })
      return Ops::StartMpr(FWindow, kind);
    else
      return false;
  }
  bool ShowInformation(bool on) override {
    if constexpr (requires { Ops::ShowInformation(FWindow, on); })
      return Ops::ShowInformation(FWindow, on);
    else
      return false;
  }
  // Differs from SetInverse below: this one is optional and reports whether it took effect, while
  // SetInverse is required of every Ops and returns nothing. SetLinkedState and SetLinked are
  // paired the same way.
  bool SetInverseState(bool on) override {
    if constexpr (requires { Ops::SetInverseState(FWindow, on); })
      return Ops::SetInverseState(FWindow, on);
    else
      return false;
  }
  bool SetLinkedState(bool on) override {
    if constexpr (requires { Ops::SetLinkedState(FWindow, on); })
      return Ops::SetLinkedState(FWindow, on);
    else
      return false;
  }
  bool SelectPresentationState(int32_t number) override {
    if constexpr (requires { Ops::SelectPresentationState(FWindow, number); })
      return Ops::SelectPresentationState(FWindow, number);
    else
      return false;
  }
  bool ClearPresentationState() override {
    if constexpr (requires { Ops::ClearPresentationState(FWindow); })
      return Ops::ClearPresentationState(FWindow);
    else
      return false;
  }
  bool SelectPaletteColorPreset(const std::wstring& name) override {
    if constexpr (requires { Ops::SelectPaletteColorPreset(FWindow, name); })
      return Ops::SelectPaletteColorPreset(FWindow, name);
    else
      return false;
  }
  bool ResetPaletteColor() override {
    if constexpr (requires { Ops::ResetPaletteColor(FWindow); })
      return Ops::ResetPaletteColor(FWindow);
    else
      return false;
  }
  bool SelectVoiPreset(const std::wstring& name) override {
    if constexpr (requires { Ops::SelectVoiPreset(FWindow, name); })
      return Ops::SelectVoiPreset(FWindow, name);
    else
      return false;
  }
  // This and the four operations after it return nothing, so a caller cannot tell an unsupported
  // operation from one that was carried out. The handOn flag is passed through unchanged.
  void SetWindowLevel(double centre, double width, bool handOn) override {
    if constexpr (requires { Ops::SetWindowLevel(FWindow, centre, width, handOn); })
      Ops::SetWindowLevel(FWindow, centre, width, handOn);
  }
  void SetZoomFactor(double factor, bool handOn) override {
    if constexpr (requires { Ops::SetZoomFactor(FWindow, factor, handOn); })
      Ops::SetZoomFactor(FWindow, factor, handOn);
  }
  void FlipVertical(bool handOn) override {
    if constexpr (requires { Ops::FlipVertical(FWindow, handOn); })
      Ops::FlipVertical(FWindow, handOn);
  }
  void FlipHorizontal(bool handOn) override {
    if constexpr (requires { Ops::FlipHorizontal(FWindow, handOn); })
      Ops::FlipHorizontal(FWindow, handOn);
  }
  void Rotate(int quarterTurns, bool handOn) override {
    if constexpr (requires { Ops::Rotate(FWindow, quarterTurns, handOn); })
      Ops::Rotate(FWindow, quarterTurns, handOn);
  }
  void SetOppositePan(bool on) override { Ops::SetOppositePan(FWindow, on); }
  // Applies the settings only while the window reports that it has not had them, and returns true
  // only for the call that applied them. The window keeps that mark, not this view.
  bool ApplyGuiSettingsOnce(TResourceInitialization* resources) override {
    if (Ops::GuiSettingsApplied(FWindow)) return false;
    Ops::ApplyGuiSettings(FWindow, resources);
    return true;
  }
  void SetShown(bool shown) override { Ops::SetShown(FWindow, shown); }
  void SetToolbarPinned(bool on) override { Ops::SetToolbarPinned(FWindow, on); }
  void SetNavigatorPinned(bool on) override { Ops::SetNavigatorPinned(FWindow, on); }
  void SetLinkAutomated(int32_t value) override { Ops::SetLinkAutomated(FWindow, value); }
  void SetInfoShown(bool on) override { Ops::SetInfoShown(FWindow, on); }
  void SetLinked(bool on) override { Ops::SetLinked(FWindow, on); }
  void SetInverse(bool on) override { Ops::SetInverse(FWindow, on); }
  void SetPaletteColor(bool on) override { Ops::SetPaletteColor(FWindow, on); }
  void SetStatisticsOptions(bool a, bool b, bool c, bool d) override { Ops::SetStatisticsOptions(FWindow, a, b, c, d); }
  void SetChronologicalClass(int value) override { Ops::SetChronologicalClass(FWindow, value); }
  bool GetIdentity(int& study, int& series, int& stack) override {
    return Ops::GetIdentity(FWindow, study, series, stack);
  }
  void SetEmbeddedObject(const TEmbeddedObjectTexts& texts) override { Ops::SetEmbeddedObject(FWindow, texts); }
  int ImageCount() override { return Ops::ImageCount(FWindow); }
  bool IsCinePlaying() override { return Ops::IsCinePlaying(FWindow); }
  bool GoToImage(int index) override { return Ops::GoToImage(FWindow, index); }
  void Activate() override { Ops::Activate(FWindow); }
  void GetScreenClientCorners(int& left, int& top, int& right, int& bottom) override {
    Ops::GetScreenClientCorners(FWindow, left, top, right, bottom);
  }
  bool CanDicomPrint() override { return Ops::CanDicomPrint(FWindow); }
  // Reads the MPR button of the window directly, not through Ops. A window type without such a
  // button never shows a reconstruction.
  bool ShowsReconstruction() override {
    if constexpr (requires { FWindow->tbMPR->Down(); })
      return FWindow->tbMPR->Down();
    else
      return false;
  }

 private:
  W* FWindow;
};

// Hides the window type W from the main window: cells are addressed by index, and windows go in
// and out as iSTACK_WINDOW views. Most methods pass straight to the owned area; CellWindow and
// AttachToCell translate between views and windows.
template <class W, class Ops = TStackWindowOps<W>>
class TClientAreaOf : public iCLIENT_AREA {
 public:
  // The area is created without an owner or parent argument and belongs to this object. Control()
  // hands it out for placing in the window, without giving up ownership.
  TClientAreaOf() : FArea(std::make_unique<TFrameCleintArea<W>>(nullptr)) {}
  TFrameCleintArea<W>& Area() { return *FArea; }

  TWinControl* Control() override { return FArea.get(); }
  // Columns come before rows in this call and in SetMatrix.
  void SetGranularity(int columns, int rows) override { FArea->SetGranularity(columns, rows); }
  void SetMatrix(int columns, int rows) override { FArea->SetMatrix(columns, rows); }
  int ColumnGranularity() override { return FArea->ColumnGranularity(); }
  int RowGranularity() override { return FArea->RowGranularity(); }
  int Columns() override { return FArea->Columns(); }
  int Rows() override { return FArea->Rows(); }
  void Relayout() override { FArea->Relayout(); }
  int CellCount() override { return FArea->CellCount(); }
  bool CellHasWindow(int cell) override { return FArea->Cells(cell)->HasWindow(); }
  platform::WindowHandle CellWindowHandle(int cell) override { return FArea->Cells(cell)->GetWindowHandle(); }
  // Returns null for an empty cell. Otherwise the view belongs to the window and not to the cell:
  // after SwapCellWindows(0, 2), CellWindow(2) returns the same pointer that CellWindow(0) gave
  // before. The caller must not delete it.
  iSTACK_WINDOW* CellWindow(int cell) override {
    W* window = FArea->Cells(cell)->GetWindow();
    if (!window) return nullptr;
    // Indexing the map adds an empty entry for a window met for the first time, and the next line
    // fills it. The views lie on the heap, so pointers handed out earlier stay valid when more are
    // added.
    auto& view = FViews[window];
    if (!view) view = std::make_unique<TStackWindowOf<W, Ops>>(window);
    return view.get();
  }
  void ReleaseCellWindow(int cell) override { FArea->Cells(cell)->ReleaseWindow(); }
  bool AttachToCell(int cell, iSTACK_WINDOW& window) override {
    // Only a view made for the same W and the same Ops can be attached. Any other gives null here,
    // so the result is false and the cell is not touched.
    auto* view = dynamic_cast<TStackWindowOf<W, Ops>*>(&window);
    return view && FArea->Cells(cell)->AttachWindow(view->Get());
  }
  void GetCellBounds(int cell, int& left, int& top, int& width, int& height) override {
    FArea->Cells(cell)->GetBounds(left, top, width, height);
  }
  void ReleaseAllWindows() override { FArea->ReleaseAllWindows(); }
  int FindFirstEmptyCell() override { return FArea->FindFirstEmptyCell(); }
  int GetActiveCellIndex() override { return FArea->GetActiveCellIndex(); }
  void SwapCellWindows(int a, int b) override { FArea->SwapCellWindows(a, b); }
  // More than a query: the area also highlights the cell it finds, so calling this just to look up
  // a cell changes what is seen.
  int CellAtScreenPoint(int x, int y, bool dropping) override {
    return FArea->HighlightCellAtScreenPoint(x, y, dropping);
  }
  // There is one callback at a time; setting another replaces it.
  void SetMaximizeCallback(std::function<void(bool, int)> callback) override {
    FArea->OnMaximizeChanged = std::move(callback);
  }
  int MaximizedIndex() override { return FArea->MaximizedIndex(); }
  void CompactWindows() override { FArea->CompactWindows(); }
  int FindFirstFilledCell() override { return FArea->FindFirstFilledCell(); }
  int FindCellByWindow(platform::WindowHandle window) override { return FArea->FindCellByWindow(window); }
  int FindNextFilledCell() override { return FArea->FindNextFilledCell(); }
  int FindPrevFilledCell() override { return FArea->FindPrevFilledCell(); }
  int MaximizeNextCell() override { return FArea->MaximizeNextCell(); }
  int MaximizePrevCell() override { return FArea->MaximizePrevCell(); }
  int MoveMaximizedTo(int cell) override { return FArea->MoveMaximizedTo(cell); }
  void ShiftWindowsForward(int step) override { FArea->ShiftWindowsForward(step); }
  void ShiftWindowsBack(int step) override { FArea->ShiftWindowsBack(step); }

 private:
  std::unique_ptr<TFrameCleintArea<W>> FArea;
  // One view for each window asked for, keyed by the window's address. Entries are not removed
  // while the area lives, so a view can outlast its window and must not be used after it. Declared
  // after FArea, the views are destroyed first, which touches no window.
  std::map<W*, std::unique_ptr<TStackWindowOf<W, Ops>>> FViews;
};

}  // namespace vistrel_main
