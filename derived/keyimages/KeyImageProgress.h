// The progress of key-image archiving in the main window's status line: batches of marked
// files add to the maximum, each reported object (message 0x8407) moves it on, and the last one
// of all batches ends the run with success or failure and resets the gauge to 1/1/1.
#pragma once

#include <cstdint>

namespace ORN_key_images {

class TanKeyImageProgress {
 public:
  enum class TOutcome { Running, Succeeded, Failed };

  // A batch of `count` marked files; with `syncProgress` the progress is set to the count of
  // objects reported so far (the folder archiving does so).
  void AddBatch(int32_t count, bool syncProgress);
  // One reported object: a result other than 0 is a failure.
  TOutcome Report(int64_t result);
  // A batch of `count` that was never handed over: nothing will report its objects, so they
  // leave the maximum (a later batch could not end otherwise). False when no other batch is
  // still running: the gauge is then reset to 1/1/1.
  bool WithdrawBatch(int32_t count);

  int32_t MinValue() const { return FMin; }
  int32_t MaxValue() const { return FMax; }
  int32_t Progress() const { return FProgress; }
  bool Visible() const { return FVisible; }
  // The numbers of the caption: objects done and objects expected.
  int32_t Done() const { return FProgress - 1; }
  int32_t Expected() const { return FMax - 1; }

 private:
  int32_t FMin = 1, FMax = 1, FProgress = 1;
  int32_t FReported = 1;
  bool FAllSucceeded = true;
  bool FVisible = false;
};

}  // namespace ORN_key_images
