// The modality LUT element: no data, rescale data (slope, intercept, type) or table data of 8-
// or 16-bit entries. The element forwards the evaluation slots to the data it owns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dicom/modules/TanLUTData.h"
#include "dicom/modules/TanLUTObjectBasis.h"
#include "dicom/modules/TanLUTTableDataBasis.h"

namespace ndl {

// Implemented both by the data forms and, through iDICOM_MODALITY_LUT, by the element that owns
// one, which is why the element can forward each call unchanged.
class iMODALITY_LUT_BASIS : public iLUT {
 public:
  virtual bool IsSigned() const = 0;
  virtual uint8_t GetRescaleType() const = 0;
  virtual uint8_t GetDataKind() const = 0;  // 0 none, 1 table, 2 rescale
  // These four are input and output limits for a table, but rescale data returns its slope and
  // intercept through them. Check GetDataKind before reading them.
  virtual long double GetFirstMapped() const = 0;
  virtual long double GetLastMapped() const = 0;
  virtual long double GetMinValue() const = 0;
  virtual long double GetMaxValue() const = 0;
};

class iDICOM_MODALITY_LUT : public iMODALITY_LUT_BASIS {
 public:
  virtual bool SetTable8(uint8_t type, const unsigned char* entries, uint32_t count, int32_t first,
                         const char16_t* explanation) = 0;
  virtual bool SetTable16(uint8_t type, const unsigned short* entries, uint32_t count, int32_t first,
                          const char16_t* explanation) = 0;
  virtual bool SetRescale(uint8_t type, double slope, double intercept) = 0;
  virtual iDICOM_MODALITY_LUT& Clear() = 0;
  virtual bool Assign(const iDICOM_MODALITY_LUT& other) = 0;
  virtual iDICOM_MODALITY_LUT& operator=(const iDICOM_MODALITY_LUT& other) = 0;
};

}  // namespace ndl

namespace ndl_impl {

// Rescale Type / Modality LUT Type: 1 "OD", 2 "HU", 3 "US", 0 anything else.
uint8_t RescaleTypeCode(const std::string& text);
const char* RescaleTypeText(uint8_t code);

// N is the number GetDataKind reports, fixed by the class so that it cannot disagree with the data
// form.
template <uint8_t N>
class TanModalityLUTDataBasis : public ndl::iMODALITY_LUT_BASIS {
 public:
  explicit TanModalityLUTDataBasis(uint8_t type) : FRescaleType(type) {}
  uint8_t GetRescaleType() const override { return FRescaleType; }
  uint8_t GetDataKind() const override { return N; }

 protected:
  uint8_t FRescaleType;
};

// The linear form: Map computes each value from slope and intercept, so there are no entries to
// hand out.
class TanModalityRescaleData : public TanModalityLUTDataBasis<2> {
 public:
  TanModalityRescaleData(uint8_t type, double slope, double intercept)
      : TanModalityLUTDataBasis(type), FSlope(slope), FIntercept(intercept) {}
  // Only both zero counts as empty. Slope 0 with intercept 5 is a valid constant mapping.
  bool IsEmpty() const override { return FSlope == 0.0 && FIntercept == 0.0; }
  const void* GetData() const override { return nullptr; }
  // -1 marks data that has no table, while an element without any data answers 0.
  int32_t GetCount() const override { return -1; }
  int32_t GetBytesPerEntry() const override { return -1; }
  int32_t Map(int32_t x) const override;
  bool IsEqual(const ndl::iLUT_GENERAL* other) const override;
  const char16_t* GetExplanation() const override { return nullptr; }
  ndl::iLUT& SetExplanation(const char16_t*) override { return *this; }
  // Judged from the two parameters alone: slope 1 with intercept -1024 is signed, slope 1 with
  // intercept 0 is not, whatever inputs follow.
  bool IsSigned() const override { return FIntercept < 0 || FSlope < 0; }
  // Slope travels in the first and minimum slots, intercept in the last and maximum slots. They
  // are not limits of the mapping.
  long double GetFirstMapped() const override { return FSlope; }
  long double GetLastMapped() const override { return FIntercept; }
  long double GetMinValue() const override { return FSlope; }
  long double GetMaxValue() const override { return FIntercept; }
  double GetSlope() const { return FSlope; }
  double GetIntercept() const { return FIntercept; }

 private:
  double FSlope;
  double FIntercept;
};

class TanModalityTableData : public TanLUTTableDataBasis<TanModalityLUTDataBasis<1>> {
 public:
  // The table comes first because the basis class takes it and forwards the remaining arguments,
  // here the type, to TanModalityLUTDataBasis.
  TanModalityTableData(uint8_t type, std::unique_ptr<iLUT_DATA> table)
      : TanLUTTableDataBasis(std::move(table), type) {}
  bool IsEqual(const ndl::iLUT_GENERAL* other) const override;
  // Table entries are unsigned and looked up zero-extended, so no output is negative.
  bool IsSigned() const override { return false; }
};

// Owns at most one data form, and a null FData is the state without data. Setters build the new
// form completely before replacing the old one, so an exception while building leaves the element
// as it was.
template <class A = std::allocator<void>>
class TanModalityObject : public TanLUTObjectBasis<TanModalityObject<A>, ndl::iDICOM_MODALITY_LUT, ndl::iMODALITY_LUT_BASIS> {
  using Basis = TanLUTObjectBasis<TanModalityObject<A>, ndl::iDICOM_MODALITY_LUT, ndl::iMODALITY_LUT_BASIS>;

 public:
  TanModalityObject() = default;
  // Makes a deep copy; two elements never share data, and changing the explanation of one leaves
  // the other alone.
  TanModalityObject(const TanModalityObject& other) : Basis(CopyData(other)) {}
  // Takes over the data without testing it, so data that is itself empty stays in place and is
  // reported through IsEmpty.
  explicit TanModalityObject(std::unique_ptr<ndl::iMODALITY_LUT_BASIS> data) : Basis(std::move(data)) {}
  // Needed because the unique_ptr member rules out a generated copy assignment. It passes on to
  // the interface form so that both behave alike.
  TanModalityObject& operator=(const TanModalityObject& other) {
    return static_cast<TanModalityObject&>(operator=(static_cast<const ndl::iDICOM_MODALITY_LUT&>(other)));
  }
  ~TanModalityObject() override = default;

  bool IsSigned() const override { return FData && FData->IsSigned(); }
  uint8_t GetRescaleType() const override { return FData ? FData->GetRescaleType() : 0; }
  uint8_t GetDataKind() const override { return FData ? FData->GetDataKind() : 0; }
  long double GetFirstMapped() const override { return FData ? FData->GetFirstMapped() : 0; }
  long double GetLastMapped() const override { return FData ? FData->GetLastMapped() : 0; }
  long double GetMinValue() const override { return FData ? FData->GetMinValue() : 0; }
  long double GetMaxValue() const override { return FData ? FData->GetMaxValue() : 0; }

  bool SetTable8(uint8_t type, const unsigned char* entries, uint32_t count, int32_t first,
                 const char16_t* explanation) override {
    return SetTable<unsigned char>(type, entries, count, first, explanation);
  }
  bool SetTable16(uint8_t type, const unsigned short* entries, uint32_t count, int32_t first,
                  const char16_t* explanation) override {
    return SetTable<unsigned short>(type, entries, count, first, explanation);
  }
  bool SetRescale(uint8_t type, double slope, double intercept) override {
    try {
      auto data = std::make_unique<TanModalityRescaleData>(type, slope, intercept);
      // Slope and intercept both 0 remove the data already held, although the result is false. A
      // failed SetRescale is therefore not always without effect.
      if (data->IsEmpty()) {
        FData.reset();
        return false;
      }
      FData = std::move(data);
      return true;
    } catch (...) {
      return false;
    }
  }
  TanModalityObject& Clear() override {
    FData.reset();
    return *this;
  }
  // The cautious way to copy: an empty source or a foreign class gives false and keeps the present
  // data. The assignment operator clears the element in both cases.
  bool Assign(const ndl::iDICOM_MODALITY_LUT& other) override {
    try {
      const auto* o = dynamic_cast<const TanModalityObject*>(&other);
      if (o == nullptr) return false;
      // Copying before the move keeps the old data if memory runs out, and makes assigning an
      // element to itself harmless.
      TanModalityObject copy(*o);
      if (copy.IsEmpty()) return false;
      FData = std::move(copy.FData);
      return true;
    } catch (...) {
      return false;
    }
  }
  TanModalityObject& operator=(const ndl::iDICOM_MODALITY_LUT& other) override {
    if (&other == this) return *this;
    const auto* o = dynamic_cast<const TanModalityObject*>(&other);
    // The copy is finished before the old data is released. Nothing is caught here, so a failed
    // allocation reaches the caller, unlike in Assign.
    FData = o != nullptr ? CopyData(*o) : nullptr;
    return *this;
  }

  // Lets callers look at the concrete data form. The element keeps ownership, and the pointer ends
  // with the next successful set, assignment or Clear.
  const ndl::iMODALITY_LUT_BASIS* Data() const { return FData.get(); }

 private:
  // Finds the concrete class by cast, since the interface has no clone method. A new data form
  // must be added here, or copies of it come out without data.
  static std::unique_ptr<ndl::iMODALITY_LUT_BASIS> CopyData(const TanModalityObject& other) {
    if (const auto* r = dynamic_cast<const TanModalityRescaleData*>(other.FData.get()))
      return std::make_unique<TanModalityRescaleData>(*r);
    if (const auto* t = dynamic_cast<const TanModalityTableData*>(other.FData.get()))
      return std::make_unique<TanModalityTableData>(*t);
    return nullptr;
  }
  // T fixes the entry width, so SetTable8 and SetTable16 share the same checks and the same
  // handling of failures.
  template <class T>
  bool SetTable(uint8_t type, const T* entries, uint32_t count, int32_t first, const char16_t* explanation) {
    // Missing entries are refused before anything is touched, so the previous data stays, in
    // contrast to an all-zero SetRescale.
    if (entries == nullptr || count == 0) return false;
    try {
      // Entries and explanation are copied into the new table; the caller keeps its own buffers.
      auto data = std::make_unique<TanModalityTableData>(
          type, std::make_unique<TanLUTData<T>>(entries, count, first, explanation ? explanation : u""));
      FData = std::move(data);
      if (FData->IsEmpty()) {
        FData.reset();
        return false;
      }
      return true;
    } catch (...) {
      return false;
    }
  }

  using Basis::FData;
};

}  // namespace ndl_impl

namespace ndl {

class TanModalityLUTFactory {
 public:
  iDICOM_MODALITY_LUT* CreateDefault() const;
  iDICOM_MODALITY_LUT* CreateCopy(const iDICOM_MODALITY_LUT& other) const;
  iDICOM_MODALITY_LUT* CreateRescale(uint8_t type, double slope, double intercept) const;
  iDICOM_MODALITY_LUT* CreateTable8(uint8_t type, const unsigned char* entries, uint32_t count, int32_t first,
                                    const char16_t* explanation) const;
  iDICOM_MODALITY_LUT* CreateTable16(uint8_t type, const unsigned short* entries, uint32_t count, int32_t first,
                                     const char16_t* explanation) const;
};

}  // namespace ndl
