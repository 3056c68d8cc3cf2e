#include "platform/files/LaterRemoval.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/core/OnThreads.h"

namespace platform {

namespace {

// The removals waiting and the one thread that does them, started when files are handed over
// and ending when none is left. Never destroyed: the program ends without tearing down, and a
// removal cut short by the end is finished by the next start's clean-up.
class LaterRemovals {
 public:
  struct HandOver {
    std::vector<std::unique_ptr<SafeFileWrite>> files;
    std::size_t threads = 1;
    std::function<void()> before;
  };

  static LaterRemovals& Instance() {
    static LaterRemovals* removals = new LaterRemovals;
    return *removals;
  }

  void Hand(HandOver handOver) {
    std::thread* ended = nullptr;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (running_) {
        waiting_.push_back(std::move(handOver));
        return;
      }
      ended = thread_;
      thread_ = nullptr;
      try {
        waiting_.push_back(std::move(handOver));
        thread_ = new std::thread([this] { Run(); });
        running_ = true;
      } catch (...) {
        // No thread to be had: the files are removed here, as before the write returned.
        if (!waiting_.empty()) handOver = std::move(waiting_.back());
        waiting_.clear();
      }
    }
    Join(ended);
    for (auto& file : handOver.files) file.reset();
  }

  // Once every removal is done its thread is joined too: a thread still ending when the caller
  // goes on would meet a fork of the caller's half-way (a sanitizer's locks held in the child).
  bool WaitUntilDone(std::chrono::milliseconds limit) {
    std::thread* ended = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!done_.wait_for(lock, limit, [&] { return !running_; })) return false;
      ended = thread_;
      thread_ = nullptr;
    }
    Join(ended);
    return true;
  }

 private:
  LaterRemovals() {
    pthread_atfork([] { Instance().mutex_.lock(); }, [] { Instance().mutex_.unlock(); },
                   [] { Instance().ForkedChild(); });
  }

  // A forked child has no removal thread, and the files waiting are its parent's to remove:
  // it lets go of them without removing any.
  void ForkedChild() {
    for (HandOver& handOver : waiting_)
      for (auto& file : handOver.files) static_cast<void>(file.release());
    waiting_.clear();
    running_ = false;
    thread_ = nullptr;  // the parent's thread, not the child's to join
    mutex_.unlock();
  }

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!waiting_.empty()) {
      HandOver handOver = std::move(waiting_.front());
      waiting_.pop_front();
      lock.unlock();
      if (handOver.before) handOver.before();
      auto& files = handOver.files;
      OnThreads(files.size(), handOver.threads, [&](std::size_t i) { files[i].reset(); });
      lock.lock();
    }
    running_ = false;
    done_.notify_all();
  }

  // A thread whose removals have ended (running_ false) ends right after; it is joined by the
  // next hand-over or wait.
  static void Join(std::thread* thread) {
    if (thread == nullptr) return;
    thread->join();
    delete thread;
  }

  std::mutex mutex_;
  std::condition_variable done_;
  std::thread* thread_ = nullptr;  // the removals' thread, joined once it has ended
  std::deque<HandOver> waiting_;
  bool running_ = false;
};

}  // namespace

void RemoveLater(std::vector<std::unique_ptr<SafeFileWrite>> files, std::size_t threads,
                 std::function<void()> before) {
  if (files.empty()) return;
  LaterRemovals::Instance().Hand({std::move(files), threads, std::move(before)});
}

bool WaitForLaterRemovals(std::chrono::milliseconds limit) {
  return LaterRemovals::Instance().WaitUntilDone(limit);
}

}  // namespace platform
