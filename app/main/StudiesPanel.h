// The study browser's studies panel (TFrameStudyBoxFrameSet) and its study boxes
// (TFrameStudyBox) as the main window sees them (iSTUDIES_PANEL, iSTUDY_BOX). A box's tiles
// hand their new stack windows to the main window, which places them in its client area.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>

#include "app/main/MprSliceRequest.h"
#include "app/main/TileHost.h"
#include "app/mainwindow/iSTUDIES_PANEL.h"
#include "browser/studies/TFrameStudyBoxFrameSet.h"
#include "browser/studies/TileSetAdapter.h"

namespace vistrel_program {

// A stack tile as the main window sees it (iSTACK_INFO): the study browser's tile interface,
// and the real tile (TFrameStackInfo) for the click and the placement in a cell.
class TStackInfoOf : public vistrel_main::iSTACK_INFO {
 public:
  // The tile is borrowed: the view keeps the bare pointer and does not delete it, so a view must
  // not be used once its tile is gone.
  explicit TStackInfoOf(ORN_browser::iSTACK_TILE* tile) : FTile(tile) {}
  // Runs the real tile's own screen-click handler with the tile as sender, so a click from the
  // main window takes the same path as one on the tile. A tile of another kind ignores it.
  void Click() override {
    if (ORN_browser::TFrameStackInfo* real = Real()) real->lblMouseScreenClick(real);
  }
  bool IsSelected() override { return FTile->IsSelected(); }
  bool IsShown() override { return FTile->IsShown(); }
  void SetShown(bool shown) override { FTile->SetShown(shown); }
  void NotifyActivation(bool activate) override { FTile->NotifyActivation(activate); }
  // The last argument is the reinitialise choice that LoadStackIntoCell takes from its caller;
  // here it is fixed to false. A tile of another kind reports false, as a failed placement does.
  bool PlaceInCell(int cell, bool select) override {
    ORN_browser::TFrameStackInfo* real = Real();
    return real && real->PlaceInCell(cell, select, false);
  }
  platform::WindowHandle StackWindowHandle() override { return FTile->GetStackWindowHandle(); }
  bool IsLossyWanted() override { return FTile->IsLossyWanted(); }
  void GetIndexes(int& study, int& series, int& stack) override {
    study = FTile->GetStudyIndex(), series = FTile->GetSeriesIndex(), stack = FTile->GetStackIndex();
  }
  // The real tile; null for another kind.
  ORN_browser::TFrameStackInfo* Real() const {
    // The cast gives null both for a null tile and for a different implementation of the
    // interface, so callers must test the result.
    auto* tile = dynamic_cast<ORN_browser::TStackInfoTile*>(FTile);
    return tile ? tile->Real() : nullptr;
  }

 private:
  ORN_browser::iSTACK_TILE* FTile;
};

// The views of the tiles of one studies panel, one per tile, made on first use.
class TStackInfoViews {
 public:
  // Null in gives null out, so the result of a failed lookup can be passed straight through.
  // Asking twice for one tile returns the same view, so view pointers can be compared.
  vistrel_main::iSTACK_INFO* Of(ORN_browser::iSTACK_TILE* tile) {
    if (!tile) return nullptr;
    // Indexing inserts an empty entry for a tile not seen before, and the next line fills it
    // through the reference.
    auto& view = FViews[tile];
    if (!view) view = std::make_unique<TStackInfoOf>(tile);
    return view.get();
  }

 private:
  // Entries stay until the whole store is destroyed. A view holds nothing but its tile's address,
  // so a later tile at a reused address is still served correctly by the old entry.
  std::map<ORN_browser::iSTACK_TILE*, std::unique_ptr<TStackInfoOf>> FViews;
};

// One study box behind the main window's interface. It owns neither the box nor the host nor the
// tile views; the last two are the panel's, shared by all its boxes, and must outlive this object.
class TStudyBoxOf : public vistrel_main::iSTUDY_BOX {
 public:
  TStudyBoxOf(ORN_browser::TFrameStudyBox* box, TVistrelTileHost& host, TStackInfoViews& tiles)
      : FBox(box), FHost(host), FTiles(tiles) {}
  ORN_browser::TFrameStudyBox* Real() const { return FBox; }

  void SetAttachments(const std::string& text, std::function<void(const std::string&)> open) override {
    FBox->SetAttachments(System::AnsiString(text));
    // An empty callback is stored as an empty handler. Wrapped in the lambda it would look set,
    // and calling it would throw std::bad_function_call.
    if (open)
      FBox->OnOpenAttachments = [open](const System::AnsiString& t) { open(std::string(t)); };
    else
      FBox->OnOpenAttachments = nullptr;
  }
  void SetStatusHint(const std::wstring& hint) override { FBox->SetStatusHint(hint); }
  void SetStatusImage(bool show, TBitmap* bitmap) override { FBox->SetStatusImage(show, bitmap); }
  void ApplyGuiSettings(vistrel_main::TResourceInitialization* resources) override {
    FBox->ApplyGuiSettings(resources);
  }
  void SetLossyState(int state) override { FBox->SetLossyState(state); }
  // Each closure keeps its own copy of the callback it needs, so the struct may be a temporary.
  // The two window closures also capture this view, which must therefore live as long as the box
  // can call them.
  void SetCallbacks(const vistrel_main::TStudyBoxCallbacks& c) override {
    FBox->OnGetStackInfo = [get = c.TileDescription](int study, int stack, ORN_browser::STACK_INFO_INIT_STRUCT& info) {
      // The description is collected in a local first, so when there is no callback or it
      // declines, the box's own struct is left untouched.
      vistrel_main::TStackTileDescription d;
      if (!get || !get(study, stack, d)) return false;
      info.StudyIndex = d.StudyIndex;
      info.SeriesIndex = d.SeriesIndex;
      info.StackIndex = d.StackIndex;
      info.Icon = d.Icon;
      info.SeriesNumber = d.SeriesNumber;
      info.ImageCount = d.ImageCount;
      info.Protocol = d.MainLabel;
      info.Date = d.SeriesDate;
      info.Time = d.SeriesTime;
      info.Modality = d.Modality;
      info.BodyPart = d.BodyPart;
      info.Description = d.Description;
      return true;
    };
    FBox->OnEngineFilesRequest = c.EngineFileLists;
    // The box reports its window by the tile interface; the host turns that into the concrete
    // window, whose View() is the same frame as the main window knows it. A window of another
    // kind, or no callback, counts as not placed.
    FBox->OnWindowCreated = [this, place = c.PlaceNewWindow](ORN_browser::iTILE_STACK_WINDOW* w) {
      TTileStackWindow* window = FHost.WindowOf(w);
      return window && place && place(window->View());
    };
    FBox->OnWindowCreatedInCell = [this, place = c.PlaceWindowInCell](ORN_browser::iTILE_STACK_WINDOW* w, int cell) {
      TTileStackWindow* window = FHost.WindowOf(w);
      return window && place && place(window->View(), cell);
    };
  }

  int StudyKey() override { return FBox->StudyKey(); }
  bool IsEnabled() override { return FBox->IsEnabled(); }
  bool IsExpanded() override { return FBox->IsExpanded(); }
  bool Expand() override { return FBox->Expand(); }
  bool Collapse() override { return FBox->Collapse(); }
  // The button is released before its click handler runs, the order a user's click gives, so a
  // handler that reads the button sees the new state.
  void Reopen() override {
    FBox->tbDisable->SetDown(false);
    FBox->tbDisableClick(FBox->tbDisable);
  }
  bool IsSortingForwardDown() override { return FBox->tbSortingForward->Down(); }
  // As in Reopen, the state is set first and the handler called second, here with the button down.
  void PressSortingForward() override {
    FBox->tbSortingForward->SetDown(true);
    FBox->tbSortingForwardClick(FBox->tbSortingForward);
  }
  int TileCount() override { return FBox->TileCount(); }
  // A box without a tile set throws std::out_of_range rather than returning null, so null from
  // here means the tile set itself gave no tile.
  vistrel_main::iSTACK_INFO* Tile(int position) override {
    if (!FBox->TileSet()) throw std::out_of_range("deque");
    return FTiles.Of(FBox->TileSet()->Tile(position));
  }
  int ImageTotal() override { return FBox->GetNavigatorTotal(); }
  void StartNavigatorForward() override { FBox->StartNavigatorForward(); }
  // Throws like Tile when there is no tile set; a search that yields null comes back as null.
  vistrel_main::iSTACK_INFO* FindStackInfo(int study, int series, int stack) override {
    if (!FBox->TileSet()) throw std::out_of_range("deque");
    return FTiles.Of(FBox->TileSet()->FindStackInfo(study, series, stack));
  }
  // Without a tile set the answer is false, where Tile and FindStackInfo would throw.
  bool AreAllStacksLossy() override { return FBox->TileSet() && FBox->TileSet()->AreAllStacksLossy(); }
  void SaveTransientKeyImages() override { FBox->SaveTransientKeyImages(); }

 private:
  ORN_browser::TFrameStudyBox* FBox;
  TVistrelTileHost& FHost;
  TStackInfoViews& FTiles;
};

// Owns the real panel and translates in both directions: boxes and tiles leave as views through
// View and FTiles, and views come back to real boxes through RealBox.
class TStudiesPanelOf : public vistrel_main::iSTUDIES_PANEL {
 public:
  // The browser host is the program's and outlives every panel.
  TStudiesPanelOf(const ORN_browser::TStudyBrowserHost& browserHost, TVistrelTileHost& tileHost)
      : FPanel(std::make_unique<ORN_browser::TFrameStudyBoxFrameSet>(nullptr, &browserHost)), FHost(tileHost) {}
  // Members are destroyed in reverse order, so the views would otherwise go before the panel,
  // while its boxes still hold closures that capture them.
  ~TStudiesPanelOf() override {
    FPanel.reset();  // the boxes go with the panel before their views
  }

  TControl* Control() override { return FPanel.get(); }
  // --- Hanging protocols ---
  bool ExpandStudyBox(int32_t study) override { return FPanel->ExpandStudy(study); }
  // Goes to the real tile directly, without a view, and asks for it to be selected in the cell.
  // False when the lookup finds no tile or one of another kind.
  bool LoadStackIntoCell(int32_t study, int32_t series, int32_t stack, int32_t cell, bool reinitialise) override {
    auto* tile = dynamic_cast<ORN_browser::TStackInfoTile*>(FPanel->FindStackInfo(study, series, stack));
    return tile && tile->Real()->PlaceInCell(cell, true, reinitialise);
  }
  // Returns a study key, not a position. With three boxes, a search result of 2 gives box 2's key,
  // and -1, none expanded, falls back to box 0's key. An empty panel gives -1.
  int32_t FirstExpandedStudy() override {
    if (FPanel->BoxCount() == 0) return -1;
    const int box = FPanel->FindFirstExpandedStudy();
    return FPanel->Box(box >= 0 ? box : 0)->StudyKey();
  }
  // Turns the box position found for the window into that box's study key; -1 when no box matches.
  int32_t StudyOfWindow(intptr_t window) override {
    const int box = FPanel->FindStudyByWindow(platform::WindowHandle(window));
    return box >= 0 ? FPanel->Box(box)->StudyKey() : -1;
  }
  // The result tells whether the study has a box, not whether a protocol was remembered. Without a
  // box, the caller's value is left as it was.
  bool GetRememberedProtocol(int32_t study, int32_t& protocol) override {
    ORN_browser::TFrameStudyBox* box = RealBox(FindStudyBox(study));
    if (box) protocol = box->RememberedProtocol;
    return box != nullptr;
  }
  // A study without a box is silently skipped.
  void SetRememberedProtocol(int32_t study, int32_t protocol) override {
    if (ORN_browser::TFrameStudyBox* box = RealBox(FindStudyBox(study))) box->RememberedProtocol = protocol;
  }

  // Replaces the whole set: a callback left empty clears the one set before. Those needing
  // translation are wrapped only when present, so the panel does not see a handler with nothing
  // behind it.
  void SetCallbacks(const vistrel_main::TStudiesPanelCallbacks& c) override {
    FPanel->OnStudyEnabledChanged = c.StudyBoxEnabledChanged;
    if (c.StackSelected)
      FPanel->OnStackSelected = [this, selected = c.StackSelected](ORN_browser::TFrameStudyBox* box,
                                                                    ORN_browser::iSTACK_TILE* tile) {
        selected(View(box), FTiles.Of(tile));
      };
    else
      FPanel->OnStackSelected = nullptr;
    FPanel->OnPreviousStack = c.PreviousStack;
    FPanel->OnNextStack = c.NextStack;
    FPanel->OnImageFileRequest = c.ImageFileNames;
    if (c.KeyImageAdded)
      FPanel->OnKeyImageAdded = [add = c.KeyImageAdded](const void* data, uint32_t size,
                                                        ORN_browser::iTILE_STACK_WINDOW*, ORN_browser::iSTACK_TILE* tile,
                                                        bool& created, int& stackIndex) {
        // The main window identifies the series by numbers, so the tile is reduced to its three
        // indexes. Without a tile the key image is refused; otherwise the callback fills created
        // and stackIndex itself.
        return tile && add(data, size, tile->GetStudyIndex(), tile->GetSeriesIndex(), tile->GetStackIndex(), created,
                           stackIndex);
      };
    else
      FPanel->OnKeyImageAdded = nullptr;
    FPanel->OnKeyImageRemoved = c.KeyImageRemoved;
    // A slice of a secondary MPR series: run with the tile's numbers (the study box then shows
    // the new series' tile).
    FPanel->OnMprSeriesRequest = [](const void* request, ORN_browser::iSTACK_TILE* tile, int& stackIndex) {
      if (!request || !tile) return false;
      // The cast from void is unchecked: the pointer must be the address of a TMprSliceRequest
      // that lives until this call returns. An empty request yields false.
      const auto& run = *static_cast<const TMprSliceRequest*>(request);
      return run && run(tile->GetStudyIndex(), tile->GetSeriesIndex(), tile->GetStackIndex(), stackIndex);
    };
    FPanel->OnSaveKeyImages = c.SaveKeyImages;
    if (c.PlaceStack)
      FPanel->OnPlaceStack = [place = c.PlaceStack](int study, int series, int stack) {
        // The panel expects a number here, so placed becomes 1 and not placed 0.
        return place(study, series, stack) ? 1 : 0;
      };
    else
      FPanel->OnPlaceStack = nullptr;
  }
  vistrel_main::iSTUDY_BOX* AddStudyFirst(const std::wstring& title, int32_t study, int32_t stackCount) override {
    return View(FPanel->AddStudyFirst(title, study, stackCount));
  }
  vistrel_main::iSTUDY_BOX* AddStudyLast(const std::wstring& title, int32_t study, int32_t stackCount) override {
    return View(FPanel->AddStudyLast(title, study, stackCount));
  }
  void PrepareStudy(const std::wstring& title, int32_t study, int32_t stackCount,
                    vistrel_main::TResourceInitialization* resources) override {
    FPanel->PrepareStudy(title, study, stackCount, resources);
  }
  int GetStackCount() override { return FPanel->GetStackCount(); }
  int GetPreferredWidth() override { return FPanel->GetPreferredWidth(); }
  void ReverseStudyOrder() override { FPanel->ReverseStudyOrder(); }
  void StopStudyNavigators() override { FPanel->StopStudyNavigators(); }

  int BoxCount() override { return FPanel->BoxCount(); }
  vistrel_main::iSTUDY_BOX* Box(int position) override { return View(FPanel->Box(position)); }
  int GetLastStackIndex() override { return FPanel->GetLastStackIndex(); }
  int CheckEnabledStudy() override { return FPanel->CheckEnabledStudy(); }
  int FindStudyByStackIndex(int index) override { return FPanel->FindStudyByStackIndex(index); }
  int GetFirstExpandedStackIndex() override { return FPanel->GetFirstExpandedStackIndex(); }
  vistrel_main::iSTACK_INFO* GetStackInfo(int index, bool expand) override {
    return FTiles.Of(FPanel->GetStackInfo(index, expand));
  }
  int GetStackIndexByWindow(platform::WindowHandle window) override { return FPanel->GetStackIndexByWindow(window, 0); }
  void ExpandStudiesWithOpenStacks() override { FPanel->ExpandStudiesWithOpenStacks(); }
  bool HandleMouseWheel(int delta, int x, int y, bool& handled) override {
    return FPanel->HandleMouseWheel(delta, x, y, handled);
  }
  bool AreAllStacksLossy() override { return FPanel->AreAllStacksLossy(); }
  bool HasLossyStack() override { return FPanel->HasLossyStack(); }
  int GetTransientKeyImageCount() override { return FPanel->GetTransientKeyImageCount(); }

  ORN_browser::TFrameStudyBoxFrameSet* Real() const { return FPanel.get(); }

  // --- Study status ---
  int SelectedStudyKey() override { return FPanel->SelectedStudyKey(); }

 private:
  // The study box behind one of this panel's views; null for none.
  static ORN_browser::TFrameStudyBox* RealBox(vistrel_main::iSTUDY_BOX* view) {
    // The unchecked cast holds because View makes nothing but TStudyBoxOf; a view from another
    // implementation must not be passed in.
    return view ? static_cast<TStudyBoxOf*>(view)->Real() : nullptr;
  }
  // One view per box, made on first use and returned again afterwards. The address must stay
  // stable, since the closures from the box's SetCallbacks capture it.
  vistrel_main::iSTUDY_BOX* View(ORN_browser::TFrameStudyBox* box) {
    if (!box) return nullptr;
    auto& view = FViews[box];
    if (!view) view = std::make_unique<TStudyBoxOf>(box, FHost, FTiles);
    return view.get();
  }

  std::unique_ptr<ORN_browser::TFrameStudyBoxFrameSet> FPanel;
  TVistrelTileHost& FHost;
  // Declared before FViews because the box views hold a reference to it; reverse destruction then
  // removes them first.
  TStackInfoViews FTiles;
  std::map<ORN_browser::TFrameStudyBox*, std::unique_ptr<TStudyBoxOf>> FViews;
};

}  // namespace vistrel_program
