// The pixels of an MPR slice: a 32-bit byte count and the bytes. A count larger than the bytes
// left in the stream fails before anything is allocated (in a stream that cannot tell, such as a
// pipe, after at most 1 MiB beyond the bytes that came).
#pragma once

#include <cstdint>
#include <vector>

#include "derived/mpr/IStreamed.h"

namespace ORN_vistrel {

class IPixelData : public IStreamed {
 public:
  virtual const uint8_t* GetData() const = 0;
  virtual uint32_t GetSize() const = 0;
  virtual void Assign(const void* data, uint32_t size) = 0;

 protected:
  ~IPixelData() = default;
};

class TanPixelData final : public IPixelData {
 public:
  const uint8_t* GetData() const override { return FBytes.empty() ? nullptr : FBytes.data(); }
  uint32_t GetSize() const override { return uint32_t(FBytes.size()); }
  void Assign(const void* data, uint32_t size) override;
  // The count must not exceed the bytes left in the stream; a stream that cannot tell is read
  // in pieces of 1 MiB, so a count beyond its end costs at most one piece more.
  bool Read(std::istream& in) override;
  bool Write(std::ostream& out) const override;

 private:
  std::vector<uint8_t> FBytes;
};

}  // namespace ORN_vistrel
