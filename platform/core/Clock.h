// Milliseconds since start-up (Win32's tick count) and sleeping.
// Tests replace both with a fake clock whose Sleep advances the time at once, so edge cases
// that depend on deadlines (a 30 s retry, say) run in no time (platform/core/tests/FakeClock.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>

namespace platform {

// A 32-bit millisecond counter that wraps after about 49.7 days, like GetTickCount.
uint32_t TickCount();

// Sleeps at least the given milliseconds; Sleep(0) gives up the rest of the time slice.
void Sleep(uint32_t milliseconds);

// The local calendar fields of a moment, all zero when the moment cannot be told. Unlike
// std::localtime it shares no buffer, so threads may call it side by side.
std::tm LocalTimeOf(std::time_t seconds);
// Now, in local calendar fields, with the milliseconds of the second in `milliseconds` when
// asked for; read from the system clock once, so the fields and the milliseconds agree.
std::tm LocalTimeNow(int* milliseconds = nullptr);

namespace clock_detail {

// The fake time: while `on` is set, TickCount() gives `now` and Sleep(ms) adds ms to it instead
// of sleeping, counting the calls and the milliseconds asked for. Process-wide; only the tests'
// fake clock sets it.
struct FakeTime {
  std::atomic<bool> on{false};
  std::atomic<uint32_t> now{0};
  std::atomic<uint32_t> sleepCalls{0};
  std::atomic<uint64_t> slept{0};
};
FakeTime& Fake();

}  // namespace clock_detail
}  // namespace platform
