// LUT evaluation interfaces shared by the modality, VOI and presentation LUTs, and the stored
// table of 8- or 16-bit entries with its mapped input range. Lookups clamp to the first and
// last entry and return entries zero-extended.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace ndl {

class iLUT_GENERAL {
 public:
  virtual bool IsEmpty() const = 0;
  virtual const void* GetData() const = 0;
  virtual int32_t GetCount() const = 0;
  virtual int32_t GetBytesPerEntry() const = 0;
  virtual int32_t Map(int32_t input) const = 0;
  virtual bool IsEqual(const iLUT_GENERAL* other) const = 0;
  virtual ~iLUT_GENERAL() = default;
};

class iLUT : public iLUT_GENERAL {
 public:
  virtual const char16_t* GetExplanation() const = 0;
  virtual iLUT& SetExplanation(const char16_t* text) = 0;
};

}  // namespace ndl

namespace ndl_impl {

// The table side of a LUT: Lookup works on stored entries, while Map of iLUT_GENERAL is the
// evaluation offered to callers.
class iLUT_DATA_GENERAL {
 public:
  virtual ~iLUT_DATA_GENERAL() = default;
  virtual int32_t Lookup(int32_t x) const = 0;
  virtual bool IsEqual(const iLUT_DATA_GENERAL* other) const = 0;
  virtual void Assign(const iLUT_DATA_GENERAL& other) = 0;
  virtual bool IsEmpty() const = 0;
  virtual int32_t GetFirstMapped() const = 0;
  virtual int32_t GetLastMapped() const = 0;
  virtual int32_t GetMinValue() const = 0;
  virtual int32_t GetMaxValue() const = 0;
  virtual int32_t GetCount() const = 0;
  virtual const void* GetEntries() const = 0;
  virtual int32_t GetBitsPerEntry() const = 0;
};

// The virtual base lets TanLUTData join this interface with TanLUTDataGeneral over one shared
// iLUT_DATA_GENERAL, so the lookup methods written there also serve here.
class iLUT_DATA : public virtual iLUT_DATA_GENERAL {
 public:
  ~iLUT_DATA() override = default;
  virtual const char16_t* GetExplanation() const = 0;
  virtual void SetExplanation(const char16_t* text) = 0;
};

// The depth of 10 to 15 bits that the descriptor of a table of 16-bit entries named when it was
// read; 0 for a table made in memory or read with any other depth. Reached from the LUT object,
// its data and its table alike.
class iLUT_STORED_DEPTH {
 public:
  virtual int32_t GetStoredBits() const = 0;
  virtual void SetStoredBits(int32_t bits) = 0;

 protected:
  // Protected, so that nobody can delete an object through this side interface; owners delete
  // through the LUT or table interface.
  virtual ~iLUT_STORED_DEPTH() = default;
};

template <class T, class A = std::allocator<T>>
class TanLUTDataGeneral : public virtual iLUT_DATA_GENERAL, public iLUT_STORED_DEPTH {
 public:
  // The last mapped input is first + count - 1, summed in 64 bits so that a negative first is not
  // turned into an unsigned number. First -1024 with 4096 entries ends at 3071.
  TanLUTDataGeneral(const T* entries, uint32_t count, int32_t first)
      : FFirstMapped(first), FLastMapped(static_cast<int32_t>(static_cast<int64_t>(first) + count - 1)) {
    // The entries are copied, so the caller's array may go away afterwards. A null array leaves
    // the table empty while the mapped range still follows count.
    if (entries != nullptr && count > 0) FEntries.assign(entries, entries + count);
  }
  TanLUTDataGeneral(const TanLUTDataGeneral&) = default;
  ~TanLUTDataGeneral() override = default;

  // With first 10 and entries 5, 6, 7 the range is 10 to 12: input 3 gives 5, input 11 gives 6 and
  // input 99 gives 7.
  int32_t Lookup(int32_t x) const override {
    if (x < FFirstMapped) return FEntries.empty() ? 0 : FEntries.front();
    if (x > FLastMapped) return FEntries.empty() ? 0 : FEntries.back();
    const auto index = static_cast<uint32_t>(x - FFirstMapped);
    // The range and the entries are held separately, so an input within the range is still checked
    // against the entries there are.
    if (index >= FEntries.size()) throw std::out_of_range("vector");
    return FEntries[index];
  }
  // The cast succeeds only for the same entry type, so an 8-bit table never equals a 16-bit one,
  // even with the same numbers. Null gives false.
  bool IsEqual(const iLUT_DATA_GENERAL* other) const override {
    const auto* o = dynamic_cast<const TanLUTDataGeneral*>(other);
    return o != nullptr && FEntries == o->FEntries && FFirstMapped == o->FFirstMapped && FLastMapped == o->FLastMapped;
  }
  void Assign(const iLUT_DATA_GENERAL& other) override {
    if (&other == static_cast<const iLUT_DATA_GENERAL*>(this)) return;
    // Throws std::bad_cast for a table of another entry width, before any member has changed.
    const auto& o = dynamic_cast<const TanLUTDataGeneral&>(other);
    FEntries = o.FEntries;
    FFirstMapped = o.FFirstMapped;
    FLastMapped = o.FLastMapped;
    FStoredBits = o.FStoredBits;
  }
  int32_t GetFirstMapped() const override { return FFirstMapped; }
  int32_t GetLastMapped() const override { return FLastMapped; }
  // The minimum and maximum are searched anew on each call, so keep the result when it is needed
  // in a loop.
  int32_t GetMinValue() const override { return FEntries.empty() ? 0 : *std::min_element(FEntries.begin(), FEntries.end()); }
  int32_t GetMaxValue() const override { return FEntries.empty() ? 0 : *std::max_element(FEntries.begin(), FEntries.end()); }
  // Taken from the mapped range and not from the vector; IsEmpty is what tells whether entries are
  // present.
  int32_t GetCount() const override { return FLastMapped - FFirstMapped + 1; }
  // The pointer belongs to the vector and is lost when Assign replaces the entries. Use
  // GetBitsPerEntry to choose the type to read it as.
  const void* GetEntries() const override { return FEntries.data(); }
  int32_t GetBitsPerEntry() const override { return static_cast<int32_t>(sizeof(T) * 8); }
  bool IsEmpty() const override { return FEntries.empty(); }
  int32_t GetStoredBits() const override { return FStoredBits; }
  // Depth 12 on a 16-bit table is kept; depth 8 or 16, or any depth on an 8-bit table, is stored
  // as 0.
  void SetStoredBits(int32_t bits) override { FStoredBits = sizeof(T) == 2 && bits >= 10 && bits <= 15 ? bits : 0; }

 protected:
  std::vector<T, A> FEntries;
  int32_t FFirstMapped;
  int32_t FLastMapped;
  // Not part of the table's value: equal tables may have been read with different depths.
  int32_t FStoredBits = 0;
};

template <class T, class A = std::allocator<T>>
class TanLUTData : public iLUT_DATA, public TanLUTDataGeneral<T, A> {
 public:
  TanLUTData(const T* entries, uint32_t count, int32_t first, const std::u16string& explanation)
      : TanLUTDataGeneral<T, A>(entries, count, first), FExplanation(explanation) {}
  // The most derived class must construct the virtual base itself. The interfaces hold no state,
  // so only the table and the explanation are copied.
  TanLUTData(const TanLUTData& other) : iLUT_DATA_GENERAL(), iLUT_DATA(), TanLUTDataGeneral<T, A>(other), FExplanation(other.FExplanation) {}
  ~TanLUTData() override = default;

  // An empty explanation reads as null, so setting an empty text and setting null look the same to
  // a caller.
  const char16_t* GetExplanation() const override { return FExplanation.empty() ? nullptr : FExplanation.c_str(); }
  void SetExplanation(const char16_t* text) override {
    if (text == nullptr) FExplanation.clear();
    else FExplanation = text;
  }
  bool IsEqual(const iLUT_DATA_GENERAL* other) const override {
    const auto* o = dynamic_cast<const TanLUTData*>(other);
    return o != nullptr && TanLUTDataGeneral<T, A>::IsEqual(other) && FExplanation == o->FExplanation;
  }
  void Assign(const iLUT_DATA_GENERAL& other) override {
    if (&other == static_cast<const iLUT_DATA_GENERAL*>(this)) return;
    // Runs first because it throws on a different entry width; the explanation is then still
    // untouched.
    TanLUTDataGeneral<T, A>::Assign(other);
    const auto* o = dynamic_cast<const TanLUTData*>(&other);
    // A source that has the same entry type but no explanation clears the one held here.
    if (o != nullptr) FExplanation = o->FExplanation;
    else FExplanation.clear();
  }

 private:
  std::u16string FExplanation;
};

using TanLUTData8 = TanLUTData<unsigned char>;
using TanLUTData16 = TanLUTData<unsigned short>;

}  // namespace ndl_impl
