// The screen-capture data block of the rendering engine: a 152-byte header describing the
// picture, N image identification records of 136 bytes (N at offset 152) and the pixel rows.
// The reader copies the header and records and keeps the pixels in a buffer of its own; with
// the reorder flag, bottom-up rows become top-down and blue-green-red samples red-green-blue.
//
// Every size is computed in 64 bits and checked against the block's byte count before any
// buffer is allocated or any byte copied, so a hostile header can neither overflow a size nor
// make the reader allocate more than the block holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ORN_image {

#pragma pack(push, 1)
struct TgbSCHeader {
  int32_t Rows;
  int32_t Columns;
  int32_t SamplesPerPixel;
  int32_t BitsAllocated;
  int32_t BitsStored;
  int32_t PlanarConfiguration;
  int32_t PixelRepresentation;
  int32_t SmallestValue;
  int32_t LargestValue;
  int32_t ReconstructionFlag;
  char PhotometricInterpretation[72];
  double ColumnSpacing;
  double RowSpacing;
  char PatientOrientation[24];
};

struct TgbSCImageID {
  char SOPClassUID[65];
  char SOPInstanceUID[65];
  uint8_t Reserved[2];
  int32_t FrameIndex;

  void Clear();
  // 136 bytes of a block, after clearing.
  void Assign(const void* record);
  // The texts up to their first NUL, never past their field.
  std::string ClassUid() const;
  std::string InstanceUid() const;
};
#pragma pack(pop)

static_assert(sizeof(TgbSCHeader) == 152 && offsetof(TgbSCHeader, ColumnSpacing) == 112 &&
              offsetof(TgbSCHeader, PatientOrientation) == 128);
static_assert(sizeof(TgbSCImageID) == 136 && offsetof(TgbSCImageID, FrameIndex) == 132);

inline constexpr uint64_t kSCHeaderBytes = 156;  // the header and N
inline constexpr uint64_t kSCImageIDBytes = 136;

class TgbSCDataBasis {
 public:
  const TgbSCHeader& Header() const { return FHeader; }
  int32_t ImageIDCount() const { return int32_t(FImageIDs.size()); }

 protected:
  TgbSCHeader FHeader{};
  std::vector<TgbSCImageID> FImageIDs;
};

class TgbSCDataReader : public TgbSCDataBasis {
 public:
  TgbSCDataReader() = default;
  ~TgbSCDataReader();
  TgbSCDataReader(const TgbSCDataReader&) = delete;
  TgbSCDataReader& operator=(const TgbSCDataReader&) = delete;

  // True when header, records and pixels were read completely.
  bool Read(const void* block, int64_t byteCount, bool reorder);
  // The bytes the block takes (156 + 136·N + P), 0 on failure; a run of blocks is walked by
  // adding the result to the pointer and taking it from the count.
  uint64_t ReadNext(const void* block, int64_t byteCount, bool reorder);
  // Header and records: the offset of the pixel data (156 + 136·N), 0 on failure.
  uint64_t ReadHeader(const void* block, int64_t byteCount);

  const TgbSCImageID* GetImageID(int32_t index) const;
  std::string GetPhotometricInterpretation() const;
  std::string GetPatientOrientation() const;
  // P of the header when a pixel buffer is held, else 0.
  uint64_t GetPixelDataSize() const;
  const uint8_t* GetPixelData() const { return FPixels; }

  // P of the header, 0 when the header gives no positive size that fits in memory.
  uint64_t PixelDataSizeOfHeader() const;
  // Releases the held buffer and allocates one of P bytes; P, or 0 when that fails.
  uint64_t AllocatePixelBuffer();
  void ReleasePixelBuffer();

 private:
  bool Reorder();

  uint8_t* FPixels = nullptr;
  uint64_t FPixelSize = 0;
};

}  // namespace ORN_image
