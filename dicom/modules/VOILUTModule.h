// Module kind 7: the VOI LUT windows at the top level (present with Window Center
// (0028,1050)) and the tables of the VOI LUT Sequence (0028,3010) items.
#pragma once

#include "components/tagbook/TagNames.h"
#include "dicom/modules/TanDICOMObjectModuleSet.h"
#include "dicom/modules/TanVOILUT.h"

namespace ndl_impl {

template <>
struct DICOM_OBJECT_MODULE_INTERFACE_STRUCT<7> {
  using Interface = ndl::iDICOM_VOI_LUT;
  using Factory = ndl::TanVOILUTFactory;
  static constexpr const char* FName = "DICOM-VOI-LUT-MODULE";
};

using VOIVector = std::vector<std::unique_ptr<ndl::iDICOM_VOI_LUT>>;
bool ReadVOIWindows(ndl::DataSet& dataSet, VOIVector& vector);
bool ReadVOITable(ndl::DataSet& item, bool pixelSigned, VOIVector& vector);
bool WriteVOITable(ndl::DataSet& item, ORN_dicom::iDDEFactory* factory, const ndl::iDICOM_VOI_LUT& e);
// The window explanations a write gathers: the text of (0028,1055) and the number of values
// it stands for.
struct TanVOIExplanation {
  std::string Text;
  int32_t Values = 0;
};
// New windows are appended to the data set's own; they pair up only when the data set holds as
// many centres as widths and no more explanations than centres.
bool VOIWindowsAppendable(ndl::DataSet& dataSet);
// Starts the explanation text from the data set's, one value for each window already there.
void PrepareVOIExplanation(ndl::DataSet& dataSet, TanVOIExplanation& explanation);
// Appends one window's centre and width and gathers its explanation; the VOI LUT Function is
// written by the first window when the data set has none. A table writes nothing here.
bool WriteVOIWindow(ndl::DataSet& dataSet, ORN_dicom::iDDEFactory* factory, const ndl::iDICOM_VOI_LUT& e,
                    TanVOIExplanation& explanation);
// Writes the gathered explanations when one is not empty, and empties them.
bool WriteVOIExplanation(ndl::DataSet& dataSet, ORN_dicom::iDDEFactory* factory, TanVOIExplanation& explanation);

template <class A>
class TanDICOMObjectModule<7, A> : public TanLUTModuleSet<tag::WindowCenter, tag::VOILUTSequence, 7, A> {
 public:
  using Base = TanLUTModuleSet<tag::WindowCenter, tag::VOILUTSequence, 7, A>;
  using typename Base::Vector;
  using Base::Write;
  bool Write(ndl::DataSet& dataSet, ORN_dicom::iDDEFactory* factory) override {
    if (this->IsEmpty()) return true;
    bool windows = false;
    for (const auto& e : *this->FModules) windows = windows || e->GetDataKind() != 1;
    // Refused, with nothing written, when the data set's centres, widths and explanations do
    // not pair up: windows appended to them would pair with the wrong values.
    if (windows && !VOIWindowsAppendable(dataSet)) return false;
    PrepareExplanation(dataSet);
    if (!this->WriteIOD(dataSet, factory)) {
      FExplanationText = TanVOIExplanation();
      return false;
    }
    return WriteExplanation(dataSet, factory) && this->WriteSQ(dataSet, factory);
  }
  void PrepareExplanation(ndl::DataSet& dataSet) { PrepareVOIExplanation(dataSet, FExplanationText); }
  bool WriteExplanation(ndl::DataSet& dataSet, ORN_dicom::iDDEFactory* factory) {
    return WriteVOIExplanation(dataSet, factory, FExplanationText);
  }
  bool ReadElement(ndl::DataSet& dataSet, ORN_dicom::TanDicomFileObject&, Vector& vector, uint32_t) override {
    return ReadVOIWindows(dataSet, vector);
  }
  bool WriteElement(ndl::DataSet& dataSet, ORN_dicom::iDDEFactory* factory, uint16_t,
                    ndl::iDICOM_VOI_LUT& element) override {
    return WriteVOIWindow(dataSet, factory, element, FExplanationText);
  }
  bool ReadElement(ndl::DataSet& item, Vector& vector) override { return ReadVOITable(item, this->FPixelSigned, vector); }
  bool WriteElement(ndl::DataSet& item, ORN_dicom::iDDEFactory* factory, ndl::iDICOM_VOI_LUT& element) override {
    return WriteVOITable(item, factory, element);
  }

 private:
  TanVOIExplanation FExplanationText;
};

}  // namespace ndl_impl

namespace ndl {
using TanVOILUTModule = ndl_impl::TanDICOMObjectModule<7>;
}
