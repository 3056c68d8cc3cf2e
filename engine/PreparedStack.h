// The stack an engine in standby is told it will likely be given: its headers are read and its
// first image decoded on a thread of their own while the engine waits for its command line.
// When the stack it is then given is the same (the same image files and frames in the same
// order), the engine starts from what was read; any other stack leaves it unused.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/InputLists.h"
#include "engine/StackImage.h"

namespace ORN_engine {

// What was read ahead: the headers of the first `Headers.size()` images, in order, and the
// first image decoded when it could be.
struct PreparedHeaders {
  std::vector<ImageHeader> Headers;
  std::shared_ptr<DecodedImage> FirstImage;
};

class PreparedStack {
 public:
  // Images read a turn: the reading stops between turns when told to.
  static constexpr size_t kTurn = 16;

  PreparedStack() = default;
  // Stops the reading and waits for it (at most a turn).
  ~PreparedStack();
  PreparedStack(const PreparedStack&) = delete;
  PreparedStack& operator=(const PreparedStack&) = delete;

  // The note: the image list, a NUL, the frame list (lists as InputLists reads them). Begins
  // reading; a stack begun before is let go.
  void Begin(const std::string& note);
  // Stops the reading and gives what was read when `lists` names the stack begun (images
  // and frames alike); nothing else. Whatever was read stays with the caller: once only.
  PreparedHeaders Take(const InputLists& lists);

 private:
  void Stop();

  std::vector<std::string> images_;
  std::vector<int32_t> frames_;
  PreparedHeaders read_;
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

}  // namespace ORN_engine
