/*
 * Decodes a private element of the file's meta group into lists of fragment offsets and lengths
 * per frame. The constructor finds the element and hands its bytes to Parse, which reads numbers
 * through Take and sizes the lists as their counts arrive. The result is all or nothing: a failed
 * check or an exception ends in Empty.
 */
#include "dicom/io/file/TanPrivatePixelDataInfo.h"

#include <cstring>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/io/factory/TanDDEFactoryBasis.h"
#include "dicom/io/file/TanDicomFileObject.h"

namespace ORN_dicom {

namespace {
constexpr uint32_t kIndexTag = tag::PrivateInformation;

// Little-endian numbers from the reader; false when the value ends first.
template <class T>
bool Take(TanByteReader& reader, T& out) {
  if (reader.FRemaining < sizeof(T)) return false;
  out = 0;
  // The lowest byte comes first: 34 12 in hex gives 0x1234.
  for (unsigned i = 0; i < sizeof(T); ++i) out = static_cast<T>(out | T(reader.FCursor[i]) << (8 * i));
  reader.FCursor += sizeof(T);
  reader.FRemaining -= sizeof(T);
  return true;
}
}  // namespace

uint32_t TanPrivatePixelDataInfoFrame::GetTotalLength() const {
  uint32_t total = 0;
  for (uint32_t l : FLengths) total += l;
  return total;
}

TanPrivatePixelDataInfo::TanPrivatePixelDataInfo(TanDicomFileObject& file) : FFrames(FFrameSet) {
  TanIOD& meta = file.FMetaGroup;
  const int32_t cursor = meta.FCursor;
  // The search starts at the set's cursor, so it is moved to the beginning and then put back,
  // leaving the caller's own iteration undisturbed.
  meta.FCursor = 0;
  iDDE* index = meta.FindFromCursor(kIndexTag);
  meta.FCursor = cursor;
  if (index == nullptr) return;
  const unsigned char* data = index->GetData();
  const uint32_t length = index->GetLength();
  if (data != nullptr && length != 0) Parse(data, length);
}

void TanPrivatePixelDataInfo::Empty() {
  FFrameSet.FFrames.clear();
  FTitle.clear();
}

// After the title come a 16-bit frame count and, for each frame, a 16-bit fragment count n, n
// offsets and then n lengths of 32 bits. A frame of 2 fragments takes 2 + 8 + 8 = 18 bytes. Bytes
// after the last frame are ignored.
void TanPrivatePixelDataInfo::Parse(const unsigned char* bytes, uint32_t length) {
  try {
    TanByteReader reader{bytes, length};
    // A title without its NUL inside the value is malformed.
    if (std::memchr(bytes, 0, length) == nullptr) return Empty();
    FTitle = ReadCString(reader);
    if (FTitle != kPrivatePixelDataTitle) return Empty();
    uint16_t frames = 0;
    if (!Take(reader, frames) || frames == 0) return Empty();
    FFrameSet.FFrames.resize(frames);
    for (TanPrivatePixelDataInfoFrame& frame : FFrameSet.FFrames) {
      uint16_t n = 0;
      if (reader.FRemaining == 0 || !Take(reader, n) || n == 0) return Empty();
      frame.FOffsets.resize(n);
      frame.FLengths.resize(n);
      for (uint32_t& o : frame.FOffsets)
        if (!Take(reader, o)) return Empty();
      for (uint32_t& l : frame.FLengths)
        if (!Take(reader, l)) return Empty();
    }
  } catch (...) {
    Empty();
  }
}

}  // namespace ORN_dicom
