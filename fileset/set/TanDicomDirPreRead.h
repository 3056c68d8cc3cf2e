// A DICOMDIR read on a thread of its own while the program starts (the start-up question and
// the main window take their time first), handed over only while the file is still the one
// that was read. The reading is the file set's own (TanDicomFileSet::OpenDicomDir, without
// progress); the DICOM library's pools, heaps and dictionary serve any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "fileset/set/TanDicomFileSet.h"
#include "platform/files/FileOperations.h"

namespace ORN_dicom {

// What tells one file from another at a path: a rewrite goes through a temporary renamed over
// the file (another inode), and any other change moves the size or the modification time.
struct TanFileIdentity {
  bool present = false;
  platform::FileId id{};
  uint64_t size = 0;
  int64_t modified = 0;  // the file clock's ticks (nanoseconds)
  bool operator==(const TanFileIdentity&) const = default;

  static TanFileIdentity Of(const std::string& path);
};

class TanDicomDirPreRead {
 public:
  // What is done with a set read whole, on the reading thread, before it can be taken: it
  // may read the set, not change it, and must not wait for the thread that takes it.
  using TAfterRead = std::function<void(TanDicomFileSet&)>;

  // Starts reading the DICOMDIR at path; null when no thread can be started.
  static std::unique_ptr<TanDicomDirPreRead> Start(const std::string& path, TAfterRead afterRead = {});
  // Waits for the read to end (it ends: the reading is linear and bounded).
  ~TanDicomDirPreRead();
  TanDicomDirPreRead(const TanDicomDirPreRead&) = delete;
  TanDicomDirPreRead& operator=(const TanDicomDirPreRead&) = delete;

  const std::string& Path() const { return FPath; }

  // Waits for the read to end, at most limit, calling serve (the window's messages) every
  // slice. Whether the read has ended.
  bool Wait(const std::function<void()>& serve, std::chrono::milliseconds limit,
            std::chrono::milliseconds slice = std::chrono::milliseconds(10));

  // The file set read, once: when the read has ended and succeeded, and path names the very
  // file that was read, unchanged since. Null otherwise (still running, failed, another path,
  // changed on the way or since): the caller reads the file itself, as it would have without
  // this, so that every failure is reported the same way.
  std::unique_ptr<TanDicomFileSet> Take(const std::string& path);

 private:
  struct TResult {
    std::unique_ptr<TanDicomFileSet> set;
    TanFileIdentity identity;  // not present when the file changed while it was read
  };
  static TResult Read(const std::string& path, const TAfterRead& afterRead);

  explicit TanDicomDirPreRead(std::string path) : FPath(std::move(path)) {}

  std::string FPath;
  std::future<TResult> FResult;
};

}  // namespace ORN_dicom
