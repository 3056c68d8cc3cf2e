#include "fileset/set/TanImageWriteBehind.h"

#include <chrono>
#include <exception>
#include <utility>

#include "dicom/io/file/TanDicomFileObject.h"
#include "fileset/set/FileSetPass.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/FileOperations.h"

namespace ORN_dicom {

// Fewer writers where no more threads are to be had; none at all is a failure to tell (the
// hand-over throws it).
TanImageWriteBehind::TanImageWriteBehind(TakenBack takenBack)
    : takenBack_(std::move(takenBack)),
      handOver_(kWriters, kDepth, [this](TanImage& image) { Work(image); }, kBytesInFlight) {}

// What is still waiting is not written: the pass that gave it ended without it.
TanImageWriteBehind::~TanImageWriteBehind() = default;

void TanImageWriteBehind::Put(TanImage image) {
  const std::size_t bytes = image.bytes.size();
  handOver_.Put(std::move(image), bytes, takenBack_);
}

bool TanImageWriteBehind::Take(TanImage& image, bool wait) {
  using HandOver = platform::OrderedHandOver<TanImage>;
  return handOver_.Take(image, wait ? HandOver::kUntilDone : std::chrono::nanoseconds::zero());
}

std::vector<unsigned char> TanImageWriteBehind::TakeBuffer() {
  const std::lock_guard<std::mutex> lock(buffersMutex_);
  if (buffers_.empty()) return {};
  std::vector<unsigned char> buffer = std::move(buffers_.back());
  buffers_.pop_back();
  return buffer;
}

void TanImageWriteBehind::GiveBackBuffer(std::vector<unsigned char> buffer) {
  const std::lock_guard<std::mutex> lock(buffersMutex_);
  // The buffer of a large file is not kept for the next ones.
  if (buffer.capacity() <= (16u << 20) && buffers_.size() < kDepth + 1) buffers_.push_back(std::move(buffer));
}

void TanImageWriteBehind::Work(TanImage& image) {
  // Once one failed, the ones no writer has begun are not written (empty reason).
  if (failed_.load()) return;
  WriteCatching(image);
  if (image.written) {
    bool flush = false;
    {
      const std::lock_guard<std::mutex> lock(flushMutex_);
      writtenSinceFlush_ += image.bytes.size();
      flush = writtenSinceFlush_ >= FFlushEvery && !flushing_;
      if (flush) {
        writtenSinceFlush_ = 0;
        flushing_ = true;
      }
    }
    if (flush) {
      try {
        FlushWrittenSoFar(image);
      } catch (...) {
        Failed(image);
      }
      const std::lock_guard<std::mutex> lock(flushMutex_);
      flushing_ = false;
    }
  }
  if (!image.written) failed_ = true;
}

// The file system holding the image is flushed, with everything written before it: the disk's
// cache empties while the pass goes on, instead of all of it in the commit's one flush, where the
// gauge stood still for seconds. A flush that fails fails the image (the disk refused data).
void TanImageWriteBehind::FlushWrittenSoFar(TanImage& image) {
  if (platform::FlushFileSystem(platform::FolderOf(image.temporary->Target()))) return;
  image.written = false;
  image.reason = SystemReason("the disk did not take it.");
}

// An exception on a writer's thread (no memory for one image) would end the program with
// std::terminate in the middle of a save: the image fails with its reason instead, and the save
// with it, which puts every file back.
void TanImageWriteBehind::WriteCatching(TanImage& image) {
  try {
    Write(image);
  } catch (...) {
    Failed(image);
  }
}

// The image fails with the text of the exception being handled; its temporary goes with it.
void TanImageWriteBehind::Failed(TanImage& image) {
  image.written = false;
  image.reason = CaughtReason();
  if (image.temporary) image.temporary->Discard();
}

// As the pass writes an image itself: the reason is the system's text where there is one.
void TanImageWriteBehind::Write(TanImage& image) {
  platform::SafeFileWrite& temporary = *image.temporary;
  std::string error;
  image.written = TanDicomFileObject::WriteBytesToTemporary(temporary, image.bytes.data(), image.bytes.size(), error);
  if (!image.written) {
    image.reason = SystemReason(error);
    return;
  }
  // Closed at once: an image waiting for the commit holds no descriptor.
  temporary.Close();
  if (!(platform::PlainFileStamp(temporary.Target()) == image.readAs)) {
    image.written = false;
    image.reason = "it was changed by another program while it was read.";
  }
}

}  // namespace ORN_dicom
