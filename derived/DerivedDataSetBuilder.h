// Makes the elements of a new data set through the explicit little-endian element factory and
// inserts them in tag order. Shared by the writers of derived objects; every failure to make or
// insert an element throws, and the element made is freed.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "dicom/elements/dataset/TanIOD.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/elements/factory/MakeElement.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/io/iod/TanDDEFactory.h"

namespace ORN_derived {

class TDataSetBuilder {
 public:
  explicit TDataSetBuilder(ORN_dicom::TanIOD& set)
      : FSet(set), FFactory(ORN_dicom::TransferSyntaxKind::ExplicitLittle) {
    if (FFactory.Get() == nullptr) throw std::runtime_error("no element factory");
  }

  template <class Set>
  void Insert(Set& target, ORN_dicom::iDDE* e) {
    if (e == nullptr) throw std::runtime_error("an element could not be made");
    if (!target.Insert(e)) {
      delete e;
      throw std::runtime_error("an element could not be inserted");
    }
  }
  void Insert(ORN_dicom::iDDE* e) { Insert<ORN_dicom::TanIOD>(FSet, e); }
  // One text value; an empty text gives the element without value.
  // The tags are checked against the values when the element is made: one that does not take
  // them makes none, which throws.
  ORN_dicom::iDDE* MakeText(uint32_t tag, const std::string& text) {
    if (text.empty()) return ORN_dicom::MakeElementAt(*FFactory, tag);
    return ORN_dicom::MakeElementAt(*FFactory, tag, text);
  }
  void Text(uint32_t tag, const std::string& text) { Insert(MakeText(tag, text)); }
  void Empty(uint32_t tag) { Insert(ORN_dicom::MakeElementAt(*FFactory, tag)); }
  void UShort(uint32_t tag, uint32_t value) {
    Insert(ORN_dicom::MakeElementAt(*FFactory, tag, static_cast<uint16_t>(value)));
  }
  void Texts(uint32_t tag, const std::string& first, const std::string& second) {
    Insert(ORN_dicom::MakeElementAt(*FFactory, tag, first, second));
  }
  // The element of the source file, converted; without value when the file lacks it; left out
  // without a source file.
  void Copied(ORN_dicom::TanDicomFileObject* source, uint32_t tag) {
    if (source == nullptr) return;
    if (ORN_dicom::iDDE* found = source->FDataSet.Find(tag)) {
      Insert(FFactory->MakeDDEFromDDE(found));
    } else {
      Empty(tag);
    }
  }
  // The element of the source file, converted; left out when the file lacks it.
  void CopiedIfPresent(const ORN_dicom::TanDicomFileObject& source, uint32_t tag) {
    if (ORN_dicom::iDDE* found = source.FDataSet.Find(tag)) Insert(FFactory->MakeDDEFromDDE(found));
  }
  ORN_dicom::iDDEFactory& Factory() { return *FFactory; }

 private:
  ORN_dicom::TanIOD& FSet;
  ORN_dicom::TanDDEFactory FFactory;
};

}  // namespace ORN_derived
