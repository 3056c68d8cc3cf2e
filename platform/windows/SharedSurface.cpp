/*
 * Lays out two frames of pixels in a named file mapping so that one process can draw while another
 * copies. Create writes the header and Open checks it before trusting its sizes. For each frame
 * the drawer calls BeginDraw, writes through Pixels, then calls EndDraw. The reader takes
 * PublishedPixels, copies, and then asks StillWhole whether the copy counts. The two sides
 * coordinate only through the counters begun and published, whose lowest bit picks the slot.
 */
#include "platform/windows/SharedSurface.h"

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "platform/core/LastError.h"
#include "platform/process/NamedFileMapping.h"

namespace platform {

// Two frames follow the header: the drawer draws frame n into slot n % 2 while the copy takes
// the last published one from the other slot, so neither waits for the other.
struct SharedSurface::Header {
  uint32_t magic;
  int32_t width;
  int32_t height;
  std::atomic<uint32_t> begun;      // frames begun (the one being drawn is number `begun`)
  std::atomic<uint32_t> published;  // the last whole frame, 0 before the first
};
// Both processes touch these counters in mapped memory, where an atomic built on a process-local
// lock would not exclude the other side.
static_assert(std::atomic<uint32_t>::is_always_lock_free);

namespace {
constexpr uint32_t kMagic = 0x56535246;  // "VSRF"
constexpr size_t kHeaderSize = 64;

std::string SurfaceName(WindowHandle window, uint64_t generation) {
  return "surface-" + std::to_string(window) + "-" + std::to_string(generation);
}
}  // namespace

SharedSurface::SharedSurface(std::unique_ptr<NamedFileMapping> mapping, std::unique_ptr<MappedView> view,
                             uint64_t generation)
    : mapping_(std::move(mapping)), view_(std::move(view)), generation_(generation) {}

// Defined here because the header only forward-declares the mapping and view types, which
// unique_ptr must see complete to delete.
SharedSurface::~SharedSurface() = default;

SharedSurface::Header* SharedSurface::header() const { return reinterpret_cast<Header*>(view_->Data()); }

std::unique_ptr<SharedSurface> SharedSurface::Create(WindowHandle window, int width, int height) {
  if (width < 1 || height < 1 || width > 16384 || height > 16384) {
    SetLastError(err::InvalidParameter);
    return nullptr;
  }
  static std::atomic<uint32_t> counter{0};
  const uint64_t generation = (static_cast<uint64_t>(::getpid()) << 32) | ++counter;
  // Computed in 64 bits: 16384 x 16384 needs 2147483712 bytes, more than a 32-bit int holds.
  const uint64_t size = kHeaderSize + 2 * uint64_t(width) * uint64_t(height) * 4;
  auto mapping = NamedFileMapping::Create(SurfaceName(window, generation), size);
  if (!mapping) return nullptr;
  auto view = mapping->Map();
  if (!view) return nullptr;
  // Both counters start equal, meaning no frame is open; the first BeginDraw makes frame 1, which
  // goes into slot 1.
  auto* h = new (view->Data()) Header{kMagic, width, height, {0}, {0}};
  (void)h;
  return std::unique_ptr<SharedSurface>(new SharedSurface(std::move(mapping), std::move(view), generation));
}

std::unique_ptr<SharedSurface> SharedSurface::Open(WindowHandle window, uint64_t generation) {
  auto mapping = NamedFileMapping::Open(SurfaceName(window, generation));
  if (!mapping) return nullptr;
  if (mapping->Size() < kHeaderSize) {
    SetLastError(err::InvalidParameter);
    return nullptr;
  }
  auto view = mapping->Map();
  if (!view) return nullptr;
  const auto* h = reinterpret_cast<const Header*>(view->Data());
  // A mapping may be larger than the frames need but not smaller, or the pixel pointers would run
  // past its end.
  if (h->magic != kMagic || h->width < 1 || h->height < 1 ||
      kHeaderSize + 2 * uint64_t(h->width) * uint64_t(h->height) * 4 > mapping->Size()) {
    SetLastError(err::InvalidParameter);
    return nullptr;
  }
  return std::unique_ptr<SharedSurface>(new SharedSurface(std::move(mapping), std::move(view), generation));
}

int SharedSurface::Width() const { return header()->width; }
int SharedSurface::Height() const { return header()->height; }
uint32_t* SharedSurface::Pixels() {
  // The slot of the frame being drawn (after BeginDraw), else of the next one.
  const uint32_t frame = header()->begun.load(std::memory_order_acquire);
  // With begun 5 and published 4, frame 5 is open in slot 1; once both are 5, the next frame's
  // slot 0 is returned.
  const size_t slot = frame == header()->published.load(std::memory_order_acquire) ? (frame + 1) & 1 : frame & 1;
  return reinterpret_cast<uint32_t*>(view_->Data() + kHeaderSize) + slot * size_t(Width()) * size_t(Height());
}

void SharedSurface::BeginDraw() {
  Header* h = header();
  // A frame begun and not ended (a drawer that failed half-way) is begun again, not skipped.
  if (h->begun.load(std::memory_order_acquire) == h->published.load(std::memory_order_acquire))
    h->begun.fetch_add(1, std::memory_order_acq_rel);
}

void SharedSurface::EndDraw() {
  Header* h = header();
  // The release store pairs with the acquire load in PublishedPixels, so a reader that sees this
  // number also sees the frame's pixels.
  h->published.store(h->begun.load(std::memory_order_acquire), std::memory_order_release);
}

const uint32_t* SharedSurface::PublishedPixels(uint32_t& frame) const {
  frame = header()->published.load(std::memory_order_acquire);
  const auto* slots = reinterpret_cast<const uint32_t*>(view_->Data() + kHeaderSize);
  return slots + (frame & 1) * size_t(Width()) * size_t(Height());
}

bool SharedSurface::StillWhole(uint32_t frame) const {
  std::atomic_thread_fence(std::memory_order_acquire);
  // The fence keeps the earlier pixel reads ahead of this load. For frame 4, begun 5 draws in the
  // other slot (difference 1), while begun 6 reuses slot 0 (difference 2), so the copy is
  // rejected.
  return header()->begun.load(std::memory_order_acquire) - frame <= 1;
}

uint32_t SharedSurface::Published() const { return header()->published.load(std::memory_order_acquire); }

// Create's limit of 16384 keeps the width within the low 16 bits; 640 x 480 gives 31457920.
LParam SharedSurface::NoticeSize() const { return (LParam(Height()) << 16) | LParam(Width()); }

}  // namespace platform
