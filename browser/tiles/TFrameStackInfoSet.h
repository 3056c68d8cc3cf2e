// The tile set of one study: its stack tiles stacked top to bottom, each one tile high. The
// set owns its tiles, keeps its height equal to their full height, can reverse their order,
// answers the study's queries (which tile has these indexes, is any or every stack lossy,
// which is the key-image tile) and passes every tile notification on to its own closure of
// the same name, which the study box installs.
// A tile's controls are made when the tile is first asked for (a study of many stacks lists
// its box at once; its tiles come when the box opens): until then the set answers for it as
// for a new tile, and what was done to every tile (resources, lossy mode, hidden) is done to
// it as it is made.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "browser/tiles/TFrameStackInfo.h"
#include "platform/vcl/Forms.h"

namespace app {
class TResourceInitialization;
}

namespace ORN_browser {

using app::TResourceInitialization;

class TFrameStackInfoSet : public TFrame {
 public:
  static constexpr int kMinHeight = 142;

  TFrameStackInfoSet(TComponent* owner, int count);
  ~TFrameStackInfoSet() override;

  int GetTileHeight() const;
  int GetFullHeight() const;
  void ReverseOrder();
  // A filled, visible tile at `position` (0 to count); null for a position outside.
  TFrameStackInfo* InsertStack(int position, const TStackDescription& description);
  // Nothing on an empty set.
  void RemoveFirstStack();
  void RemoveLastStack();
  // Removes and destroys the tile at the index (the key-image tile wherever it stands); an
  // index outside the tiles raises std::out_of_range("deque").
  void RemoveStack(int index);
  void SetAllShown(bool shown);
  // Every tile's lossy mode (TFrameStackInfo::SetLossy), those still to be made too.
  void SetAllLossy(int mode);
  void ApplyGuiResources(TResourceInitialization* record);

  // The first tile with these indexes; throws std::out_of_range("deque") when none has them.
  TFrameStackInfo* FindStackInfo(int study, int series, int stack) const;
  int GetKeyImageStackIndex() const;
  // The first key-image tile; throws std::out_of_range("deque") when there is none.
  TFrameStackInfo* GetKeyImageStack() const;
  bool AreAllStacksLossy() const;
  bool HasLossyStack() const;

  int Count() const { return static_cast<int>(tiles_.size()); }
  // Throws std::out_of_range("deque") for an index outside the tiles; makes the tile when it
  // was not made yet.
  TFrameStackInfo* Tile(int index) const;
  // Whether the tile at the index has been made so far.
  bool IsMade(int index) const {
    return index >= 0 && index < Count() && tiles_[static_cast<size_t>(index)] != nullptr;
  }
  int BaseWidth() const { return baseWidth_; }
  TResourceInitialization* Resources() const { return resources_; }

  // Sets the height, raised to the minimum.
  void SetSetHeight(int height);

  // ---- the set's closures, installed by the study box; an empty one answers false, 0 or nothing ----
  decltype(TFrameStackInfo::OnEngineFilesRequest) OnEngineFilesRequest;
  decltype(TFrameStackInfo::OnWindowCreated) OnWindowCreated;
  decltype(TFrameStackInfo::OnWindowCreatedInCell) OnWindowCreatedInCell;
  decltype(TFrameStackInfo::OnTileSelected) OnTileSelected;
  decltype(TFrameStackInfo::OnMprSeriesRequest) OnMprSeriesRequest;
  decltype(TFrameStackInfo::OnSecondaryCaptureRequest) OnSecondaryCaptureRequest;
  decltype(TFrameStackInfo::OnKeyImageAdded) OnKeyImageAdded;
  decltype(TFrameStackInfo::OnKeyImageRemoved) OnKeyImageRemoved;
  decltype(TFrameStackInfo::OnImageFileRequest) OnImageFileRequest;
  decltype(TFrameStackInfo::OnSaveKeyImages) OnSaveKeyImages;
  decltype(TFrameStackInfo::OnWorkAreaLeftDown) OnWorkAreaLeftDown, OnWorkAreaLeftUp, OnWorkAreaRightDown,
      OnWorkAreaRightUp, OnWorkAreaMiddleDown, OnWorkAreaMiddleUp;
  decltype(TFrameStackInfo::OnPreviousStack) OnPreviousStack, OnNextStack;
  decltype(TFrameStackInfo::OnPlaceStack) OnPlaceStack;

 private:
  TFrameStackInfo* CreateTile(bool stackInitialisation);
  // The tile at the index made now, hidden in the set, with what every tile was given.
  TFrameStackInfo* MakeTile(size_t index) const;
  void InstallForwarders(TFrameStackInfo* tile);
  void LayOutTiles();
  void PlaceTile(TFrameStackInfo* tile, size_t index) const;
  void RemoveAt(size_t index);
  bool PendingLossyWanted() const { return pendingLossy_.value_or(0) > 0; }

  // A null entry is a tile not made yet.
  mutable std::deque<std::unique_ptr<TFrameStackInfo>> tiles_;
  mutable int baseWidth_ = 0;
  TResourceInitialization* resources_ = nullptr;
  // What the tiles made later are given: the stack initialisation read with the set, the
  // resources applied to every tile, the last lossy mode and shown state set on every tile.
  bool stackInitialisation_ = false;
  bool resourcesApplied_ = false;
  TTileResources readResources_;
  std::optional<int> pendingLossy_;
  std::optional<bool> pendingShown_;
};

}  // namespace ORN_browser
