#include "engine/mpr/WorkerThreads.h"

#include <algorithm>
#include <utility>

namespace ORN_engine::mpr {

namespace {
constexpr int kMostThreads = 8;  // the most any piece asks for: the volume's decoding, a picture's rows
}

WorkerThreads& WorkerThreads::Shared() {
  static WorkerThreads shared(kMostThreads - 1);
  return shared;
}

WorkerThreads::WorkerThreads(int most) : most_(std::max(0, most)) {}

WorkerThreads::~WorkerThreads() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void WorkerThreads::Run(int threads, const std::function<void()>& work) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (threads <= 1 || work_ != nullptr) {
    // One thread asked for, or the kept threads busy with another piece: this thread alone.
    lock.unlock();
    work();
    return;
  }
  const int helpers = std::min(threads - 1, most_);
  try {
    while (int(threads_.size()) < helpers) threads_.emplace_back([this] { Serve(); });
  } catch (const std::exception&) {
    // The system gives no more threads (or no memory for one): those started take the shares.
  }
  work_ = &work;
  ++piece_;
  places_ = std::min(helpers, int(threads_.size()));
  lock.unlock();
  wake_.notify_all();
  std::exception_ptr thrown;
  try {
    work();
  } catch (...) {
    thrown = std::current_exception();
  }
  lock.lock();
  Keep(thrown);
  places_ = 0;  // a thread waking only now finds no shares left: it need not join
  // The helpers still read *work_, which lives until this call returns.
  finished_.wait(lock, [&] { return working_ == 0; });
  work_ = nullptr;
  thrown = std::exchange(thrown_, nullptr);
  lock.unlock();
  if (thrown) std::rethrow_exception(thrown);
}

void WorkerThreads::Keep(const std::exception_ptr& thrown) {
  if (thrown && !thrown_) thrown_ = thrown;
}

void WorkerThreads::Serve() {
  uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || (piece_ != seen && places_ > 0); });
    if (stopping_) return;
    seen = piece_;
    --places_;
    ++working_;
    const std::function<void()>& work = *work_;
    lock.unlock();
    std::exception_ptr thrown;
    try {
      work();
    } catch (...) {
      thrown = std::current_exception();  // the caller rethrows it: a helper's own would end the process
    }
    lock.lock();
    Keep(thrown);
    if (--working_ == 0) finished_.notify_all();
  }
}

}  // namespace ORN_engine::mpr
