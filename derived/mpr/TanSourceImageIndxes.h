// The positions in the source stack an MPR slice was computed from: a first position and a count
// of consecutive ones.
#pragma once

#include <cstdint>

#include "derived/mpr/IStreamed.h"

namespace ORN_vistrel {

class ISourceImageIndxes : public IStreamed {
 public:
  virtual bool IsEmpty() const = 0;
  virtual int32_t GetCount() const = 0;
  virtual void SetCount(int32_t v) = 0;
  virtual int32_t GetFirst() const = 0;
  virtual void SetFirst(int32_t v) = 0;
  // first + i for i below the count (compared unsigned), else -1.
  virtual int32_t IndexAt(uint32_t i) const = 0;

 protected:
  ~ISourceImageIndxes() = default;
};

class TanSourceImageIndxes final : public ISourceImageIndxes {
 public:
  bool IsEmpty() const override { return FCount == 0; }
  int32_t GetCount() const override { return FCount; }
  void SetCount(int32_t v) override { FCount = v; }
  int32_t GetFirst() const override { return FFirst; }
  void SetFirst(int32_t v) override { FFirst = v; }
  int32_t IndexAt(uint32_t i) const override { return i < uint32_t(FCount) ? int32_t(uint32_t(FFirst) + i) : -1; }
  bool Read(std::istream& in) override;
  bool Write(std::ostream& out) const override;

 private:
  int32_t FFirst = 0, FCount = 0;
};

}  // namespace ORN_vistrel
