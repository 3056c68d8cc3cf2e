// The ordered hand-over when memory runs out inside Put: every allocation Put makes on the giving
// thread is made to fail in turn, at every fill of the hand-over's lists, and each failed Put must
// leave the jobs given before it to be taken back in order, with no slot that no worker takes.
//
// This program replaces the global allocation functions (malloc-backed), so that a test can make
// the next allocations of its own thread throw std::bad_alloc; other threads never fail.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/core/OrderedHandOver.h"
#include "tests/tools/Eventually.h"

namespace {

// The allocation of this thread that fails (1: the next one); 0: none fails.
thread_local long tFailAt = 0;

void* Allocate(std::size_t size) {
  if (tFailAt > 0 && --tFailAt == 0) throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace platform {
namespace {

using vistrel_tests::kWaitBoundMs;

// Hands over `before` jobs, then one more whose Put meets a failing allocation at `failAt`; the
// jobs are then taken back, each within the outer bound. A Put that threw gave nothing.
TEST(OrderedHandOverOutOfMemory, APutThatRunsOutOfMemoryLeavesNothingToWaitFor) {
  int failures = 0;
  // Past the lists' first blocks (32 pointers each here) and a growth of their maps.
  for (int before : {0, 1, 30, 31, 32, 33, 63, 64, 65, 200}) {
    for (long failAt = 1; failAt <= 4; ++failAt) {
      SCOPED_TRACE("jobs before " + std::to_string(before) + ", allocation " + std::to_string(failAt));
      OrderedHandOver<int> handOver(2, 1000, [](int& job) { job *= 2; });
      const auto none = [](int&) { ADD_FAILURE() << "a job was taken back to make room"; };
      for (int i = 0; i < before; ++i) handOver.Put(i, 1, none);
      bool threw = false;
      tFailAt = failAt;
      try {
        handOver.Put(before, 1, none);
      } catch (const std::bad_alloc&) {
        threw = true;
      }
      tFailAt = 0;
      failures += threw;
      ASSERT_EQ(handOver.Pending(), static_cast<std::size_t>(before + (threw ? 0 : 1)));
      // Every job given comes back in order; a slot left by the failed Put would keep Take
      // waiting until the bound and end the loop early.
      std::vector<int> back;
      int job = 0;
      while (handOver.Pending() > 0 && handOver.Take(job, std::chrono::milliseconds(kWaitBoundMs))) back.push_back(job);
      ASSERT_EQ(back.size(), static_cast<std::size_t>(before + (threw ? 0 : 1)));
      for (std::size_t i = 0; i < back.size(); ++i) ASSERT_EQ(back[i], 2 * static_cast<int>(i));
      // And the hand-over still works.
      handOver.Put(7, 1, none);
      ASSERT_TRUE(handOver.Take(job, std::chrono::milliseconds(kWaitBoundMs)));
      EXPECT_EQ(job, 14);
    }
  }
  EXPECT_GT(failures, 0) << "no Put met a failing allocation";
}

}  // namespace
}  // namespace platform
