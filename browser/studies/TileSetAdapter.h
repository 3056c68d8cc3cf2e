// The tile set of browser/tiles seen through iSTACK_TILE_SET: the study box works on these
// interfaces, and the program gives it the real tile set through this adapter
// (MakeStackInfoSets as the host's tile-set factory).
#pragma once

#include <map>
#include <memory>

#include "browser/studies/StudyTiles.h"
#include "browser/tiles/TFrameStackInfoSet.h"

namespace ORN_browser {

// One real tile, with the box's closures passed on to it.
class TStackInfoTile : public iSTACK_TILE {
 public:
  explicit TStackInfoTile(TFrameStackInfo* tile);
  // Not owned by the caller; the pointer is good while the tile stays in its set.
  TFrameStackInfo* Real() const { return tile_; }

  TControl* Control() override { return tile_; }
  void Fill(const STACK_INFO_INIT_STRUCT& info) override;
  void SetShown(bool shown) override { tile_->SetShown(shown); }
  bool IsShown() const override { return tile_->IsShown(); }
  bool IsSelected() const override { return tile_->IsSelected(); }
  void NotifyActivation(bool activate) override { tile_->NotifyActivation(activate); }
  bool GoToImage(int index) override { return tile_->GoToImage(index); }
  int GetCurrentImage() override { return tile_->GetCurrentImage(); }
  void SetLossy(int mode) override { tile_->SetLossy(mode); }
  bool IsLossyWanted() const override { return tile_->IsLossyWanted(); }
  bool IsKeyImageTile() const override { return tile_->IsKeyImageTile(); }
  int GetTransientKeyImageCount() const override { return tile_->TransientKeyImageCount(); }
  void SaveTransientKeyImages() override { tile_->SaveTransientKeyImages(); }
  int GetStudyIndex() const override { return tile_->StudyIndex(); }
  int GetSeriesIndex() const override { return tile_->SeriesIndex(); }
  void SetSeriesIndex(int index) override;
  int GetStackIndex() const override { return tile_->StackIndex(); }
  int GetImageCount() const override { return tile_->ImageCount(); }
  int GetKeyImageStackIndex() const override { return tile_->KeyImageStackIndex; }
  void SetKeyImageStackIndex(int index) override { tile_->KeyImageStackIndex = index; }
  int GetInfoPanelLeft() const override { return tile_->infPanel->Left(); }
  int GetRightMargin() const override { return tile_->RightMargin(); }
  int GetWidestLabelWidth() const override { return tile_->WidestLabelWidth(); }
  platform::WindowHandle GetStackWindowHandle() override {
    // A tile without a stack window answers 0, so 0 must not be taken for a window to search for.
    return tile_->StackWindow() ? tile_->StackWindow()->Handle() : 0;
  }
  bool ForwardMouseWheel(int x, int y, int16_t delta, int16_t keyState) override {
    return tile_->ForwardMouseWheel(x, y, delta, keyState);
  }
  bool IsEngineRunning() const override { return tile_->IsEngineRunning(); }
  std::string LastActivity() const override { return tile_->LastActivity(); }
  void CloseStack() override { tile_->CloseStack(); }

 private:
  // Belongs to the real set; the wrapper never deletes it.
  TFrameStackInfo* tile_;
};

// Owns the real set and the wrappers of its tiles. Tiles must be removed through this class:
// taking one out through Real() would leave its wrapper in the map with a pointer to a tile that
// is gone.
class TStackInfoSetAdapter : public iSTACK_TILE_SET {
 public:
  explicit TStackInfoSetAdapter(int count);
  ~TStackInfoSetAdapter() override;
  TFrameStackInfoSet* Real() const { return set_.get(); }

  // The real frame itself, still owned by set_: a caller may place it in a parent but must not
  // delete it.
  TControl* Control() override { return set_.get(); }
  int Count() const override { return set_->Count(); }
  // The first request for a tile also connects its closures, as the wrapper's constructor does
  // that.
  iSTACK_TILE* Tile(int index) override { return Wrap(set_->Tile(index)); }
  // Asks the set directly instead of going through Tile, so no wrapper comes into being by asking.
  bool IsTileMade(int index) const override { return set_->IsMade(index); }
  int GetTileHeight() const override { return set_->GetTileHeight(); }
  int GetFullHeight() const override { return set_->GetFullHeight(); }
  int GetBaseWidth() const override { return set_->BaseWidth(); }
  // The wrappers need no change here: they are keyed by the tile's address, not by its position.
  void ReverseOrder() override { set_->ReverseOrder(); }
  iSTACK_TILE* InsertStack(int position, const STACK_INFO_INIT_STRUCT& info) override;
  void RemoveFirstStack() override;
  void RemoveLastStack() override;
  void RemoveStack(int index) override;
  void SetAllShown(bool shown) override { set_->SetAllShown(shown); }
  void SetAllLossy(int mode) override { set_->SetAllLossy(mode); }
  void ApplyGuiResources(app::iRESOURCE_INITIALIZATION* resources) override;
  iSTACK_TILE* FindStackInfo(int study, int series, int stack) override {
    // A null from the set stays null, as Wrap makes no wrapper for it.
    return Wrap(set_->FindStackInfo(study, series, stack));
  }
  iSTACK_TILE* GetKeyImageStack() override { return Wrap(set_->GetKeyImageStack()); }
  int GetKeyImageStackIndex() override { return set_->GetKeyImageStackIndex(); }
  bool AreAllStacksLossy() override { return set_->AreAllStacksLossy(); }
  bool HasLossyStack() override { return set_->HasLossyStack(); }

 private:
  // Gives the one wrapper of a tile, making it if needed; the adapter keeps ownership.
  TStackInfoTile* Wrap(TFrameStackInfo* tile);
  void Forget(TFrameStackInfo* tile);

  std::unique_ptr<TFrameStackInfoSet> set_;
  // Keyed by the real tile's address. The wrappers sit behind unique_ptr because the tiles'
  // closures and the box hold their addresses, which must not move when entries come and go. A
  // pointer the box got from Tile or InsertStack dangles once Forget has erased the entry.
  std::map<TFrameStackInfo*, std::unique_ptr<TStackInfoTile>> tiles_;
};

// The factory of real tile sets for TStudyBrowserHost::MakeTileSet.
TTileSetFactory MakeStackInfoSets();

}  // namespace ORN_browser
