// For tests that stop a thread of the code at a hook: the hook (Before) waits there until the
// test lets it go, and the test can wait until the thread has reached it. The hold lets go when
// it goes, so a test that fails on the way leaves no thread waiting.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "tests/tools/Eventually.h"

namespace vistrel_tests {

class Hold {
 public:
  Hold() = default;
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
  ~Hold() { LetGo(); }

  // The hook: tells that it was reached, then waits until let go.
  std::function<void()> Before() {
    return [this] {
      std::unique_lock<std::mutex> lock(mutex_);
      reached_ = true;
      wake_.notify_all();
      wake_.wait(lock, [&] { return letGo_; });
    };
  }
  // Until the hook is reached; false past the tests' outer limit.
  bool WaitReached() {
    std::unique_lock<std::mutex> lock(mutex_);
    return wake_.wait_for(lock, std::chrono::milliseconds(kWaitBoundMs), [&] { return reached_; });
  }
  void LetGo() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      letGo_ = true;
    }
    wake_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool letGo_ = false, reached_ = false;
};

}  // namespace vistrel_tests
