// Runs one piece of work on several threads at once, this thread among them, through threads
// kept waiting between pieces (a picture of a drag is a few milliseconds: starting threads for
// each one costs a share of that).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ORN_engine::mpr {

class WorkerThreads {
 public:
  // The process's threads; none are started before the first piece that wants more than one.
  static WorkerThreads& Shared();

  explicit WorkerThreads(int most);
  ~WorkerThreads();
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  // Runs work() on up to `threads` threads (this one included) and returns when every one of
  // them is done. The work takes its own share from a counter it holds, so the threads that
  // run take every share between them: when threads could not be started, when another piece
  // is running (from another thread, or from within a piece), and when a waiting thread wakes
  // only after this one finished the shares, the work runs on fewer threads, at worst on this
  // one alone. When work() throws on any thread, the piece still ends on every thread before
  // Run rethrows the first exception here; the threads serve the next piece as before.
  void Run(int threads, const std::function<void()>& work);

 private:
  void Serve();
  // Keeps `thrown` as the piece's exception unless one came first; under the mutex.
  void Keep(const std::exception_ptr& thrown);

  const int most_;  // threads kept besides the caller's
  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  std::vector<std::thread> threads_;
  const std::function<void()>* work_ = nullptr;  // the piece running, null between pieces
  uint64_t piece_ = 0;  // counts pieces, so a thread joins each at most once
  int places_ = 0;      // threads that may still join the running piece
  int working_ = 0;     // threads inside the running piece, the caller's not counted
  std::exception_ptr thrown_;  // the first exception of the running piece
  bool stopping_ = false;
};

// Runs work() on `threads` threads (this one included) of the process's kept threads.
template <class Work>
void RunOnThreads(int threads, Work&& work) {
  const std::function<void()> piece = [&work] { work(); };
  WorkerThreads::Shared().Run(threads, piece);
}

}  // namespace ORN_engine::mpr
