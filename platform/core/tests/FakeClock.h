// A fake clock for tests: while one lives, platform::TickCount() returns the fake time and
// platform::Sleep(ms) adds ms to it instead of sleeping. Not nestable; the fake time is
// process-wide.
#pragma once

#include <cstdint>

#include "platform/core/Clock.h"

namespace platform::testing {

class FakeClock {
 public:
  explicit FakeClock(uint32_t start = 1000) {
    clock_detail::FakeTime& fake = clock_detail::Fake();
    fake.now = start;
    fake.sleepCalls = 0;
    fake.slept = 0;
    fake.on = true;
  }
  ~FakeClock() { clock_detail::Fake().on = false; }
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  void Advance(uint32_t milliseconds) { clock_detail::Fake().now.fetch_add(milliseconds); }
  uint32_t Now() const { return clock_detail::Fake().now.load(); }
  // Number of Sleep calls seen, and the milliseconds they asked for in all.
  uint32_t SleepCalls() const { return clock_detail::Fake().sleepCalls.load(); }
  uint64_t SleptMilliseconds() const { return clock_detail::Fake().slept.load(); }
};

}  // namespace platform::testing
