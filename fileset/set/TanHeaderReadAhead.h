// The files of a pass read ahead on worker threads while the pass takes them one by one, in
// the order of its list: adding a folder's files and grouping a series' images read each file
// with the DICOM library and then work on it; the reading and parsing now overlap that work.
// Each file is read by the same load function the pass would call itself (its limits apply
// on the worker: each file opened, read and closed there, only a regular file taken), at most
// kDepth files are read and not yet taken, and at most one file is open per worker. What a
// load threw is thrown again by Take, on the taking thread, as if the load had run there. The
// destructor stops the workers and joins them on every path (a pass that stops early or
// throws). The DICOM library's pools, heaps and dictionary serve any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dicom/io/file/TanDicomFileObject.h"

namespace ORN_dicom {

class TanHeaderReadAhead {
 public:
  // Reads the file at a path into a new file object; the error text, empty for success.
  using TLoad = std::function<std::string(TanDicomFileObject&, const std::string&)>;

  struct TanRead {
    std::unique_ptr<TanDicomFileObject> file;  // never null
    std::string error;
  };

  // A window of 64: on a busy machine a woken worker may wait milliseconds for a processor, and
  // in that time the taker uses up a smaller window and reads the files itself.
  static constexpr std::size_t kDepth = 64;
  // How long Take looks for a file a worker is reading before it reads the file itself. It
  // never sleeps for a worker: on a busy machine a sleeping taker gets a processor back long
  // after the read it slept for, and a worker that has none does not hold the pass up. The
  // worker's copy of a file read twice so is dropped.
  static constexpr std::chrono::microseconds kLookFor{200};

  // threads 0: one fewer than the processor's cores, at least one and at most four. No worker
  // is started for a list of fewer than two files; never more than the list has files.
  TanHeaderReadAhead(std::vector<std::string> paths, TLoad load, std::size_t threads = 0);
  ~TanHeaderReadAhead();
  TanHeaderReadAhead(const TanHeaderReadAhead&) = delete;
  TanHeaderReadAhead& operator=(const TanHeaderReadAhead&) = delete;

  // The next file of the list in order (read here when no worker has it ready in time);
  // throws what its load threw. Not called after the last one.
  TanRead Take();
  // A file object taken and done with: freed on a worker, off the taking thread.
  void GiveBack(std::unique_ptr<TanDicomFileObject> file);
  // Passes over the next count files (fewer at the list's end) without taking them: what a
  // worker has read of them is dropped, and the rest is not read.
  void Skip(std::size_t count);

  // The list's length, and its path at an index.
  std::size_t Count() const { return FPaths.size(); }
  const std::string& Path(std::size_t index) const { return FPaths[index]; }
  // How many files were taken or skipped.
  std::size_t Taken() const { return FNextToTake; }

 private:
  struct TSlot {
    TanRead read;
    std::exception_ptr thrown;
    bool readByTaker = false;  // the worker's copy is dropped
  };
  void Run();
  // Under the lock: idle workers are woken once half of the window is free.
  void WakeIfRoom();
  TSlot LoadOne(const std::string& path) const;

  const std::vector<std::string> FPaths;
  const TLoad FLoad;
  std::vector<TSlot> FSlots;
  // Whether a worker's read is in its slot; set under the lock, looked at also without it.
  std::vector<std::atomic<bool>> FReady;

  std::mutex FMutex;
  std::condition_variable FChanged;  // for the workers
  std::size_t FWorkersIdle = 0;
  std::size_t FNextToRead = 0;
  std::size_t FNextToTake = 0;
  std::vector<std::unique_ptr<TanDicomFileObject>> FGivenBack;
  bool FStopping = false;
  std::vector<std::thread> FWorkers;
};

}  // namespace ORN_dicom
