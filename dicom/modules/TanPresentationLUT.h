// The presentation LUT element: a shape (1 IDENTITY, -1 INVERSE) or a table of 8- or 16-bit
// entries.
#pragma once

#include <cstdint>
#include <memory>

#include "dicom/modules/TanLUTData.h"
#include "dicom/modules/TanLUTObjectBasis.h"
#include "dicom/modules/TanLUTTableDataBasis.h"

namespace ndl {

// Read-only queries implemented both by the stored data forms and by the object that owns one, so
// the object can answer by forwarding to its data.
class iPRESENTATION_LUT_BASIS : public iLUT {
 public:
  virtual uint8_t GetDataKind() const = 0;  // 0 none, 1 table, 2 shape
  virtual long double GetFirstMapped() const = 0;
  virtual long double GetLastMapped() const = 0;
  virtual long double GetMinValue() const = 0;
  virtual long double GetMaxValue() const = 0;
  virtual int8_t GetShape() const = 0;
};

// Adds the editing calls. The setters and Assign report failure as false, while operator= has no
// such result and, in the implementation below, lets exceptions reach the caller.
class iDICOM_PRESENTATION_LUT : public iPRESENTATION_LUT_BASIS {
 public:
  virtual bool SetTable8(const unsigned char* entries, uint32_t count, int32_t first, const char16_t* explanation) = 0;
  virtual bool SetTable16(const unsigned short* entries, uint32_t count, int32_t first,
                          const char16_t* explanation) = 0;
  virtual bool SetShape(int8_t code) = 0;
  virtual iDICOM_PRESENTATION_LUT& Clear() = 0;
  virtual bool Assign(const iDICOM_PRESENTATION_LUT& other) = 0;
  virtual iDICOM_PRESENTATION_LUT& operator=(const iDICOM_PRESENTATION_LUT& other) = 0;
};

}  // namespace ndl

namespace ndl_impl {

// Common part of the two data forms. N is the data kind, fixed by the type, so it takes no field
// and cannot change during an object's life.
template <uint8_t N>
class TanPresentationLUTDataBasis : public ndl::iPRESENTATION_LUT_BASIS {
 public:
  explicit TanPresentationLUTDataBasis(int8_t shape) : FShape(shape) {}
  uint8_t GetDataKind() const override { return N; }
  int8_t GetShape() const override { return FShape; }
  // The cast succeeds only for the same N, so a table never equals a shape, and a null argument
  // gives false. Only the shape is compared here; the table form overrides this.
  bool IsEqual(const ndl::iLUT_GENERAL* other) const override {
    const auto* o = dynamic_cast<const TanPresentationLUTDataBasis*>(other);
    return o != nullptr && o->FShape == FShape;
  }

 protected:
  int8_t FShape;
};

class TanPresentationShapeData : public TanPresentationLUTDataBasis<2> {
 public:
  using TanPresentationLUTDataBasis::TanPresentationLUTDataBasis;
  // Code 0 stands for no shape. SetShape never stores such data but leaves the object without any.
  bool IsEmpty() const override { return FShape == 0; }
  const void* GetData() const override { return nullptr; }
  // There are no entries behind a shape, so the count and the entry size are both -1 and GetData
  // is null.
  int32_t GetCount() const override { return -1; }
  int32_t GetBytesPerEntry() const override { return -1; }
  // Multiplies the input by the shape code: 100 stays 100 for code 1 and becomes -100 for code -1.
  // The product is taken in unsigned arithmetic because negating the lowest int32_t would overflow
  // a signed multiplication, which is undefined; here it wraps back to the same value.
  int32_t Map(int32_t x) const override { return static_cast<int32_t>(static_cast<uint32_t>(x) * static_cast<uint32_t>(static_cast<int32_t>(FShape))); }
  const char16_t* GetExplanation() const override { return nullptr; }
  // The text is dropped, as a shape has no place to keep one, and GetExplanation stays null.
  ndl::iLUT& SetExplanation(const char16_t*) override { return *this; }
  // These four zeros are placeholders, the same ones an empty object reports. Check GetDataKind
  // before using them as a range.
  long double GetFirstMapped() const override { return 0; }
  long double GetLastMapped() const override { return 0; }
  long double GetMinValue() const override { return 0; }
  long double GetMaxValue() const override { return 0; }
};

class TanPresentationTableData : public TanLUTTableDataBasis<TanPresentationLUTDataBasis<1>> {
 public:
  // Takes ownership of the table. The shape passed on is 1, so GetShape alone cannot tell a table
  // from an identity shape; GetDataKind can.
  explicit TanPresentationTableData(std::unique_ptr<iLUT_DATA> table)
      : TanLUTTableDataBasis(std::move(table), int8_t{1}) {}
  bool IsEqual(const ndl::iLUT_GENERAL* other) const override;
};

// A deep copy; std::runtime_error "PRESENTATION-initialization-error" for no data.
std::unique_ptr<ndl::iPRESENTATION_LUT_BASIS> CopyPresentationData(const ndl::iPRESENTATION_LUT_BASIS* data);

// Owns at most one data form through FData; null means the object is empty. Setting a table or a
// shape replaces the whole form, so the two never exist side by side, and copies are deep.
template <class A = std::allocator<void>>
class TanPresentationLUTObject : public TanLUTObjectBasis<TanPresentationLUTObject<A>, ndl::iDICOM_PRESENTATION_LUT, ndl::iPRESENTATION_LUT_BASIS> {
  using Basis = TanLUTObjectBasis<TanPresentationLUTObject<A>, ndl::iDICOM_PRESENTATION_LUT, ndl::iPRESENTATION_LUT_BASIS>;

 public:
  TanPresentationLUTObject() = default;
  explicit TanPresentationLUTObject(std::unique_ptr<ndl::iPRESENTATION_LUT_BASIS> data) : Basis(std::move(data)) {}
  // The reference cast throws std::bad_cast when the other object is a different implementation of
  // the interface.
  TanPresentationLUTObject(const ndl::iDICOM_PRESENTATION_LUT& other)  // NOLINT: copies as the interface does
      : Basis(CopyPresentationData(dynamic_cast<const TanPresentationLUTObject&>(other).FData.get())) {}
  TanPresentationLUTObject(const TanPresentationLUTObject& other) : Basis(CopyPresentationData(other.FData.get())) {}
  // The cast selects the interface overload below. Without it the call would resolve to this same
  // operator and recurse without end.
  TanPresentationLUTObject& operator=(const TanPresentationLUTObject& other) {
    operator=(static_cast<const ndl::iDICOM_PRESENTATION_LUT&>(other));
    return *this;
  }
  ~TanPresentationLUTObject() override = default;

  // Kind 0 is reported only here, when there is no data; the stored forms report 1 or 2.
  uint8_t GetDataKind() const override { return FData ? FData->GetDataKind() : 0; }
  long double GetFirstMapped() const override { return FData ? FData->GetFirstMapped() : 0; }
  long double GetLastMapped() const override { return FData ? FData->GetLastMapped() : 0; }
  long double GetMinValue() const override { return FData ? FData->GetMinValue() : 0; }
  long double GetMaxValue() const override { return FData ? FData->GetMaxValue() : 0; }
  int8_t GetShape() const override { return FData ? FData->GetShape() : 0; }

  bool SetTable8(const unsigned char* entries, uint32_t count, int32_t first, const char16_t* explanation) override {
    return SetTable(entries, count, first, explanation);
  }
  bool SetTable16(const unsigned short* entries, uint32_t count, int32_t first, const char16_t* explanation) override {
    return SetTable(entries, count, first, explanation);
  }
  // False has two meanings: code 0 empties the object, while an exception leaves the former data
  // in place, because the new data is built before FData is touched.
  bool SetShape(int8_t code) override {
    try {
      auto data = std::make_unique<TanPresentationShapeData>(code);
      FData = code == 0 ? nullptr : std::move(data);
      return code != 0;
    } catch (...) {
      return false;
    }
  }
  TanPresentationLUTObject& Clear() override {
    FData.reset();
    return *this;
  }
  // Copies into a temporary first and only then moves the result in, so any failure leaves this
  // object as it was. Assigning an object to itself also works, since the temporary has data of
  // its own.
  bool Assign(const ndl::iDICOM_PRESENTATION_LUT& other) override {
    try {
      TanPresentationLUTObject temporary(other);
      if (temporary.IsEmpty()) return false;
      FData = std::move(temporary.FData);
      return true;
    } catch (...) {
      return false;
    }
  }
  // The copy is complete before FData is replaced, so if the cast or the copy throws, the old data
  // survives. Unlike Assign, the exception is passed on.
  TanPresentationLUTObject& operator=(const ndl::iDICOM_PRESENTATION_LUT& other) override {
    if (&other == this) return *this;
    FData = CopyPresentationData(dynamic_cast<const TanPresentationLUTObject&>(other).FData.get());
    return *this;
  }

 private:
  // T is the entry type and selects the matching TanLUTData. Null entries or a zero count are
  // refused with the old data kept, and so is a construction that throws; a table that is built
  // but reports itself empty clears the object instead. A null explanation becomes empty text.
  template <class T>
  bool SetTable(const T* entries, uint32_t count, int32_t first, const char16_t* explanation) {
    if (entries == nullptr || count == 0) return false;
    try {
      auto data = std::make_unique<TanPresentationTableData>(
          std::make_unique<TanLUTData<T>>(entries, count, first, explanation ? explanation : u""));
      FData = data->IsEmpty() ? nullptr : std::move(data);
      return FData != nullptr;
    } catch (...) {
      return false;
    }
  }

  using Basis::FData;
};

}  // namespace ndl_impl

namespace ndl {

class TanPresentationLUTFactory {
 public:
  iDICOM_PRESENTATION_LUT* CreateDefault() const;
  iDICOM_PRESENTATION_LUT* CreateCopy(const iDICOM_PRESENTATION_LUT& other) const;
  iDICOM_PRESENTATION_LUT* CreateShape(int8_t code) const;
  iDICOM_PRESENTATION_LUT* CreateTable8(const unsigned char* entries, uint32_t count, int32_t first,
                                        const char16_t* explanation) const;
  iDICOM_PRESENTATION_LUT* CreateTable16(const unsigned short* entries, uint32_t count, int32_t first,
                                         const char16_t* explanation) const;
};

}  // namespace ndl
