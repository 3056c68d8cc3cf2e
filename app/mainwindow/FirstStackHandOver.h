// The lists of the stack a start shows first, as the file set read at start names them, held
// until the start-up question shows: the engine reads them ahead while the question and the
// opening's timers leave the processors free, not while the main window is being made.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "fileset/set/TanDicomDirPreRead.h"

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

// The DICOMDIR beside the program read on a thread, with the first stack's lists it names held
// for the engine: begun by the program at its start in stand-alone mode (its command line names
// no session), before the windows are made, and taken by the main window as its own read once
// it shows (TMainWindowParts::StandaloneRead).
struct TStandaloneRead {
  std::unique_ptr<ORN_dicom::TanDicomDirPreRead> Read;
  std::shared_ptr<TFirstStackHandOver> FirstStack;
};

// Starts reading folder + "DICOMDIR" when it is a file; the lists of the first stack go to
// `prepare` once handed on (none: no lists are made). Null when there is no such file or no
// thread for the read.
std::shared_ptr<TStandaloneRead> StartStandaloneRead(const std::string& folder, TFirstStackHandOver::TPrepare prepare);

}  // namespace vistrel_main
