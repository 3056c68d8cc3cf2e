// The VOI LUT object: a linear or sigmoid window (centre, width, explanation) or a table of 8-
// or 16-bit entries. Windows clip (linear) or squash (sigmoid) the input; tables clamp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dicom/modules/TanCollection.h"
#include "dicom/modules/TanLUTData.h"
#include "dicom/modules/TanLUTObjectBasis.h"
#include "dicom/modules/TanLUTTableDataBasis.h"

namespace ndl {

// Implemented both by the stored data forms and by the object that owns one, which lets the object
// forward these calls to its data.
class iVOI_LUT_BASIS : public iLUT {
 public:
  virtual long double GetFirstMapped() const = 0;
  virtual long double GetLastMapped() const = 0;
  virtual long double GetMinValue() const = 0;
  virtual long double GetMaxValue() const = 0;
  virtual uint8_t GetDataKind() const = 0;  // 0 none, 1 table, 2 linear, 3 sigmoid
};

// The editing side. The bool results are false when nothing usable was set; whether the old data
// then survives depends on the cause, as Replace below shows.
class iDICOM_VOI_LUT : public iVOI_LUT_BASIS {
 public:
  virtual bool SetTable8(const unsigned char* entries, int32_t count, int32_t first, const char16_t* explanation) = 0;
  virtual bool SetTable16(const unsigned short* entries, int32_t count, int32_t first, const char16_t* explanation) = 0;
  virtual bool SetLinearWindow(double center, double width, const char16_t* explanation) = 0;
  virtual bool SetSigmoidWindow(int32_t bits, double center, double width, const char16_t* explanation) = 0;
  virtual iDICOM_VOI_LUT& Clear() = 0;
  virtual bool Assign(const iDICOM_VOI_LUT& other) = 0;
  virtual iDICOM_VOI_LUT& operator=(const iDICOM_VOI_LUT& other) = 0;
};

}  // namespace ndl

namespace ndl_impl {

// State and queries shared by the linear and sigmoid windows, with N as the data kind. A width of
// 0 is the empty state, whatever the centre and explanation hold.
template <uint8_t N>
class TanVOILUTLinearDataBasis : public ndl::iVOI_LUT_BASIS {
 public:
  TanVOILUTLinearDataBasis(double center, double width, const char16_t* explanation)
      : FCenter(center), FWidth(width), FExplanation(explanation ? explanation : u"") {}
  bool IsEmpty() const override { return FWidth == 0.0; }
  const void* GetData() const override { return nullptr; }
  // The width cut to a whole number stands in for an entry count: 400.5 gives 400.
  int32_t GetCount() const override { return static_cast<int32_t>(FWidth); }
  int32_t GetBytesPerEntry() const override { return -1; }
  // The cast accepts only the same N, so a linear window never equals a sigmoid one even when the
  // numbers agree. Centre and width are compared exactly, without tolerance.
  bool IsEqual(const ndl::iLUT_GENERAL* other) const override {
    const auto* o = dynamic_cast<const TanVOILUTLinearDataBasis*>(other);
    return o != nullptr && FCenter == o->FCenter && FWidth == o->FWidth && FExplanation == o->FExplanation;
  }
  // Points into the object's own string, so the pointer is good only until the explanation is
  // changed or the data is replaced or destroyed.
  const char16_t* GetExplanation() const override { return FExplanation.c_str(); }
  ndl::iLUT& SetExplanation(const char16_t* text) override {
    FExplanation = text ? text : u"";
    return *this;
  }
  // The edges lie half a width on either side of the centre: centre 40 and width 400 give -160
  // here and 240 for GetLastMapped. Writing a window works back from these edges to its centre and
  // width.
  long double GetFirstMapped() const override { return FCenter - FWidth * 0.5; }
  long double GetLastMapped() const override { return FCenter + FWidth * 0.5; }
  long double GetMinValue() const override { return GetFirstMapped(); }
  long double GetMaxValue() const override { return GetLastMapped(); }
  uint8_t GetDataKind() const override { return N; }
  double GetCenter() const { return FCenter; }
  double GetWidth() const { return FWidth; }

 protected:
  double FCenter;
  double FWidth;
  // An owned copy of the caller's text. A null pointer is stored as empty text, so GetExplanation
  // never returns null for a window.
  std::u16string FExplanation;
};

// Kind 2. Map returns input values clipped to the window's edges, so its output stays on the
// input's scale.
class TanVOILinearData : public TanVOILUTLinearDataBasis<2> {
 public:
  using TanVOILUTLinearDataBasis::TanVOILUTLinearDataBasis;
  int32_t Map(int32_t x) const override;
};

// Kind 3. Needs a bit count besides the window, because its output runs from 0 towards a maximum
// that does not depend on centre or width.
class TanVOISigmoidData : public TanVOILUTLinearDataBasis<3> {
 public:
  TanVOISigmoidData(int32_t bits, double center, double width, const char16_t* explanation);
  int32_t Map(int32_t x) const override;
  double GetOutputMax() const { return FOutputMax; }

 private:
  // Computed once from the bit count in the constructor, since the bit count itself is not kept.
  double FOutputMax;
};

// Kind 1. Owns the table handed to it; the kind is returned by an override because this basis has
// no N parameter.
class TanVOITableData : public TanLUTTableDataBasis<ndl::iVOI_LUT_BASIS> {
 public:
  explicit TanVOITableData(std::unique_ptr<iLUT_DATA> table) : TanLUTTableDataBasis(std::move(table)) {}
  bool IsEqual(const ndl::iLUT_GENERAL* other) const override;
  uint8_t GetDataKind() const override { return 1; }
};

// A deep copy of any VOI data form; null for null.
std::unique_ptr<ndl::iVOI_LUT_BASIS> CopyVOIData(const ndl::iVOI_LUT_BASIS* data);

// Owns at most one data form in FData, with null for empty. The window and table setters all pass
// through Replace, so they share one rule for failure, and copies never share data.
template <class A = std::allocator<void>>
class TanVOIObject : public TanLUTObjectBasis<TanVOIObject<A>, ndl::iDICOM_VOI_LUT, ndl::iVOI_LUT_BASIS> {
  using Basis = TanLUTObjectBasis<TanVOIObject<A>, ndl::iDICOM_VOI_LUT, ndl::iVOI_LUT_BASIS>;

 public:
  TanVOIObject() = default;
  // Copying an empty object gives an empty object, because CopyVOIData returns null for null.
  TanVOIObject(const TanVOIObject& other) : Basis(CopyVOIData(other.FData.get())) {}
  explicit TanVOIObject(std::unique_ptr<ndl::iVOI_LUT_BASIS> data) : Basis(std::move(data)) {}
  // The cast picks the interface overload; without it this operator would call itself endlessly.
  TanVOIObject& operator=(const TanVOIObject& other) {
    operator=(static_cast<const ndl::iDICOM_VOI_LUT&>(other));
    return *this;
  }
  ~TanVOIObject() override = default;

  // An object without data answers 0 to this and the next four queries, so a 0 edge is only
  // meaningful when GetDataKind is not 0.
  long double GetFirstMapped() const override { return FData ? FData->GetFirstMapped() : 0; }
  long double GetLastMapped() const override { return FData ? FData->GetLastMapped() : 0; }
  long double GetMinValue() const override { return FData ? FData->GetMinValue() : 0; }
  long double GetMaxValue() const override { return FData ? FData->GetMaxValue() : 0; }
  uint8_t GetDataKind() const override { return FData ? FData->GetDataKind() : 0; }

  bool SetTable8(const unsigned char* entries, int32_t count, int32_t first, const char16_t* explanation) override {
    return SetTable(entries, count, first, explanation);
  }
  bool SetTable16(const unsigned short* entries, int32_t count, int32_t first, const char16_t* explanation) override {
    return SetTable(entries, count, first, explanation);
  }
  // A width of 0 makes empty data, so the call returns false and also removes whatever the object
  // held.
  bool SetLinearWindow(double center, double width, const char16_t* explanation) override {
    return Replace([&] { return std::make_unique<TanVOILinearData>(center, width, explanation); });
  }
  bool SetSigmoidWindow(int32_t bits, double center, double width, const char16_t* explanation) override {
    return Replace([&] { return std::make_unique<TanVOISigmoidData>(bits, center, width, explanation); });
  }
  TanVOIObject& Clear() override {
    FData.reset();
    return *this;
  }
  // Refuses an empty source or a foreign implementation and keeps the present data. The copy is
  // finished before the old data is released, so a failed copy changes nothing and self-assignment
  // works.
  bool Assign(const ndl::iDICOM_VOI_LUT& other) override {
    try {
      const auto* o = dynamic_cast<const TanVOIObject*>(&other);
      if (o == nullptr || o->IsEmpty()) return false;
      FData = CopyVOIData(o->FData.get());
      return true;
    } catch (...) {
      return false;
    }
  }
  // Differs from Assign: an empty source or a foreign implementation empties this object, and an
  // exception from copying is passed on.
  TanVOIObject& operator=(const ndl::iDICOM_VOI_LUT& other) override {
    if (&other == this) return *this;
    const auto* o = dynamic_cast<const TanVOIObject*>(&other);
    FData = o != nullptr ? CopyVOIData(o->FData.get()) : nullptr;
    return *this;
  }

  // The object keeps ownership. The pointer dangles after the next successful setter, Clear or
  // assignment.
  const ndl::iVOI_LUT_BASIS* Data() const { return FData.get(); }

 private:
  // Runs make before touching FData, so an exception returns false with the old data intact. Data
  // that was built but is empty also returns false, yet by then the old data is gone and the
  // object ends up empty. The make function must not return null, since the result is used at
  // once.
  template <class F>
  bool Replace(F make) {
    std::unique_ptr<ndl::iVOI_LUT_BASIS> data;
    try {
      data = make();
    } catch (...) {
      return false;
    }
    FData = std::move(data);
    if (FData->IsEmpty()) {
      FData.reset();
      return false;
    }
    return true;
  }
  // Checks the sign before the conversion to uint32_t, where a count of -1 would turn into
  // 4294967295. A refusal at this point leaves the current data alone.
  template <class T>
  bool SetTable(const T* entries, int32_t count, int32_t first, const char16_t* explanation) {
    if (entries == nullptr || count <= 0) return false;
    return Replace([&] {
      return std::make_unique<TanVOITableData>(std::make_unique<TanLUTData<T>>(
          entries, static_cast<uint32_t>(count), first, explanation ? explanation : u""));
    });
  }

  using Basis::FData;
};

template <class A = std::allocator<TanVOIObject<>>>
using TanVOILUTCollection = TanCollection<ndl::iDICOM_VOI_LUT, TanVOIObject<>, A>;

}  // namespace ndl_impl

namespace ndl {

// Stateless. Each method returns a new object owned by the caller, or null when its construction
// throws.
class TanVOILUTFactory {
 public:
  iDICOM_VOI_LUT* CreateDefault() const;
  iDICOM_VOI_LUT* CreateCopy(const iDICOM_VOI_LUT& other) const;
  iDICOM_VOI_LUT* CreateLinear(double center, double width, const char16_t* explanation) const;
  iDICOM_VOI_LUT* CreateSigmoid(int32_t bits, double center, double width, const char16_t* explanation) const;
  iDICOM_VOI_LUT* CreateTable8(const unsigned char* entries, int32_t count, int32_t first,
                               const char16_t* explanation) const;
  iDICOM_VOI_LUT* CreateTable16(const unsigned short* entries, int32_t count, int32_t first,
                                const char16_t* explanation) const;
};

}  // namespace ndl
