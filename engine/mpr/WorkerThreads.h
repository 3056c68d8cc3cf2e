// Runs one piece of work on several threads at once, this thread among them.
#pragma once

#include <system_error>
#include <thread>
#include <vector>

namespace ORN_engine::mpr {

// Runs work() on `threads` threads (this one included) and waits for all of them. The work
// takes its own share from a counter it holds, so when the system gives fewer threads than
// asked for, those that run take every share between them.
template <class Work>
void RunOnThreads(int threads, Work&& work) {
  std::vector<std::thread> helpers;
  try {
    for (int t = 1; t < threads; ++t) helpers.emplace_back(work);
  } catch (const std::system_error&) {
  }
  work();
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace ORN_engine::mpr
