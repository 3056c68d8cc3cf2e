// A critical section with a spin count (as InitializeCriticalSectionAndSpinCount makes it): a
// thread that finds it held tries again kSpins times, pausing the processor between tries,
// before it waits in the kernel. For a section held for a few list operations and taken by
// several threads at a high rate, where the kernel's wait and wake cost more than the work
// they guard. Not recursive. Meets Lockable, for std::lock_guard.
#pragma once

#include <mutex>

namespace platform {

// Tells the processor that the thread waits in a loop for another thread (a spin's pause).
inline void PauseProcessor() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

class SpinningSection {
 public:
  static constexpr int kSpins = 400;

  void lock() {
    for (int i = 0; i < kSpins; ++i) {
      if (mutex_.try_lock()) return;
      PauseProcessor();
    }
    mutex_.lock();
  }
  bool try_lock() { return mutex_.try_lock(); }
  void unlock() { mutex_.unlock(); }

 private:
  std::mutex mutex_;
};

}  // namespace platform
