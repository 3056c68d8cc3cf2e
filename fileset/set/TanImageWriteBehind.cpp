#include "fileset/set/TanImageWriteBehind.h"

#include <chrono>
#include <exception>
#include <utility>

#include "dicom/io/file/TanDicomFileObject.h"
#include "platform/core/LastError.h"
#include "platform/core/SystemMessage.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/FileOperations.h"

namespace ORN_dicom {

namespace {
// Each wait ends on the other side's word; the timeout only looks again.
constexpr auto kLookAgain = std::chrono::seconds(1);

// The system's text of the last error, or `fallback` where the failing call left none.
std::string SystemTextOr(const std::string& fallback) {
  const uint32_t code = platform::GetLastError();
  const std::string text = code == 0 ? std::string() : platform::SystemMessage(code);
  return text.empty() ? fallback : text;
}
}  // namespace

TanImageWriteBehind::TanImageWriteBehind() {
  // Reserved first: a list that failed to grow with threads already running would end the
  // program as it went.
  threads_.reserve(kWriters);
  try {
    for (std::size_t i = 0; i < kWriters; ++i) threads_.emplace_back([this] { Run(); });
  } catch (...) {
    // Fewer writers where no more threads are to be had; none at all is a failure to tell.
    if (threads_.empty()) throw;
  }
}

TanImageWriteBehind::~TanImageWriteBehind() {
  {
    // What is still waiting is not written: the pass that gave it ended without it.
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    failed_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void TanImageWriteBehind::Put(TanImage image) {
  std::unique_lock<std::mutex> lock(mutex_);
  const std::size_t bytes = image.bytes.size();
  while (Unwritten() >= kDepth || (Unwritten() > 0 && bytesInFlight_ + bytes > kBytesInFlight))
    changed_.wait_for(lock, kLookAgain);
  waiting_.emplace_back(given_++, std::move(image));
  bytesInFlight_ += bytes;
  changed_.notify_all();
}

bool TanImageWriteBehind::Take(TanImage& image, bool wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (wait && done_.count(taken_) == 0 && taken_ < given_) changed_.wait_for(lock, kLookAgain);
  const auto next = done_.find(taken_);
  if (next == done_.end()) return false;
  image = std::move(next->second);
  done_.erase(next);
  ++taken_;
  return true;
}

std::vector<unsigned char> TanImageWriteBehind::TakeBuffer() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (buffers_.empty()) return {};
  std::vector<unsigned char> buffer = std::move(buffers_.back());
  buffers_.pop_back();
  return buffer;
}

void TanImageWriteBehind::GiveBackBuffer(std::vector<unsigned char> buffer) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // The buffer of a large file is not kept for the next ones.
  if (buffer.capacity() <= (16u << 20) && buffers_.size() < kDepth + 1) buffers_.push_back(std::move(buffer));
}

void TanImageWriteBehind::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    while (waiting_.empty() && !stopping_) changed_.wait_for(lock, kLookAgain);
    if (waiting_.empty()) return;  // stopping, and nothing left
    auto [order, image] = std::move(waiting_.front());
    waiting_.pop_front();
    const bool skip = failed_;
    bool flush = false;
    lock.unlock();
    if (!skip) WriteCatching(image);
    lock.lock();
    if (!skip && image.written) {
      writtenSinceFlush_ += image.bytes.size();
      flush = writtenSinceFlush_ >= FFlushEvery && !flushing_;
    }
    if (flush) {
      writtenSinceFlush_ = 0;
      flushing_ = true;
      lock.unlock();
      try {
        FlushWrittenSoFar(image);
      } catch (...) {
        Failed(image);
      }
      lock.lock();
      flushing_ = false;
    }
    if (!skip && !image.written) failed_ = true;
    bytesInFlight_ -= image.bytes.size();
    done_.emplace(order, std::move(image));
    changed_.notify_all();
  }
}

// The file system holding the image is flushed, with everything written before it: the disk's
// cache empties while the pass goes on, instead of all of it in the commit's one flush, where the
// gauge stood still for seconds. A flush that fails fails the image (the disk refused data).
void TanImageWriteBehind::FlushWrittenSoFar(TanImage& image) {
  if (platform::FlushFileSystem(platform::FolderOf(image.temporary->Target()))) return;
  image.written = false;
  image.reason = SystemTextOr("the disk did not take it.");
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
  std::string text;
  try {
    throw;
  } catch (const std::exception& e) {
    text = e.what();
  } catch (...) {
  }
  if (text.empty()) text = "Unexpected exception";
  if (text.back() != '.') text += '.';
  image.written = false;
  image.reason.swap(text);
  if (image.temporary) image.temporary->Discard();
}

// As the pass writes an image itself: the reason is the system's text where there is one.
void TanImageWriteBehind::Write(TanImage& image) {
  platform::SafeFileWrite& temporary = *image.temporary;
  std::string error;
  image.written = TanDicomFileObject::WriteBytesToTemporary(temporary, image.bytes.data(), image.bytes.size(), error);
  if (!image.written) {
    image.reason = SystemTextOr(error);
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
