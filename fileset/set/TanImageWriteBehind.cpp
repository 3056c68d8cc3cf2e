#include "fileset/set/TanImageWriteBehind.h"

#include <chrono>
#include <utility>

#include "dicom/io/file/TanDicomFileObject.h"
#include "platform/core/LastError.h"
#include "platform/core/SystemMessage.h"
#include "platform/files/FileAttributes.h"

namespace ORN_dicom {

namespace {
// Each wait ends on the other side's word; the timeout only looks again.
constexpr auto kLookAgain = std::chrono::seconds(1);
}  // namespace

TanImageWriteBehind::TanImageWriteBehind() : thread_([this] { Run(); }) {}

TanImageWriteBehind::~TanImageWriteBehind() {
  {
    // What is still waiting is not written: the pass that gave it ended without it.
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    failed_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void TanImageWriteBehind::Put(TanImage image) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (unwritten_ >= kDepth) changed_.wait_for(lock, kLookAgain);
  waiting_.push_back(std::move(image));
  ++unwritten_;
  changed_.notify_all();
}

bool TanImageWriteBehind::Take(TanImage& image, bool wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (wait && done_.empty() && unwritten_ > 0) changed_.wait_for(lock, kLookAgain);
  if (done_.empty()) return false;
  image = std::move(done_.front());
  done_.pop_front();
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
    TanImage image = std::move(waiting_.front());
    waiting_.pop_front();
    const bool skip = failed_;
    lock.unlock();
    if (!skip) Write(image);
    lock.lock();
    if (!skip && !image.written) failed_ = true;
    done_.push_back(std::move(image));
    --unwritten_;
    changed_.notify_all();
  }
}

// As the pass writes an image itself: the reason is the system's text where there is one.
void TanImageWriteBehind::Write(TanImage& image) {
  platform::SafeFileWrite& temporary = *image.temporary;
  std::string error;
  image.written = TanDicomFileObject::WriteBytesToTemporary(temporary, image.bytes.data(), image.bytes.size(), error);
  if (!image.written) {
    const uint32_t code = platform::GetLastError();
    const std::string text = code == 0 ? std::string() : platform::SystemMessage(code);
    image.reason = text.empty() ? error : text;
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
