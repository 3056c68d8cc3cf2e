// The lists of the stack a start shows first, as the file set read at start names them, held
// until the start-up question shows: the engine reads them ahead while the question and the
// opening's timers leave the processors free, not while the main window is being made.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace vistrel_main {

class TFirstStackHandOver {
 public:
  using TPrepare = std::function<void(const std::string& images, const std::string& frames)>;

  explicit TFirstStackHandOver(TPrepare prepare) : FPrepare(std::move(prepare)) {}

  // The reading thread's lists: handed on at once once open, else kept until then.
  void Offer(const std::string& images, const std::string& frames) {
    std::lock_guard<std::mutex> guard(FMutex);
    if (FOpen) FPrepare(images, frames);
    else FLists.emplace(images, frames);
  }
  // From now on the lists go on as they come; lists kept go on now. Once.
  void Open() {
    std::lock_guard<std::mutex> guard(FMutex);
    if (FOpen) return;
    FOpen = true;
    if (FLists) FPrepare(FLists->first, FLists->second);
    FLists.reset();
  }

 private:
  std::mutex FMutex;
  TPrepare FPrepare;
  bool FOpen = false;
  std::optional<std::pair<std::string, std::string>> FLists;
};

}  // namespace vistrel_main
