// The print range of one stack: images first, first + (skip + 1), ... not beyond last, 1-based.
// Every change keeps 1 <= first <= last <= count and 0 <= skip <= max(0, last - first - 1), so
// a range with a skip always prints at least two images; the description follows the numbers.
#pragma once

#include <cstdint>
#include <string>

namespace vistrel {

class TsgRangeSettings {
 public:
  TsgRangeSettings() = default;
  virtual ~TsgRangeSettings() = default;

  virtual int32_t GetCount() const { return FCount; }
  virtual int32_t GetFirst() const { return FFirst; }
  virtual int32_t GetLast() const { return FLast; }
  virtual int32_t GetSkip() const { return FSkip; }
  // The whole stack; the description keeps showing the previous range until the next change.
  virtual void Reset();
  virtual void Init(int32_t count);
  // Each returns the value actually stored.
  virtual int32_t SetFirst(int32_t n);
  virtual int32_t SetLast(int32_t n);
  virtual int32_t SetSkip(int32_t n);
  virtual int32_t AddFirst(int32_t delta) { return SetFirst(FFirst + delta); }
  virtual int32_t AddLast(int32_t delta) { return SetLast(FLast + delta); }
  virtual int32_t AddSkip(int32_t delta) { return SetSkip(FSkip + delta); }
  virtual std::wstring GetText() const { return FText; }
  // An empty prefix keeps the old one; a new one shows from the next change on.
  virtual void SetPrefix(const std::wstring& prefix);
  virtual int32_t GetImageCount() const;

 private:
  void ClampSkip();
  void Rebuild();

  int32_t FCount = 1;
  int32_t FFirst = 1;
  int32_t FLast = 1;
  int32_t FSkip = 0;
  std::wstring FPrefix = L"range: ";
  std::wstring FText = L"range: empty";
};

}  // namespace vistrel
