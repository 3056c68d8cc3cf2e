#include "outside/snapsheaf/OrderedPictureWriter.h"

#include <memory>
#include <system_error>

namespace snapsheaf {

OrderedPictureWriter::OrderedPictureWriter(bool jpeg, int quality, bool grayscale, std::ostream& log, uint32_t workers)
    : FJpeg(jpeg), FQuality(quality), FGrayscale(grayscale), FLog(log) {
  FEncode = [this](const Picture& p, std::vector<uint8_t>& bytes) {
    return ORN_export::EncodePicture(p.Pixels.data(), p.Width, p.Height, nullptr, FJpeg, FQuality, FGrayscale, bytes);
  };
  try {
    for (uint32_t i = 0; i < workers; ++i) FWorkers.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // Fewer threads than asked (none: each picture is written as it is added).
  }
  FLimit = 2 * FWorkers.size();
}

OrderedPictureWriter::~OrderedPictureWriter() { Finish(); }

std::vector<uint32_t> OrderedPictureWriter::Buffer() {
  std::unique_lock<std::mutex> hold(FLock);
  // Memory touched for the first time is slow to come (each page faulted in): a few buffers go
  // round, each given back once its picture is encoded.
  FChanged.wait(hold, [&] { return !FBuffers.empty() || FBuffersMade < FWorkers.size() + 2; });
  if (FBuffers.empty()) {
    ++FBuffersMade;
    return {};
  }
  std::vector<uint32_t> buffer = std::move(FBuffers.back());
  FBuffers.pop_back();
  return buffer;
}

void OrderedPictureWriter::Add(Picture picture) {
  Item item;
  item.Image = std::move(picture);
  Queue(std::move(item));
}

void OrderedPictureWriter::Fail(const std::string& line) {
  Item item;
  item.Line = line;
  Queue(std::move(item));
}

void OrderedPictureWriter::Note(const std::string& line) {
  Item item;
  item.Line = line;
  item.Counted = false;
  Queue(std::move(item));
}

void OrderedPictureWriter::Queue(Item item) {
  std::unique_lock<std::mutex> hold(FLock);
  item.Turn = FNextTurn++;
  if (FWorkers.empty()) {
    // No worker: the item is written here, its turn being the only one under way.
    hold.unlock();
    Write(item, FBytes);
    return;
  }
  FChanged.wait(hold, [&] { return item.Turn - FDone < FLimit; });
  FQueue.push_back(std::move(item));
  FChanged.notify_all();
}

void OrderedPictureWriter::Finish() {
  {
    std::unique_lock<std::mutex> hold(FLock);
    FChanged.wait(hold, [&] { return FDone == FNextTurn; });
    FStopping = true;
    FChanged.notify_all();
  }
  for (std::thread& worker : FWorkers) worker.join();
  FWorkers.clear();
}

void OrderedPictureWriter::Work() {
  std::vector<uint8_t> bytes;  // the encoder's output, its storage kept from picture to picture
  for (;;) {
    Item item;
    {
      std::unique_lock<std::mutex> hold(FLock);
      FChanged.wait(hold, [&] { return FStopping || !FQueue.empty(); });
      if (FQueue.empty()) return;
      item = std::move(FQueue.front());
      FQueue.pop_front();
    }
    Write(item, bytes);
  }
}

// Encodes the picture and writes it to a flushed temporary at once; then, in its turn (every
// item before it done), names it and logs its line.
void OrderedPictureWriter::Write(Item& item, std::vector<uint8_t>& bytes) {
  std::string line = item.Line;
  std::unique_ptr<ORN_export::PictureFileWrite> file;
  if (line.empty()) {
    const Picture& p = item.Image;
    std::string error;
    // A picture that cannot be made (no memory for a large one) fails alone: an exception
    // left to the worker thread ended the whole export with std::terminate.
    try {
      if (p.Width <= 0 || p.Height <= 0 || p.Pixels.size() != size_t(p.Width) * size_t(p.Height)) {
        error = "the picture is empty";
      } else if (!FEncode(p, bytes) || bytes.empty()) {
        error = "cannot encode the picture for " + p.Target;
      } else {
        file = std::make_unique<ORN_export::PictureFileWrite>(p.Target);
        if (!file->Prepare(bytes, error)) file.reset();
      }
    } catch (...) {
      file.reset();
      bytes = std::vector<uint8_t>();  // what the encoder had of the picture is let go
      error = "cannot encode the picture for " + p.Target;
    }
    if (!error.empty()) line = "Picture " + p.Target + " not written: " + error;
  }
  std::unique_lock<std::mutex> hold(FLock);
  // The buffer serves the next picture.
  if (!item.Image.Pixels.empty()) FBuffers.push_back(std::move(item.Image.Pixels));
  FChanged.notify_all();
  FChanged.wait(hold, [&] { return FDone == item.Turn; });
  // Only this item's turn runs now: the others wait for theirs.
  hold.unlock();
  std::string error;
  try {
    if (file && !file->Commit(error)) line = "Picture " + item.Image.Target + " not written: " + error;
  } catch (...) {
    // Its turn must pass whatever happens, or every later picture would wait for it.
    line = "Picture " + item.Image.Target + " not written: cannot write " + item.Image.Target;
  }
  file.reset();
  if (!line.empty()) FLog << line << '\n';
  hold.lock();
  if (item.Counted) ++(line.empty() ? FWritten : FFailed);
  ++FDone;
  FChanged.notify_all();
}

}  // namespace snapsheaf
