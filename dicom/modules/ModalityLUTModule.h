// Module kind 9: the modality LUT, as rescale attributes at the top level (present with
// Rescale Intercept (0028,1052)) and as tables in the items of (0028,3000).
#pragma once

#include "components/tagbook/TagNames.h"
#include "dicom/modules/AnsiText.h"
#include "dicom/modules/LUTTable.h"
#include "dicom/modules/TanDICOMObjectModuleSet.h"
#include "dicom/modules/TanModalityLUT.h"

namespace ndl_impl {

template <>
struct DICOM_OBJECT_MODULE_INTERFACE_STRUCT<9> {
  using Interface = ndl::iDICOM_MODALITY_LUT;
  using Factory = ndl::TanModalityLUTFactory;
  static constexpr const char* FName = "DICOM-MODALUTY-LUT-MODULE";
};

using ModalityVector = std::vector<std::unique_ptr<ndl::iDICOM_MODALITY_LUT>>;
bool ReadModalityRescale(ndl::DataSet& dataSet, ModalityVector& vector);
bool WriteModalityRescale(ndl::DataSet& dataSet, ORN_dicom::iDDEFactory* factory, const ndl::iDICOM_MODALITY_LUT& e);
bool ReadModalityTable(ndl::DataSet& item, bool pixelSigned, ModalityVector& vector);
bool WriteModalityTable(ndl::DataSet& item, ORN_dicom::iDDEFactory* factory, const ndl::iDICOM_MODALITY_LUT& e);

// Puts a text into an attribute: the value of an existing one is replaced, a missing one is
// made and inserted.
bool WriteTextAttribute(ndl::DataSet& dataSet, ORN_dicom::iDDEFactory* factory, uint32_t tag, const std::string& text);

// Writes the table of a LUT object (modality, VOI, presentation) into its item: LUT Descriptor
// and LUT Data (with keepStoredDepth, a depth read of 10 to 15 bits as WriteLUTDescriptorAndData
// keeps it; otherwise 8 or 16), then what more writes, then LUT Explanation when there is one.
// False for an empty object or a failed write (an exception clears the item); true, with
// nothing written, for an object that is no table.
template <class Lut, class More>
bool WriteLUTTableItem(ndl::DataSet& item, ORN_dicom::iDDEFactory* factory, const Lut& e, bool keepStoredDepth,
                       More more) {
  if (e.IsEmpty()) return false;
  if (e.GetDataKind() != 1) return true;
  try {
    const int32_t first = static_cast<int32_t>(e.GetFirstMapped());
    const int32_t last = static_cast<int32_t>(e.GetLastMapped());
    if (!WriteLUTDescriptorAndData(item, factory, tag::LUTDescriptor, tag::LUTData, e, first, last,
                                   e.GetBytesPerEntry() * 8, keepStoredDepth ? StoredBitsOf(e) : 0))
      return false;
    if (!more()) return false;
    if (const char16_t* explanation = e.GetExplanation(); explanation != nullptr && *explanation != 0)
      return WriteTextAttribute(item, factory, tag::LUTExplanation, WideToAnsi(explanation));
    return true;
  } catch (...) {
    item.Clear();
    return false;
  }
}

template <class A>
class TanDICOMObjectModule<9, A> : public TanLUTModuleSet<tag::RescaleIntercept, tag::ModalityLUTSequence, 9, A> {
 public:
  using typename TanLUTModuleSet<tag::RescaleIntercept, tag::ModalityLUTSequence, 9, A>::Vector;
  bool ReadElement(ndl::DataSet& dataSet, ORN_dicom::TanDicomFileObject&, Vector& vector, uint32_t) override {
    return ReadModalityRescale(dataSet, vector);
  }
  bool WriteElement(ndl::DataSet& dataSet, ORN_dicom::iDDEFactory* factory, uint16_t,
                    ndl::iDICOM_MODALITY_LUT& element) override {
    return WriteModalityRescale(dataSet, factory, element);
  }
  bool ReadElement(ndl::DataSet& item, Vector& vector) override {
    return ReadModalityTable(item, this->FPixelSigned, vector);
  }
  bool WriteElement(ndl::DataSet& item, ORN_dicom::iDDEFactory* factory, ndl::iDICOM_MODALITY_LUT& element) override {
    return WriteModalityTable(item, factory, element);
  }
};

}  // namespace ndl_impl

namespace ndl {
using TanModalityLUTModule = ndl_impl::TanDICOMObjectModule<9>;
}
