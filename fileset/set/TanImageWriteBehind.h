// The images of a whole save are written into their temporaries on a thread of their own while
// the next images are read and indexed: copying an image's bytes into the file system is the
// larger part of a save's processor time, and it now overlaps the reading of the next image.
// At most kDepth images wait or are being written, each in a buffer of its own, so the memory
// stays bounded and at most one temporary is open at a time (each is closed once written). The images come back written
// (or not, with the reason) in the order they were given; after the first that fails, the
// ones behind it are not written at all, as a whole save stops at its first failure.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/OwnFolders.h"
#include "platform/files/SafeFileWrite.h"

namespace ORN_dicom {

class TanImageWriteBehind {
 public:
  static constexpr std::size_t kDepth = 2;

  struct TanImage {
    std::unique_ptr<platform::SafeFileWrite> temporary;
    std::vector<unsigned char> bytes;  // the whole file
    platform::FileStamp readAs;        // the image as it was read: a change meanwhile fails it
    std::string fileID;                // for the text of a failure
    // The writer's answer.
    bool written = false;
    std::string reason;  // empty for one not written because an earlier one failed
  };

  TanImageWriteBehind();
  ~TanImageWriteBehind();  // an image still waiting is left unwritten
  TanImageWriteBehind(const TanImageWriteBehind&) = delete;
  TanImageWriteBehind& operator=(const TanImageWriteBehind&) = delete;

  // Hands an image over, waiting while kDepth wait or are being written.
  void Put(TanImage image);
  // The next image in order once it is written (waiting for it with `wait`); false when none
  // is left, or, without `wait`, when the next is not written yet.
  bool Take(TanImage& image, bool wait);
  // A buffer of an image taken back, for the next image's bytes (empty when none is left).
  std::vector<unsigned char> TakeBuffer();
  void GiveBackBuffer(std::vector<unsigned char> buffer);

 private:
  void Run();
  static void Write(TanImage& image);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<TanImage> waiting_, done_;
  std::size_t unwritten_ = 0;  // waiting or being written
  bool stopping_ = false;
  bool failed_ = false;
  std::vector<std::vector<unsigned char>> buffers_;
  std::thread thread_;
};

}  // namespace ORN_dicom
