/*
 * Splits a capture block into its header, its image ID records and a private copy of its pixels.
 * ReadNext drives the steps: ReadHeader finds where the pixels start, the header's dimensions give
 * their size, and the buffer is allocated, filled and, on request, reordered. Its result is the
 * number of bytes used, so a caller can step through blocks laid end to end; 0 means refused. The
 * getters describe the last block read, so they count only after a read that succeeded.
 */
#include "derived/capture/TgbSCDataReader.h"

#include <cstring>
#include <utility>

#include "base/memory/TanCPPAllocator.h"

namespace ORN_image {

namespace {

// Larger pictures than 4 GiB are not screen captures; this also keeps every product below
// in range of 64 bits.
constexpr uint64_t kMaxPixelBytes = uint64_t(1) << 32;

// A text that fills its field has no terminating zero, so the search stops at the field's width.
std::string FieldText(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

}  // namespace

void TgbSCImageID::Clear() { std::memset(this, 0, sizeof *this); }

void TgbSCImageID::Assign(const void* record) {
  Clear();
  std::memcpy(this, record, sizeof *this);
}

std::string TgbSCImageID::ClassUid() const { return FieldText(SOPClassUID, sizeof SOPClassUID); }
std::string TgbSCImageID::InstanceUid() const { return FieldText(SOPInstanceUID, sizeof SOPInstanceUID); }

TgbSCDataReader::~TgbSCDataReader() { ReleasePixelBuffer(); }

uint64_t TgbSCDataReader::ReadHeader(const void* block, int64_t byteCount) {
  try {
    if (block == nullptr || byteCount < int64_t(kSCHeaderBytes)) return 0;
    const auto* bytes = static_cast<const uint8_t*>(block);
    std::memcpy(&FHeader, bytes, sizeof FHeader);
    int32_t n = 0;
    std::memcpy(&n, bytes + sizeof FHeader, sizeof n);
    if (n < 0) return 0;
    // Computed in 64 bits and checked against the block before the resize, so a false record count
    // can neither wrap the offset nor cause a huge allocation.
    const uint64_t pixelOffset = kSCHeaderBytes + kSCImageIDBytes * uint64_t(n);
    if (pixelOffset > uint64_t(byteCount)) return 0;
    FImageIDs.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) FImageIDs[size_t(i)].Assign(bytes + kSCHeaderBytes + kSCImageIDBytes * uint64_t(i));
    return pixelOffset;
  } catch (...) {
    return 0;
  }
}

// For example, 512 rows, 512 columns, 1 sample and 16 bits give 4194304 bits, that is 524288
// bytes. A dimension of zero or less, or a picture above the limit, gives 0, which callers take as
// failure.
uint64_t TgbSCDataReader::PixelDataSizeOfHeader() const {
  const TgbSCHeader& h = FHeader;
  if (h.Rows <= 0 || h.Columns <= 0 || h.SamplesPerPixel <= 0 || h.BitsAllocated <= 0) return 0;
  // Bits of the picture, each product checked against the limit before it is taken.
  const uint64_t limitBits = kMaxPixelBytes * 8;
  uint64_t bits = uint64_t(h.Rows);
  for (const int32_t factor : {h.Columns, h.SamplesPerPixel, h.BitsAllocated}) {
    // Dividing the limit gives the same answer as comparing the product, without the product ever
    // overflowing.
    if (bits > limitBits / uint64_t(factor)) return 0;
    bits *= uint64_t(factor);
  }
  return bits / 8;
}

uint64_t TgbSCDataReader::ReadNext(const void* block, int64_t byteCount, bool reorder) {
  const uint64_t pixelOffset = ReadHeader(block, byteCount);
  if (pixelOffset == 0) return 0;
  // ReadHeader has made sure that the offset lies within the block, so the unsigned subtraction
  // below cannot wrap.
  const uint64_t size = PixelDataSizeOfHeader();
  // The block must hold the pixels before anything is allocated for them.
  if (size == 0 || uint64_t(byteCount) - pixelOffset < size) {
    ReleasePixelBuffer();
    return 0;
  }
  if (AllocatePixelBuffer() != size) return 0;
  std::memcpy(FPixels, static_cast<const uint8_t*>(block) + pixelOffset, size);
  if (reorder && !Reorder()) return 0;
  return pixelOffset + size;
}

bool TgbSCDataReader::Read(const void* block, int64_t byteCount, bool reorder) {
  return ReadNext(block, byteCount, reorder) != 0;
}

// Works in place on the copied pixels; the caller's block stays as it was.
bool TgbSCDataReader::Reorder() {
  const TgbSCHeader& h = FHeader;
  const uint64_t rowBits = uint64_t(h.Columns) * uint64_t(h.SamplesPerPixel) * uint64_t(h.BitsAllocated);
  // Rows that do not end on a byte cannot be exchanged byte-wise; such a block is refused
  // rather than scrambled.
  if (rowBits % 8 != 0) return false;
  const uint64_t rowBytes = rowBits / 8;
  if (rowBytes * uint64_t(h.Rows) > FPixelSize) return false;
  std::vector<uint8_t> row(rowBytes);
  // Half the row count is enough, since each step settles two rows. With 5 rows, 0 and 4 then 1
  // and 3 change places, and row 2 stays.
  for (uint64_t i = 0; i < uint64_t(h.Rows) / 2; ++i) {
    uint8_t* top = FPixels + i * rowBytes;
    uint8_t* bottom = FPixels + (uint64_t(h.Rows) - 1 - i) * rowBytes;
    std::memcpy(row.data(), top, rowBytes);
    std::memcpy(top, bottom, rowBytes);
    std::memcpy(bottom, row.data(), rowBytes);
  }
  if (h.SamplesPerPixel == 3) {
    // Blue and red change places, sample by sample whatever the sample's width.
    if (h.BitsAllocated % 8 != 0) return false;
    const uint64_t sampleBytes = uint64_t(h.BitsAllocated) / 8;
    const uint64_t groups = uint64_t(h.Rows) * uint64_t(h.Columns);
    if (groups * 3 * sampleBytes > FPixelSize) return false;
    for (uint64_t g = 0; g < groups; ++g) {
      uint8_t* pixel = FPixels + g * 3 * sampleBytes;
      // Whole samples move, so the byte order inside a 16-bit sample is kept: bytes 0-1 change
      // with 4-5, and 2-3 stay.
      std::swap_ranges(pixel, pixel + sampleBytes, pixel + 2 * sampleBytes);
    }
  }
  return true;
}

// The pointer leads into the record list, which the next read may resize or overwrite.
const TgbSCImageID* TgbSCDataReader::GetImageID(int32_t index) const {
  if (index < 0 || index >= ImageIDCount()) return nullptr;
  return &FImageIDs[size_t(index)];
}

std::string TgbSCDataReader::GetPhotometricInterpretation() const {
  return FieldText(FHeader.PhotometricInterpretation, sizeof FHeader.PhotometricInterpretation);
}

std::string TgbSCDataReader::GetPatientOrientation() const {
  return FieldText(FHeader.PatientOrientation, sizeof FHeader.PatientOrientation);
}

uint64_t TgbSCDataReader::GetPixelDataSize() const { return FPixels != nullptr ? PixelDataSizeOfHeader() : 0; }

// The old buffer goes first, so a failed allocation leaves the reader without pixels. An exception
// and a null from the allocator both end as 0.
uint64_t TgbSCDataReader::AllocatePixelBuffer() {
  ReleasePixelBuffer();
  const uint64_t size = PixelDataSizeOfHeader();
  if (size == 0) return 0;
  try {
    FPixels = static_cast<uint8_t*>(ORN_std::TanCPPAllocator().Allocate(size));
  } catch (...) {
    FPixels = nullptr;
  }
  if (FPixels == nullptr) return 0;
  FPixelSize = size;
  return size;
}

// Clearing the pointer makes a second call harmless, such as the destructor's after a refused
// block.
void TgbSCDataReader::ReleasePixelBuffer() {
  if (FPixels != nullptr) ORN_std::TanCPPAllocator().Free(FPixels);
  FPixels = nullptr;
  FPixelSize = 0;
}

}  // namespace ORN_image
