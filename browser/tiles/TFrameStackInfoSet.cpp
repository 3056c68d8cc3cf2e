#include "browser/tiles/TFrameStackInfoSet.h"

#include <algorithm>
#include <stdexcept>

#include "platform/com/Library.h"

namespace ORN_browser {

namespace {

[[noreturn]] void ThrowDeque() { throw std::out_of_range("deque"); }

double Scale() {
  iTILE_HOST* host = TileHost();
  return host ? host->GuiResources().Scale : 1.0;
}

}  // namespace

TFrameStackInfoSet::TFrameStackInfoSet(TComponent* owner, int count) : TFrame(owner) {
  SetName("FrameStackInfoSet");
  // The tiles of the set read the hanging-protocol settings once.
  stackInitialisation_ = count > 0 && TileHost() && TileHost()->StackInitialization();
  tiles_.resize(static_cast<size_t>(std::max(count, 0)));
  SetSetHeight(GetFullHeight());
  // Only the first tile is made here (it gives the set its base width); the others are made
  // when first asked for. Every study box of a patient is made as the patient is shown, and
  // making all of a study's tiles with its box froze the GUI for a study of thousands of
  // stacks (each multi-frame image of a series, or each image in a plane of its own, is a
  // stack of its own), though its box was still closed.
  if (count > 0) MakeTile(0);
}

TFrameStackInfoSet::~TFrameStackInfoSet() {
  // Nothing a tile reports while it goes reaches the set.
  for (auto& tile : tiles_)
    if (tile) tile->ClearClosures();
  tiles_.clear();
}

TFrameStackInfo* TFrameStackInfoSet::MakeTile(size_t index) const {
  auto* self = const_cast<TFrameStackInfoSet*>(this);
  TFrameStackInfo* tile = self->CreateTile(stackInitialisation_);
  tile->SetVisible(false);
  tile->SetParent(self);
  tiles_[index].reset(tile);
  PlaceTile(tile, index);
  if (resourcesApplied_) tile->ApplyGuiResources(resources_, readResources_);
  if (pendingLossy_) tile->SetLossy(*pendingLossy_);
  if (pendingShown_) tile->SetShown(*pendingShown_);
  return tile;
}

void TFrameStackInfoSet::SetSetHeight(int height) { SetHeight(std::max(height, kMinHeight)); }

int TFrameStackInfoSet::GetTileHeight() const {
  return static_cast<int>(TFrameStackInfo::kDesignHeight * Scale());
}

int TFrameStackInfoSet::GetFullHeight() const {
  return static_cast<int>(static_cast<double>(tiles_.size()) * TFrameStackInfo::kDesignHeight * Scale());
}

TFrameStackInfo* TFrameStackInfoSet::CreateTile(bool stackInitialisation) {
  auto* tile = new TFrameStackInfo(nullptr, stackInitialisation);
  InstallForwarders(tile);
  baseWidth_ = std::max(baseWidth_, tile->GetBaseWidth());
  return tile;
}

void TFrameStackInfoSet::InstallForwarders(TFrameStackInfo* t) {
  t->OnEngineFilesRequest = [this](int a, int b, int c, bool lossy, std::ostream& i, std::ostream& p, std::ostream& f,
                                   std::string& args) {
    return OnEngineFilesRequest && OnEngineFilesRequest(a, b, c, lossy, i, p, f, args);
  };
  t->OnWindowCreated = [this](iTILE_STACK_WINDOW* w) { return OnWindowCreated && OnWindowCreated(w); };
  t->OnWindowCreatedInCell = [this](iTILE_STACK_WINDOW* w, int cell) {
    return OnWindowCreatedInCell && OnWindowCreatedInCell(w, cell);
  };
  t->OnTileSelected = [this](TFrameStackInfo* tile, bool notify) {
    if (OnTileSelected) OnTileSelected(tile, notify);
  };
  t->OnMprSeriesRequest = [this](const void* r, TFrameStackInfo* tile) {
    return OnMprSeriesRequest && OnMprSeriesRequest(r, tile);
  };
  t->OnSecondaryCaptureRequest = [this](const void* r, TFrameStackInfo* tile) {
    return OnSecondaryCaptureRequest && OnSecondaryCaptureRequest(r, tile);
  };
  t->OnKeyImageAdded = [this](const void* d, uint32_t n, iTILE_STACK_WINDOW* w, TFrameStackInfo* tile) {
    if (OnKeyImageAdded) OnKeyImageAdded(d, n, w, tile);
  };
  t->OnKeyImageRemoved = [this](const std::wstring& k) { return OnKeyImageRemoved && OnKeyImageRemoved(k); };
  t->OnImageFileRequest = [this](int a, int b, int c, int i, std::string& text, std::string& file) {
    return OnImageFileRequest && OnImageFileRequest(a, b, c, i, text, file);
  };
  t->OnSaveKeyImages = [this](int a, int b, int c) { return OnSaveKeyImages && OnSaveKeyImages(a, b, c); };
  using TileEvent = std::function<void(TFrameStackInfo*)> TFrameStackInfoSet::*;
  auto forward = [this](TileEvent closure) {
    return [this, closure](TFrameStackInfo* tile) {
      if (this->*closure) (this->*closure)(tile);
    };
  };
  t->OnWorkAreaLeftDown = forward(&TFrameStackInfoSet::OnWorkAreaLeftDown);
  t->OnWorkAreaLeftUp = forward(&TFrameStackInfoSet::OnWorkAreaLeftUp);
  t->OnWorkAreaRightDown = forward(&TFrameStackInfoSet::OnWorkAreaRightDown);
  t->OnWorkAreaRightUp = forward(&TFrameStackInfoSet::OnWorkAreaRightUp);
  t->OnWorkAreaMiddleDown = forward(&TFrameStackInfoSet::OnWorkAreaMiddleDown);
  t->OnWorkAreaMiddleUp = forward(&TFrameStackInfoSet::OnWorkAreaMiddleUp);
  t->OnPreviousStack = [this] {
    if (OnPreviousStack) OnPreviousStack();
  };
  t->OnNextStack = [this] {
    if (OnNextStack) OnNextStack();
  };
  t->OnPlaceStack = [this](int a, int b, int c) { return OnPlaceStack && OnPlaceStack(a, b, c); };
}

TFrameStackInfo* TFrameStackInfoSet::InsertStack(int position, const TStackDescription& description) {
  const int count = Count();
  if (position < 0 || position > count) {
    platform::DeleteBitmap(description.Icon);  // the set was handed it
    return nullptr;
  }
  TFrameStackInfo* tile = CreateTile(TileHost() && TileHost()->StackInitialization());
  tile->ApplyGuiResources(resources_);
  tile->Fill(description);
  tile->SetVisible(true);
  tile->SetParent(this);
  tiles_.emplace(tiles_.begin() + position, tile);
  SetSetHeight(GetFullHeight());
  LayOutTiles();
  return Tile(position);
}

void TFrameStackInfoSet::LayOutTiles() {
  for (size_t i = 0; i < tiles_.size(); ++i)
    if (tiles_[i]) PlaceTile(tiles_[i].get(), i);
}

void TFrameStackInfoSet::PlaceTile(TFrameStackInfo* tile, size_t index) const {
  // Screen order is sequence order: tile i lies i tile heights from the top, as wide as the set.
  const int height = GetTileHeight();
  tile->Anchors = akLeft | akTop | akRight;
  tile->SetBounds(0, static_cast<int>(index) * height, ClientWidth(), height);
}

void TFrameStackInfoSet::RemoveAt(size_t index) {
  if (tiles_[index]) tiles_[index]->ClearClosures();
  tiles_.erase(tiles_.begin() + static_cast<std::ptrdiff_t>(index));
  SetSetHeight(GetFullHeight());
  LayOutTiles();
}

void TFrameStackInfoSet::RemoveFirstStack() {
  if (!tiles_.empty()) RemoveAt(0);
}

void TFrameStackInfoSet::RemoveLastStack() {
  if (!tiles_.empty()) RemoveAt(tiles_.size() - 1);
}

void TFrameStackInfoSet::RemoveStack(int index) {
  if (index < 0 || index >= Count()) ThrowDeque();
  RemoveAt(static_cast<size_t>(index));
}

void TFrameStackInfoSet::ReverseOrder() {
  std::reverse(tiles_.begin(), tiles_.end());
  LayOutTiles();
}

void TFrameStackInfoSet::SetAllShown(bool shown) {
  pendingShown_ = shown;
  for (size_t i = 0; i < tiles_.size(); ++i)
    if (tiles_[i]) tiles_[i]->SetShown(shown);
}

void TFrameStackInfoSet::SetAllLossy(int mode) {
  pendingLossy_ = mode;
  for (size_t i = 0; i < tiles_.size(); ++i)
    if (tiles_[i]) tiles_[i]->SetLossy(mode);
}

void TFrameStackInfoSet::ApplyGuiResources(TResourceInitialization* record) {
  resources_ = record;
  readResources_ = ReadTileResources(record);
  resourcesApplied_ = true;
  for (auto& tile : tiles_)
    if (tile) tile->ApplyGuiResources(record, readResources_);
}

TFrameStackInfo* TFrameStackInfoSet::Tile(int index) const {
  if (index < 0 || index >= Count()) ThrowDeque();
  const auto at = static_cast<size_t>(index);
  return tiles_[at] ? tiles_[at].get() : MakeTile(at);
}

TFrameStackInfo* TFrameStackInfoSet::FindStackInfo(int study, int series, int stack) const {
  for (size_t i = 0; i < tiles_.size(); ++i) {
    const TFrameStackInfo* tile = tiles_[i].get();
    // A tile not made yet has the indexes of a new tile: -1, -1, -1.
    const bool matches = tile ? tile->StudyIndex() == study && tile->SeriesIndex() == series && tile->StackIndex() == stack
                              : study == -1 && series == -1 && stack == -1;
    if (matches) return Tile(static_cast<int>(i));
  }
  ThrowDeque();
}

// A tile not made yet is no key-image tile.
int TFrameStackInfoSet::GetKeyImageStackIndex() const {
  for (const auto& tile : tiles_)
    if (tile && tile->IsKeyImageTile()) return tile->KeyImageStackIndex;
  return -1;
}

TFrameStackInfo* TFrameStackInfoSet::GetKeyImageStack() const {
  for (const auto& tile : tiles_)
    if (tile && tile->IsKeyImageTile()) return tile.get();
  ThrowDeque();
}

// A tile not made yet wants lossy images when the last mode set on every tile asked for them.
bool TFrameStackInfoSet::AreAllStacksLossy() const {
  return !tiles_.empty() && std::all_of(tiles_.begin(), tiles_.end(), [this](const auto& t) {
           return t ? t->IsLossyWanted() : PendingLossyWanted();
         });
}

bool TFrameStackInfoSet::HasLossyStack() const {
  return std::any_of(tiles_.begin(), tiles_.end(),
                     [this](const auto& t) { return t ? t->IsLossyWanted() : PendingLossyWanted(); });
}

}  // namespace ORN_browser
