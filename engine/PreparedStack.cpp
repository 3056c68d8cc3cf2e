#include "engine/PreparedStack.h"

#include <cstring>

namespace ORN_engine {

namespace {
// Fewer threads than the engine's own reading: the read-ahead has the question and the
// opening's timers to itself, and leaves processors to the main window being made meanwhile.
constexpr int kThreads = 2;
}  // namespace

PreparedStack::~PreparedStack() { Stop(); }

void PreparedStack::Begin(const std::string& note) {
  Stop();
  const auto* bytes = reinterpret_cast<const uint8_t*>(note.data());
  const void* nul = std::memchr(bytes, 0, note.size());
  const size_t split = nul ? size_t(static_cast<const uint8_t*>(nul) - bytes) : note.size();
  images_ = ParseList(bytes, split);
  frames_ = FrameNumbers(split < note.size() ? ParseList(bytes + split + 1, note.size() - split - 1)
                                             : std::vector<std::string>{},
                         images_.size());
  read_ = {};
  stop_ = false;
  if (images_.empty()) return;
  read_.Headers.resize(images_.size());
  reader_ = std::thread([this] {
    // The first header alone, then the first image, so that the first picture is ready soonest;
    // then the rest a turn at a time.
    HeaderFiles files;
    size_t done = ReadImageHeaders(images_, frames_, 0, 1, read_.Headers.data(), 1,
                                   std::chrono::steady_clock::time_point::max(), &files);
    std::string error;
    read_.FirstImage = DecodeImage(read_.Headers[0], error);
    while (done < images_.size() && !stop_) {
      const size_t count = std::min(kTurn, images_.size() - done);
      done += ReadImageHeaders(images_, frames_, done, count, read_.Headers.data() + done, kThreads,
                               std::chrono::steady_clock::time_point::max(), &files);
    }
    read_.Headers.resize(done);
  });
}

void PreparedStack::Stop() {
  stop_ = true;
  if (reader_.joinable()) reader_.join();
}

PreparedHeaders PreparedStack::Take(const InputLists& lists) {
  Stop();
  PreparedHeaders taken;
  if (lists.Images == images_ && lists.Frames == frames_) taken = std::move(read_);
  read_ = {};
  images_.clear();
  frames_.clear();
  return taken;
}

}  // namespace ORN_engine
