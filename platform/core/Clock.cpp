/*
 * Tick count and sleep check the shared fake time on each call and fall back to the real clock;
 * the calendar functions do not consult it.
 */
#include "platform/core/Clock.h"

#include <chrono>
#include <thread>

namespace platform {

namespace clock_detail {
FakeTime& Fake() {
  static FakeTime fake;
  return fake;
}
}  // namespace clock_detail

uint32_t TickCount() {
  clock_detail::FakeTime& fake = clock_detail::Fake();
  if (fake.on.load()) return fake.now.load();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  // Keeps the low 32 bits, so 4294967297 ms gives 1; differences taken in uint32_t stay right
  // across one wrap.
  return static_cast<uint32_t>(ms.count());
}

std::tm LocalTimeOf(std::time_t seconds) {
  std::tm local{};
  // Clears the fields again, as a failed conversion need not leave them untouched.
  if (::localtime_r(&seconds, &local) == nullptr) local = std::tm{};
  return local;
}

std::tm LocalTimeNow(int* milliseconds) {
  const auto now = std::chrono::system_clock::now();
  if (milliseconds != nullptr)
    *milliseconds =
        int(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  return LocalTimeOf(std::chrono::system_clock::to_time_t(now));
}

void Sleep(uint32_t milliseconds) {
  clock_detail::FakeTime& fake = clock_detail::Fake();
  if (fake.on.load()) {
    fake.sleepCalls.fetch_add(1);
    fake.slept.fetch_add(milliseconds);
    // Advances the fake time without waiting: at 1000, Sleep(500) makes TickCount give 1500.
    fake.now.fetch_add(milliseconds);
    if (milliseconds == 0) std::this_thread::yield();
    return;
  }
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace platform
