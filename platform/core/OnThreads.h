// Runs task(i) for every i below `count` from up to `threads` threads of its own, for tasks that
// mostly wait (a rename or a removal that waits for the disk): the waits overlap. The calling
// thread takes no task; it is told of each task done (done(), once per task, on the calling
// thread) as it happens, and returns once every task has ended.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

template <class Task, class Done>
void OnThreads(std::size_t count, std::size_t threads, Task task, Done done) {
  if (count == 0) return;
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::condition_variable finished;
  std::size_t finishedCount = 0;
  auto run = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < count;) {
      task(i);
      const std::lock_guard<std::mutex> lock(mutex);
      ++finishedCount;
      finished.notify_one();
    }
  };
  std::vector<std::thread> workers;
  for (std::size_t t = 0; t < std::min(std::max<std::size_t>(threads, 1), count); ++t)
    workers.emplace_back(run);
  for (std::size_t told = 0; told < count;) {
    std::size_t now;
    {
      std::unique_lock<std::mutex> lock(mutex);
      // Each task ends (a rename or a removal returns); the timeout only looks again.
      finished.wait_for(lock, std::chrono::seconds(1), [&] { return finishedCount > told; });
      now = finishedCount;
    }
    for (; told < now; ++told) done();
  }
  for (std::thread& worker : workers) worker.join();
}

template <class Task>
void OnThreads(std::size_t count, std::size_t threads, Task task) {
  OnThreads(count, threads, task, [] {});
}

}  // namespace platform
