// A fixed-size pool shared by threads: the pool without locking plus one lock that every
// allocation and free holds. The pool object itself comes from the private heap of its size.
// The lock spins briefly before it blocks: when several threads read files at once, each
// element of each header is taken and freed under it, and a wait in the kernel for a section
// held a few instructions cost the readers more than their reading.
#pragma once

#include <mutex>

#include "base/memory/HeapAllocated.h"
#include "base/memory/TanMemoryHeap.h"
#include "platform/core/SpinningSection.h"

namespace nalloc {

template <unsigned TSize, class A>
class TanORNMemoryHeap : public HeapAllocated<TanORNMemoryHeap<TSize, A>> {
 public:
  using Heap = TanMemoryHeap<TSize, A>;
  using Node = typename Heap::Node;

  explicit TanORNMemoryHeap(bool topDown) : m_Heap(topDown) {}

  // One block of TSize bytes (not cleared), or null when no memory or list node can be had.
  // The whole allocation holds the section, the list node of a new segment included: while
  // its allocator retries (up to 30 s), the other threads wait for the section.
  void* Allocate() {
    std::lock_guard<platform::SpinningSection> section(m_Section);
    Node* spare = nullptr;
    if (m_Heap.NeedsSegment()) {
      spare = Heap::NewNode();
      if (spare == nullptr) return nullptr;
    }
    void* block = m_Heap.Allocate(spare);
    if (spare != nullptr) Heap::FreeNode(spare);
    return block;
  }

  // Test hook: whether another thread holds the section now (it cannot be entered at once).
  bool SectionIsHeld() {
    if (!m_Section.try_lock()) return true;
    m_Section.unlock();
    return false;
  }

  void Deallocate(void* block) {
    Node* unused = nullptr;
    {
      std::lock_guard<platform::SpinningSection> section(m_Section);
      m_Heap.Deallocate(block, unused);
    }
    if (unused != nullptr) Heap::FreeNode(unused);
  }

  bool f_Validate(const void* arg) {
    std::lock_guard<platform::SpinningSection> section(m_Section);
    Node* i = nullptr;
    return m_Heap.f_Validate(arg, &i);
  }

  // The unlocked pool, for tests and diagnostics while no other thread uses it.
  const Heap& Unlocked() const { return m_Heap; }

 private:
  Heap m_Heap;
  platform::SpinningSection m_Section;
};

}  // namespace nalloc
