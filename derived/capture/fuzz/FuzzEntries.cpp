/*
 * Runs arbitrary bytes through the capture-block reader, first as a single block with and without
 * reordering, then as a run of blocks, and aborts when a result contradicts itself. A block that
 * was read is inspected through the reader's accessors; an answer of 0 is a refusal and not an
 * error. Each read gets a fresh reader, so no state passes from one to the next.
 */
#include "derived/capture/fuzz/FuzzEntries.h"

#include <cstdlib>
#include <string>

#include "derived/capture/TgbSCDataReader.h"

namespace ORN_image::fuzz {
namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

// Everything a writer takes from a read block, each byte of the pixels touched.
void Inspect(const TgbSCDataReader& reader, uint64_t used, size_t size) {
  Require(used <= size);
  const uint64_t pixels = reader.GetPixelDataSize();
  Require(pixels != 0 && pixels == reader.PixelDataSizeOfHeader());
  // With one record and 12 pixel bytes, used must be 156 + 136 + 12 = 304.
  Require(kSCHeaderBytes + kSCImageIDBytes * uint64_t(reader.ImageIDCount()) + pixels == used);
  unsigned sum = 0;
  for (uint64_t i = 0; i < pixels; ++i) sum += reader.GetPixelData()[i];
  for (int32_t i = 0; i < reader.ImageIDCount(); ++i) {
    const TgbSCImageID* id = reader.GetImageID(i);
    Require(id != nullptr && id->ClassUid().size() <= 65 && id->InstanceUid().size() <= 65);
  }
  Require(reader.GetImageID(reader.ImageIDCount()) == nullptr && reader.GetImageID(-1) == nullptr);
  Require(reader.GetPhotometricInterpretation().size() <= 72 && reader.GetPatientOrientation().size() <= 24);
  (void)sum;
}

}  // namespace

int ReadCaptureInput(const uint8_t* data, size_t size) {
  for (const bool reorder : {false, true}) {
    TgbSCDataReader reader;
    const uint64_t used = reader.ReadNext(data, int64_t(size), reorder);
    if (used != 0) Inspect(reader, used, size);
  }
  int blocks = 0;
  uint64_t offset = 0;
  while (offset < size) {
    TgbSCDataReader reader;
    const uint64_t used = reader.ReadNext(data + offset, int64_t(size - offset), false);
    // A result of 0 would leave the offset where it is, so the walk ends here.
    if (used == 0) break;
    Inspect(reader, used, size - offset);
    offset += used;
    ++blocks;
  }
  return blocks;
}

}  // namespace ORN_image::fuzz
