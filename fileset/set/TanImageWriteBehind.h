// The images of a whole save are written into their temporaries on threads of their own while
// the next images are read and indexed: copying an image's bytes into the file system is the
// larger part of a save's processor time, and one thread copies at about half the rate the
// disk takes them. kWriters images are written at once; at most kDepth are held (waiting, being
// written, or written and not yet taken back), each in a buffer of its own, and at most
// kBytesInFlight bytes unless a single image is larger, so the memory stays bounded, and at most kWriters temporaries are open at a time
// (each is closed once written). The images come back written (or not, with the reason) in the
// order they were given; once one fails (an exception while it is written fails it too, with
// the exception's text), the ones behind it that no writer has begun are not written at all,
// as a whole save stops at its first failure. Every kFlushEvery bytes the file
// system is flushed on the writer's thread (one flush at a time), so that the disk's cache
// empties as the images are written. The writers, the order and the bound are those of
// platform::OrderedHandOver.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/OrderedHandOver.h"
#include "platform/files/OwnFolders.h"
#include "platform/files/SafeFileWrite.h"

namespace ORN_dicom {

class TanImageWriteBehind {
 public:
  static constexpr std::size_t kWriters = 3;
  static constexpr std::size_t kDepth = 2 * kWriters;
  static constexpr std::size_t kBytesInFlight = 128u << 20;
  // Every kFlushEvery bytes written, a writer flushes the file system (FlushWrittenSoFar).
  static constexpr std::size_t kFlushEvery = 256u << 20;
  // Test hook: the bytes between two such flushes, lowered so that a few images make several.
  static inline std::size_t FFlushEvery = kFlushEvery;

  struct TanImage {
    std::unique_ptr<platform::SafeFileWrite> temporary;
    std::vector<unsigned char> bytes;  // the whole file
    platform::FileStamp readAs;        // the image as it was read: a change meanwhile fails it
    std::string fileID;                // for the text of a failure
    // The writer's answer.
    bool written = false;
    std::string reason;  // empty for one not written because an earlier one failed
  };

  using TakenBack = std::function<void(TanImage&)>;
  // `takenBack`: what the giving thread does with an image Put takes back to make room, as with
  // one Take gives.
  explicit TanImageWriteBehind(TakenBack takenBack);
  ~TanImageWriteBehind();  // an image still waiting is left unwritten
  TanImageWriteBehind(const TanImageWriteBehind&) = delete;
  TanImageWriteBehind& operator=(const TanImageWriteBehind&) = delete;

  // Hands an image over. While kDepth are held, or its bytes would pass kBytesInFlight with the
  // others', the oldest is taken back first (waiting for its writer) and given to the handler
  // of images taken back.
  void Put(TanImage image);
  // The next image in order once it is written (waiting for it with `wait`); false when none
  // is left, or, without `wait`, when the next is not written yet.
  bool Take(TanImage& image, bool wait);
  // A buffer of an image taken back, for the next image's bytes (empty when none is left).
  std::vector<unsigned char> TakeBuffer();
  void GiveBackBuffer(std::vector<unsigned char> buffer);

 private:
  // A writer's work on one image: written, or skipped once an earlier one failed.
  void Work(TanImage& image);
  static void WriteCatching(TanImage& image);
  static void Write(TanImage& image);
  static void Failed(TanImage& image);
  static void FlushWrittenSoFar(TanImage& image);

  const TakenBack takenBack_;
  std::atomic<bool> failed_{false};
  std::mutex flushMutex_;
  std::size_t writtenSinceFlush_ = 0;
  bool flushing_ = false;
  std::mutex buffersMutex_;
  std::vector<std::vector<unsigned char>> buffers_;
  // Last: stopped and joined first, while what the writers use is still there.
  platform::OrderedHandOver<TanImage> handOver_;
};

}  // namespace ORN_dicom
