// The pictures of a job encoded and written by worker threads, each file taking its name in the
// job's order: the pictures on the disk are always the first ones of the job, whole, as when they
// are written one after the other, while several are encoded and flushed to the disk at once.
// The log's lines come in the job's order too.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "derived/export/PictureFile.h"

namespace snapsheaf {

class OrderedPictureWriter {
 public:
  struct Picture {
    std::vector<uint32_t> Pixels;  // top-down 0xAARRGGBB, Width x Height
    int Width = 0, Height = 0;
    std::string Target;            // the file's path
  };

  // `workers` threads (none: each picture is written as it is added).
  OrderedPictureWriter(bool jpeg, int quality, bool grayscale, std::ostream& log, uint32_t workers);
  ~OrderedPictureWriter();  // Finish
  OrderedPictureWriter(const OrderedPictureWriter&) = delete;
  OrderedPictureWriter& operator=(const OrderedPictureWriter&) = delete;

  // A pixel buffer for the next picture: one an encoded picture gave back, so that the
  // pictures reuse the same few buffers (it waits for one when as many as workers and two are
  // under way).
  std::vector<uint32_t> Buffer();
  // Hands a picture over; waits while twice as many pictures as workers are under way.
  void Add(Picture picture);
  // A picture that is not written: `line` goes to the log in its turn and it counts as failed.
  void Fail(const std::string& line);
  // A line for the log in its turn, counting nothing.
  void Note(const std::string& line);
  // Waits until every picture is written or has failed, and ends the workers.
  void Finish();

  // Encodes a picture into the bytes of its file, false when it cannot; ORN_export::EncodePicture
  // unless the tests put in another (one that fails or throws) before the first picture.
  using Encoder = std::function<bool(const Picture& picture, std::vector<uint8_t>& bytes)>;
  void SetEncoder(Encoder encoder) { FEncode = std::move(encoder); }

  int32_t Written() const { return FWritten; }
  int32_t Failed() const { return FFailed; }

 private:
  struct Item {
    uint64_t Turn = 0;
    Picture Image;
    std::string Line;  // a failure's or note's line; empty for a picture to write
    bool Counted = true;
  };
  void Queue(Item item);
  void Work();
  void Write(Item& item, std::vector<uint8_t>& bytes);

  const bool FJpeg;
  const int FQuality;
  const bool FGrayscale;
  std::ostream& FLog;
  Encoder FEncode;
  std::mutex FLock;
  std::condition_variable FChanged;  // an item queued or done, a buffer given back, the end
  std::deque<Item> FQueue;
  std::vector<std::vector<uint32_t>> FBuffers;  // given back, free
  size_t FBuffersMade = 0;
  std::vector<std::thread> FWorkers;
  std::vector<uint8_t> FBytes;  // the encoder's output without workers
  uint64_t FNextTurn = 0;       // the turn the next item gets
  uint64_t FDone = 0;           // items whose turn has passed
  size_t FLimit = 1;
  bool FStopping = false;
  int32_t FWritten = 0, FFailed = 0;
};

}  // namespace snapsheaf
