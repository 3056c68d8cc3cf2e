// Reader of the private pixel-data index kept in (0002,0102): for each frame the absolute file
// offset and the length of each of its fragments. A missing, foreign or malformed index reads
// as an empty object.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace ORN_dicom {

// A forward declaration is enough here, since the constructor takes the file by reference.
class TanDicomFileObject;

// Parse accepts an index only when its title equals this text exactly, so changing it makes
// existing indexes read as empty.
inline constexpr const char* kPrivatePixelDataTitle = "ORN_PRIVATE_PIXEL_DATA_TITLE";

class iPRIVATE_PIXEL_DATA_INFO_FRAME {
 public:
  virtual bool IsEmpty() const = 0;
  virtual uint32_t GetTotalLength() const = 0;
  virtual uint32_t GetFrameOffset() const = 0;  // throws std::out_of_range "vector" without fragments
  virtual uint32_t GetFragmentCount() const = 0;
  virtual uint32_t& FragmentOffset(uint32_t i) = 0;
  virtual uint32_t& FragmentLength(uint32_t i) = 0;

 protected:
  // Protected and not virtual: a frame cannot be deleted through this interface, because the frame
  // set owns it by value.
  ~iPRIVATE_PIXEL_DATA_INFO_FRAME() = default;
};

// Fragment i is described by FOffsets[i] and FLengths[i] together. Parse gives both vectors the
// same size, at least 1, and code that changes one must change the other, since the emptiness test
// and the count look at FOffsets alone.
class TanPrivatePixelDataInfoFrame final : public iPRIVATE_PIXEL_DATA_INFO_FRAME {
 public:
  bool IsEmpty() const override { return FOffsets.empty(); }
  uint32_t GetTotalLength() const override;
  // The frame begins where its first fragment does; the offsets are not compared to find the
  // smallest.
  uint32_t GetFrameOffset() const override {
    if (FOffsets.empty()) throw std::out_of_range("vector");
    return FOffsets[0];
  }
  uint32_t GetFragmentCount() const override { return static_cast<uint32_t>(FOffsets.size()); }
  // The index is not checked here, unlike Frame in the set: i must be below GetFragmentCount().
  uint32_t& FragmentOffset(uint32_t i) override { return FOffsets[i]; }
  uint32_t& FragmentLength(uint32_t i) override { return FLengths[i]; }

  std::vector<uint32_t> FOffsets;
  std::vector<uint32_t> FLengths;
};

class iPRIVATE_PIXEL_DATA_INFO_FRAME_SET {
 public:
  virtual bool IsEmpty() const = 0;
  virtual uint32_t GetCount() const = 0;
  virtual iPRIVATE_PIXEL_DATA_INFO_FRAME& Frame(uint32_t i) = 0;  // throws std::out_of_range "vector"
  virtual const iPRIVATE_PIXEL_DATA_INFO_FRAME& Frame(uint32_t i) const = 0;
  virtual iPRIVATE_PIXEL_DATA_INFO_FRAME& First() = 0;
  virtual const iPRIVATE_PIXEL_DATA_INFO_FRAME& First() const = 0;
  virtual iPRIVATE_PIXEL_DATA_INFO_FRAME& Last() = 0;
  virtual const iPRIVATE_PIXEL_DATA_INFO_FRAME& Last() const = 0;

 protected:
  ~iPRIVATE_PIXEL_DATA_INFO_FRAME_SET() = default;
};

class TanPrivatePixelDataInfoFrameSet final : public iPRIVATE_PIXEL_DATA_INFO_FRAME_SET {
 public:
  bool IsEmpty() const override { return FFrames.empty(); }
  uint32_t GetCount() const override { return static_cast<uint32_t>(FFrames.size()); }
  iPRIVATE_PIXEL_DATA_INFO_FRAME& Frame(uint32_t i) override { return FFrames[Checked(i)]; }
  const iPRIVATE_PIXEL_DATA_INFO_FRAME& Frame(uint32_t i) const override {
    return FFrames[Checked(i)];
  }
  // First and Last need a set that is not empty, as front() and back() on an empty vector are
  // undefined; test IsEmpty() before calling them.
  iPRIVATE_PIXEL_DATA_INFO_FRAME& First() override { return FFrames.front(); }
  const iPRIVATE_PIXEL_DATA_INFO_FRAME& First() const override { return FFrames.front(); }
  iPRIVATE_PIXEL_DATA_INFO_FRAME& Last() override { return FFrames.back(); }
  const iPRIVATE_PIXEL_DATA_INFO_FRAME& Last() const override { return FFrames.back(); }

  std::vector<TanPrivatePixelDataInfoFrame> FFrames;

 private:
  // Valid indexes run from 0 to the count less one: with 3 frames, 2 passes and 3 throws.
  size_t Checked(uint32_t i) const {
    if (i >= FFrames.size()) throw std::out_of_range("vector");
    return i;
  }
};

// Reading happens wholly in the constructor, which copies the numbers into its own vectors.
// Afterwards either FTitle holds the expected title and there is at least one frame, each with at
// least one fragment, or both the title and the set are empty.
class TanPrivatePixelDataInfo {
 public:
  explicit TanPrivatePixelDataInfo(TanDicomFileObject& file);
  // Copying is ruled out because FFrames refers to this object's own FFrameSet; a memberwise copy
  // would refer to the source's set and dangle once the source is gone.
  TanPrivatePixelDataInfo(const TanPrivatePixelDataInfo&) = delete;
  TanPrivatePixelDataInfo& operator=(const TanPrivatePixelDataInfo&) = delete;

  // The same frames as FFrameSet, seen through the interface. It is bound before FFrameSet is
  // constructed, which is allowed as long as the reference is not used until then.
  iPRIVATE_PIXEL_DATA_INFO_FRAME_SET& FFrames;
  TanPrivatePixelDataInfoFrameSet FFrameSet;
  std::string FTitle;

 private:
  void Parse(const unsigned char* bytes, uint32_t length);
  void Empty();
};

}  // namespace ORN_dicom
