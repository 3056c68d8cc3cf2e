// The members the table form of LUT data (modality, VOI, presentation) forwards to the table of
// 8- or 16-bit entries it owns. Base is the data basis of the LUT kind; the arguments after the
// table go to its constructor. A copy holds a copy of the table.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "dicom/modules/TanLUTData.h"

namespace ndl_impl {

template <class Base>
class TanLUTTableDataBasis : public Base, public iLUT_STORED_DEPTH {
 public:
  template <class... BaseArgs>
  explicit TanLUTTableDataBasis(std::unique_ptr<iLUT_DATA> table, BaseArgs&&... base)
      : Base(std::forward<BaseArgs>(base)...), FTable(std::move(table)) {}
  TanLUTTableDataBasis(const TanLUTTableDataBasis& other) : Base(other), FTable(CopyTable(other.FTable.get())) {}
  TanLUTTableDataBasis& operator=(const TanLUTTableDataBasis&) = delete;

  bool IsEmpty() const override { return !FTable || FTable->IsEmpty(); }
  const void* GetData() const override { return FTable->GetEntries(); }
  int32_t GetCount() const override { return FTable->GetCount(); }
  int32_t GetBytesPerEntry() const override { return FTable->GetBitsPerEntry() / 8; }
  int32_t Map(int32_t x) const override { return FTable->Lookup(x); }
  const char16_t* GetExplanation() const override { return FTable->GetExplanation(); }
  ndl::iLUT& SetExplanation(const char16_t* text) override {
    FTable->SetExplanation(text);
    return *this;
  }
  long double GetFirstMapped() const override { return FTable->GetFirstMapped(); }
  long double GetLastMapped() const override { return FTable->GetLastMapped(); }
  long double GetMinValue() const override { return FTable->GetMinValue(); }
  long double GetMaxValue() const override { return FTable->GetMaxValue(); }
  const iLUT_DATA& Table() const { return *FTable; }
  int32_t GetStoredBits() const override {
    const auto* depth = dynamic_cast<const iLUT_STORED_DEPTH*>(FTable.get());
    return depth != nullptr ? depth->GetStoredBits() : 0;
  }
  void SetStoredBits(int32_t bits) override {
    if (auto* depth = dynamic_cast<iLUT_STORED_DEPTH*>(FTable.get())) depth->SetStoredBits(bits);
  }

 protected:
  // Both tables equal, or neither there.
  bool SameTable(const TanLUTTableDataBasis& other) const {
    if (!FTable || !other.FTable) return !FTable && !other.FTable;
    return FTable->IsEqual(other.FTable.get());
  }

  std::unique_ptr<iLUT_DATA> FTable;

 private:
  static std::unique_ptr<iLUT_DATA> CopyTable(const iLUT_DATA* table) {
    if (const auto* t8 = dynamic_cast<const TanLUTData8*>(table)) return std::make_unique<TanLUTData8>(*t8);
    if (const auto* t16 = dynamic_cast<const TanLUTData16*>(table)) return std::make_unique<TanLUTData16>(*t16);
    return nullptr;
  }
};

}  // namespace ndl_impl
