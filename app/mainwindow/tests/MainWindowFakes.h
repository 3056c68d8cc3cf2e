// Test-only stand-ins for the parts of the main window that other subsystems build: a studies
// panel that records its boxes, and a client area of stack windows that are real windows (with
// handles that receive posted and sent messages) and log what reaches them.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/mainwindow/iSTACK_WINDOWS.h"
#include "app/mainwindow/iSTUDIES_PANEL.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

namespace vistrel_main::test {

// A tile that records what the main window asks of it.
struct FakeStackInfo : iSTACK_INFO {
  // Clicks and Placements count requests, while the three flags hold the state that the tile
  // reports back.
  int Clicks = 0, Placements = 0;
  bool Selected = false, Shown = false, Lossy = false;
  // Told of each click, as a real tile tells its box that it became the selected one.
  std::function<void()> OnClick;
  // The state is changed before OnClick runs, so a listener that queries the tile already finds it
  // selected and shown.
  void Click() override {
    ++Clicks;
    Shown = Selected = true;
    if (OnClick) OnClick();
  }
  bool IsSelected() override { return Selected; }
  bool IsShown() override { return Shown; }
  void SetShown(bool shown) override { Shown = shown; }
  // Changes the selection without counting a click or calling OnClick, so a test can tell
  // activation from a click.
  void NotifyActivation(bool activate) override { Selected = activate; }
  // Takes any cell and succeeds, leaving the tile shown; the cell number is not kept.
  bool PlaceInCell(int, bool) override {
    ++Placements;
    return Shown = true;
  }
  platform::WindowHandle StackWindowHandle() override { return 0; }
  bool IsLossyWanted() override { return Lossy; }
  // All three indexes come back as -1, so the tile names no stack.
  void GetIndexes(int& study, int& series, int& stack) override { study = series = stack = -1; }
};

// Stores what the main window sets and creates its tiles on demand. The tiles' click handlers
// point back to the box, so a box must stay at one address; the panel below holds boxes by
// unique_ptr for that.
struct FakeStudyBox : iSTUDY_BOX {
  std::wstring Title;
  int Study = -1, Stacks = -1;
  std::string Attachments;
  std::function<void(const std::string&)> OpenAttachments;
  // Stays at -2 until SetLossyState is called, so a test can see whether it was.
  int LossyState = -2;
  bool GuiApplied = false;
  TStudyBoxCallbacks Callbacks;
  // How often the box was told to save its transient key images.
  int KeyImageSaves = 0;
  void SaveTransientKeyImages() override { ++KeyImageSaves; }
  // Keeps the opener too, so that a test can call OpenAttachments as a user's click would.
  void SetAttachments(const std::string& text, std::function<void(const std::string&)> open) override {
    Attachments = text;
    OpenAttachments = std::move(open);
  }
  void SetStatusHint(const std::wstring&) override {}
  void SetStatusImage(bool, TBitmap*) override {}
  void ApplyGuiSettings(TResourceInitialization*) override { GuiApplied = true; }
  void SetLossyState(int state) override { LossyState = state; }
  void SetCallbacks(const TStudyBoxCallbacks& callbacks) override { Callbacks = callbacks; }
  // Showing a study: tiles that record the main window's requests.
  bool Enabled = true, Expanded = false, SortingForward = false;
  std::vector<std::unique_ptr<FakeStackInfo>> Tiles;
  int StudyKey() override { return Study; }
  bool IsEnabled() override { return Enabled; }
  bool IsExpanded() override { return Expanded; }
  bool Expand() override { return Expanded = true; }
  bool Collapse() override {
    Expanded = false;
    return true;
  }
  void Reopen() override { Enabled = true; }
  bool IsSortingForwardDown() override { return SortingForward; }
  void PressSortingForward() override { SortingForward = true; }
  // Told of a click on one of its tiles (none: the clicks go nowhere).
  std::function<void(iSTACK_INFO*)> TileClicked;
  // Makes the missing tiles and then answers Stacks. With Stacks 3 and one tile present, two more
  // are made. Tiles are not removed when Stacks shrinks, and pointers already handed out stay
  // valid, since the vector moves unique_ptrs and not the tiles.
  int TileCount() override {
    while (static_cast<int>(Tiles.size()) < Stacks) {
      FakeStackInfo* tile = Tiles.emplace_back(std::make_unique<FakeStackInfo>()).get();
      // TileClicked is looked up at the time of the click, so a test may set it after the tiles
      // were made.
      tile->OnClick = [this, tile] {
        if (TileClicked) TileClicked(tile);
      };
    }
    return Stacks;
  }
  iSTACK_INFO* Tile(int position) override {
    // The bounds check calls TileCount, which also creates the tiles that the next line indexes.
    // Positions outside the range throw instead of returning null.
    if (position < 0 || position >= TileCount()) throw std::out_of_range("deque");
    return Tiles[static_cast<size_t>(position)].get();
  }
  int ImageTotal() override { return 0; }
  void StartNavigatorForward() override {}
  iSTACK_INFO* FindStackInfo(int, int, int) override { throw std::out_of_range("deque"); }
  bool AreAllStacksLossy() override { return false; }
};

struct FakeStudiesPanel : iSTUDIES_PANEL {
  // The panel has no owner component, so the unique_ptr is what frees it.
  FakeStudiesPanel() : Panel(new TPanel(nullptr)) {}
  std::unique_ptr<TPanel> Panel;
  std::vector<std::unique_ptr<FakeStudyBox>> Boxes;  // in display order
  int PreferredWidth = 60;
  int Reversals = 0;
  int TransientKeyImages = 0;
  int GetTransientKeyImageCount() override { return TransientKeyImages; }
  TControl* Control() override { return Panel.get(); }
  void SetCallbacks(const TStudiesPanelCallbacks&) override {}
  // Serves both AddStudyFirst and AddStudyLast. The returned pointer survives later insertions,
  // because the vector moves the unique_ptrs and the box itself stays on the heap.
  iSTUDY_BOX* Add(bool first, const std::wstring& title, int32_t study, int32_t stacks) {
    auto box = std::make_unique<FakeStudyBox>();
    box->Title = title;
    box->Study = study;
    box->Stacks = stacks;
    FakeStudyBox* raw = box.get();
    Boxes.insert(first ? Boxes.begin() : Boxes.end(), std::move(box));
    return raw;
  }
  iSTUDY_BOX* AddStudyFirst(const std::wstring& t, int32_t s, int32_t n) override { return Add(true, t, s, n); }
  iSTUDY_BOX* AddStudyLast(const std::wstring& t, int32_t s, int32_t n) override { return Add(false, t, s, n); }
  // The studies whose boxes were asked for ahead, with their titles, in order.
  std::vector<std::pair<int32_t, std::wstring>> Prepared;
  // Notes the request without making a box, so BoxCount does not change.
  void PrepareStudy(const std::wstring& t, int32_t s, int32_t, TResourceInitialization*) override {
    Prepared.emplace_back(s, t);
  }
  // Adds up the Stacks of the boxes, not their tiles: boxes added with 2 and 3 stacks give 5 even
  // if no tile was ever asked for.
  int GetStackCount() override {
    int n = 0;
    for (auto& b : Boxes) n += b->Stacks;
    return n;
  }
  int GetPreferredWidth() override { return PreferredWidth; }
  // Counts the request; Boxes keeps its order.
  void ReverseStudyOrder() override { ++Reversals; }
  void StopStudyNavigators() override {}
  // Showing a study: the fake boxes have no tiles.
  int BoxCount() override { return static_cast<int>(Boxes.size()); }
  iSTUDY_BOX* Box(int position) override {
    if (position < 0 || position >= BoxCount()) throw std::out_of_range("deque");
    return Boxes[static_cast<size_t>(position)].get();
  }
  int GetLastStackIndex() override { return -1; }
  // Answers the first box if there is one, without looking at its Enabled flag.
  int CheckEnabledStudy() override { return Boxes.empty() ? -1 : 0; }
  int FindStudyByStackIndex(int) override { return -1; }
  int GetFirstExpandedStackIndex() override { return -1; }
  iSTACK_INFO* GetStackInfo(int, bool) override { return nullptr; }
  int GetStackIndexByWindow(platform::WindowHandle) override { return -1; }
  void ExpandStudiesWithOpenStacks() override {}
  // The wheel turns handed over: delta, x, y; each is taken.
  std::vector<std::vector<int>> Wheels;
  // Reports the turn as taken both through handled and through the return value.
  bool HandleMouseWheel(int delta, int x, int y, bool& handled) override {
    Wheels.push_back({delta, x, y});
    return handled = true;
  }
  bool AreAllStacksLossy() override { return false; }
};

// One logged message. The window is identified by the name its fake was given, not by its handle,
// so an expected list can be written out by hand.
struct Received {
  std::string window;
  uint32_t message;
  platform::WParam wParam;
  platform::LParam lParam;
  // All four fields count, so a right message with a wrong parameter does not match.
  bool operator==(const Received& o) const {
    return window == o.window && message == o.message && wParam == o.wParam && lParam == o.lParam;
  }
};

// A stack window: a real window whose procedure logs the messages it gets.
class FakeStackWindow : public iSTACK_WINDOW {
 public:
  // The window procedure captures this, so the object must not be copied or moved once built. The
  // log is used without a null check and has to outlive the window.
  FakeStackWindow(std::vector<Received>* log, const std::string& name) : Frame(nullptr), Log(log), Name(name) {
    Frame.WindowProc = [this](uint32_t message, platform::WParam wParam, platform::LParam lParam) {
      Log->push_back({Name, message, wParam, lParam});
      // Answers 0 to whatever arrives and passes nothing on, so a message has no effect here
      // beyond its log entry.
      return platform::LResult(0);
    };
  }
  TFrame Frame;
  std::vector<Received>* Log;
  std::string Name;
  // What the window reports and what it was told are kept apart: IsInverse answers Inverse, while
  // SetInverse writes InverseSet. A setter call therefore does not change the window's answer; a
  // test sets that itself.
  bool Inverse = false, Link = false, Palette = false, OppositePan = false, Shown = false, GuiApplied = false;
  bool ToolbarPinned = false, NavigatorPinned = false, InfoShown = false, Linked = false, InverseSet = false,
       PaletteSet = false;
  int32_t LinkAutomated = -1;
  int Chronological = -1;
  int Study = -1, Series = -1, Stack = -1;
  bool Statistics[4] = {};
  TEmbeddedObjectTexts Embedded;

  platform::WindowHandle Handle() override { return Frame.Handle(); }
  bool IsInverse() override { return Inverse; }
  bool IsLinkDown() override { return Link; }
  bool IsPaletteColorDown() override { return Palette; }
  std::string CurrentImageFile() override { return ImageFile; }
  std::string ImageFile;
  // The patient its first image names, read (as the real window's header) with the statistics
  // options when the window has an image file.
  bool FirstImagePatient(ORN_dicom::TPatientIdentity& patient) override {
    // The patient is copied out in either case; the return value tells whether it counts as read,
    // which is false until SetStatisticsOptions has run with HasImageFile set.
    patient = ImagePatient;
    return ImagePatientRead;
  }
  ORN_dicom::TPatientIdentity ImagePatient;
  bool HasImageFile = false, ImagePatientRead = false;
  void SetOppositePan(bool on) override { OppositePan = on; }
  // True for the first call and false from then on, so a caller can tell fresh settings from
  // repeated ones.
  bool ApplyGuiSettingsOnce(TResourceInitialization*) override {
    if (GuiApplied) return false;
    return GuiApplied = true;
  }
  void SetShown(bool shown) override { Shown = shown; }
  void SetToolbarPinned(bool on) override { ToolbarPinned = on; }
  void SetNavigatorPinned(bool on) override { NavigatorPinned = on; }
  void SetLinkAutomated(int32_t value) override { LinkAutomated = value; }
  void SetInfoShown(bool on) override { InfoShown = on; }
  void SetLinked(bool on) override { Linked = on; }
  void SetInverse(bool on) override { InverseSet = on; }
  void SetPaletteColor(bool on) override { PaletteSet = on; }
  // Besides storing the four options, this is the step that makes the image's patient readable, so
  // the order matters: FirstImagePatient asked earlier answers false.
  void SetStatisticsOptions(bool a, bool b, bool c, bool d) override {
    Statistics[0] = a, Statistics[1] = b, Statistics[2] = c, Statistics[3] = d;
    ImagePatientRead = HasImageFile;
  }
  void SetChronologicalClass(int value) override { Chronological = value; }
  // Succeeds even while the three keys still have their initial -1.
  bool GetIdentity(int& study, int& series, int& stack) override {
    study = Study, series = Series, stack = Stack;
    return true;
  }
  void SetEmbeddedObject(const TEmbeddedObjectTexts& texts) override { Embedded = texts; }
  // Stack navigation.
  int Images = 1, ShownImage = -1, Activations = 0;
  bool Cine = false, DicomPrint = false;
  int ImageCount() override { return Images; }
  bool IsCinePlaying() override { return Cine; }
  // Accepts any index without comparing it with Images; ShownImage shows what was asked for, and
  // -1 means no request yet.
  bool GoToImage(int index) override {
    ShownImage = index;
    return true;
  }
  void Activate() override { ++Activations; }
  void GetScreenClientCorners(int& l, int& t, int& r, int& b) override { l = t = 0, r = b = 9; }
  bool CanDicomPrint() override { return DicomPrint; }
  bool ShowsReconstruction() override { return Reconstruction; }
  bool Reconstruction = false;
};

// A matrix of cells holding fake windows (not owned).
class FakeClientArea : public iCLIENT_AREA {
 public:
  FakeClientArea() : Panel(new TPanel(nullptr)) {}
  std::unique_ptr<TPanel> Panel;
  // Starts as a 1 x 1 matrix with one empty cell. Null marks an empty cell, and the pointers are
  // borrowed, so the windows have to outlive their stay here.
  std::vector<FakeStackWindow*> Cells{nullptr};
  int Granularity = 1, ColumnCount = 1, RowCount = 1, Active = -1, Relayouts = 0;
  std::function<void(bool, int)> Maximize;

  TWinControl* Control() override { return Panel.get(); }
  void SetGranularity(int columns, int) override { Granularity = columns; }
  // Rounds the columns up to a multiple of the granularity: 3 columns with granularity 2 give (3 +
  // 2 - 1) / 2 * 2 = 4. Shrinking drops the windows past the new end, and added cells are empty.
  void SetMatrix(int columns, int rows) override {
    ColumnCount = (columns + Granularity - 1) / Granularity * Granularity;
    RowCount = rows;
    Cells.resize(static_cast<size_t>(ColumnCount * RowCount), nullptr);
  }
  int Columns() override { return ColumnCount; }
  int Rows() override { return RowCount; }
  void Relayout() override { ++Relayouts; }
  int CellCount() override { return static_cast<int>(Cells.size()); }
  // The cell accessors go through at(), so a bad index throws; -1 becomes a huge size_t and throws
  // as well.
  bool CellHasWindow(int cell) override { return Cells.at(static_cast<size_t>(cell)) != nullptr; }
  platform::WindowHandle CellWindowHandle(int cell) override {
    return Cells.at(static_cast<size_t>(cell)) ? Cells[static_cast<size_t>(cell)]->Handle() : 0;
  }
  iSTACK_WINDOW* CellWindow(int cell) override { return Cells.at(static_cast<size_t>(cell)); }
  // Forgets the pointer; the window itself is neither destroyed nor told.
  void ReleaseCellWindow(int cell) override { Cells.at(static_cast<size_t>(cell)) = nullptr; }
  bool AttachToCell(int cell, iSTACK_WINDOW& window) override {
    // The cast is unchecked, so every window given to this area has to be a FakeStackWindow. A
    // window already in the cell is replaced.
    Cells.at(static_cast<size_t>(cell)) = static_cast<FakeStackWindow*>(&window);
    return true;
  }
  void GetCellBounds(int, int& l, int& t, int& w, int& h) override { l = t = 0, w = h = 10; }
  void ReleaseAllWindows() override { std::fill(Cells.begin(), Cells.end(), nullptr); }
  int FindFirstEmptyCell() override {
    for (size_t i = 0; i < Cells.size(); ++i)
      if (!Cells[i]) return static_cast<int>(i);
    return -1;
  }
  int GetActiveCellIndex() override { return Active; }
  void SwapCellWindows(int a, int b) override { std::swap(Cells.at(static_cast<size_t>(a)), Cells.at(static_cast<size_t>(b))); }
  int CellAtScreenPoint(int, int, bool) override { return -1; }
  void SetMaximizeCallback(std::function<void(bool, int)> callback) override { Maximize = std::move(callback); }
  // Stack navigation: nothing is maximized in this matrix.
  int MaximizedIndex() override { return MaximizedCell; }
  int MaximizedCell = -1;
  void CompactWindows() override {
    // Moves the empty cells to the end and keeps the windows in their order: empty, a, empty, b
    // becomes a, b, empty, empty.
    std::stable_partition(Cells.begin(), Cells.end(), [](FakeStackWindow* w) { return w != nullptr; });
  }
  int FindFirstFilledCell() override {
    for (size_t i = 0; i < Cells.size(); ++i)
      if (Cells[i]) return static_cast<int>(i);
    return -1;
  }
  int FindCellByWindow(platform::WindowHandle window) override {
    // Empty cells are skipped, so a search for handle 0 does not find one of them.
    for (size_t i = 0; i < Cells.size(); ++i)
      if (Cells[i] && Cells[i]->Handle() == window) return static_cast<int>(i);
    return -1;
  }
  int FindNextFilledCell() override { return -1; }
  int FindPrevFilledCell() override { return -1; }
  int MaximizeNextCell() override { return -1; }
  int MaximizePrevCell() override { return -1; }
  int MoveMaximizedTo(int) override { return -1; }
  void ShiftWindowsForward(int step) override {
    // The first cells wrap round to the end: a, b, c, empty shifted by 1 becomes b, c, empty, a. A
    // step of zero, a negative one, or one not smaller than the cell count changes nothing.
    if (step > 0 && static_cast<size_t>(step) < Cells.size()) std::rotate(Cells.begin(), Cells.begin() + step, Cells.end());
  }
  void ShiftWindowsBack(int step) override {
    if (step <= 0 || static_cast<size_t>(step) >= Cells.size()) return;
    std::rotate(Cells.begin(), Cells.end() - step, Cells.end());
    // Unlike the forward shift, the windows that wrapped round to the front are dropped: a, b, c,
    // d shifted back by 1 becomes empty, a, b, c.
    std::fill(Cells.begin(), Cells.begin() + step, nullptr);
  }
};

}  // namespace vistrel_main::test
