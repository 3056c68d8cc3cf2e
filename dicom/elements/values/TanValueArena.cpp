/*
 * Hands out one large block front to back, while a hold count decides when it is freed and a
 * thread-local pointer names the arena in use.
 */
#include "dicom/elements/values/TanValueArena.h"

#include <new>

namespace ORN_dicom {

namespace {
thread_local TanValueArena* t_current = nullptr;
constexpr std::size_t kAlignment = 8;
}  // namespace

TanValueArena* TanValueArena::Make(std::size_t bytes) {
  auto room = platform::AllocateLargeBuffer<unsigned char>(bytes);
  if (room == nullptr) return nullptr;
  return new (std::nothrow) TanValueArena(std::move(room));
}

void TanValueArena::Release() {
  if (FHolders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

unsigned char* TanValueArena::Take(uint32_t length) {
  // Rounds up to 8: with FUsed 13, at is 16, and taking 10 bytes leaves FUsed 26.
  const std::size_t at = (FUsed + kAlignment - 1) / kAlignment * kAlignment;
  // Testing at against Size first keeps the subtraction from wrapping.
  if (length == 0 || at > Size() || Size() - at < length) return nullptr;
  FUsed = at + length;
  return FBytes.get() + at;
}

bool TanValueArena::Holds(const void* p) const {
  const auto* byte = static_cast<const unsigned char*>(p);
  return byte >= FBytes.get() && byte < FBytes.get() + Size();
}

// A null arena hides the outer one until this scope closes.
TanValueArena::Scope::Scope(TanValueArena* arena) : FPrevious(t_current) { t_current = arena; }

TanValueArena::Scope::~Scope() { t_current = FPrevious; }

TanValueArena* TanValueArena::Current() { return t_current; }

}  // namespace ORN_dicom
