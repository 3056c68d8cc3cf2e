// Module kind 10: the Presentation LUT Shape (2050,0020) at the top level and the tables of
// the Presentation LUT Sequence (2050,0010) items.
#pragma once

#include "components/tagbook/TagNames.h"
#include "dicom/modules/TanDICOMObjectModuleSet.h"
#include "dicom/modules/TanPresentationLUT.h"

namespace ndl_impl {

// Binds module kind 10 to its element interface and factory at compile time; the number must match
// the one given to the module class below.
template <>
struct DICOM_OBJECT_MODULE_INTERFACE_STRUCT<10> {
  using Interface = ndl::iDICOM_PRESENTATION_LUT;
  using Factory = ndl::TanPresentationLUTFactory;
  static constexpr const char* FName = "DICOM-PRESENTATION-LUT-MODULE";
};

using PresentationVector = std::vector<std::unique_ptr<ndl::iDICOM_PRESENTATION_LUT>>;
// False when the attribute is missing or holds neither of the two known words; the vector then
// gains nothing.
bool ReadPresentationShape(ndl::DataSet& dataSet, PresentationVector& vector);
// True without writing for a table object; false for an empty object, an unknown shape code or an
// exception.
bool WritePresentationShape(ndl::DataSet& dataSet, ORN_dicom::iDDEFactory* factory,
                            const ndl::iDICOM_PRESENTATION_LUT& e);
// Unlike the shape reader, this one can throw: std::out_of_range for a descriptor with fewer than
// three values.
bool ReadPresentationTable(ndl::DataSet& item, bool pixelSigned, PresentationVector& vector);
bool WritePresentationTable(ndl::DataSet& item, ORN_dicom::iDDEFactory* factory,
                            const ndl::iDICOM_PRESENTATION_LUT& e);

// Overloads separate the two forms: those that take a file object or a 16-bit number handle the
// top-level shape, the shorter ones handle one item of the sequence.
template <class A>
class TanDICOMObjectModule<10, A>
    : public TanLUTModuleSet<tag::PresentationLUTShape, tag::PresentationLUTSequence, 10, A> {
 public:
  using typename TanLUTModuleSet<tag::PresentationLUTShape, tag::PresentationLUTSequence, 10, A>::Vector;
  bool ReadElement(ndl::DataSet& dataSet, ORN_dicom::TanDicomFileObject&, Vector& vector, uint32_t) override {
    return ReadPresentationShape(dataSet, vector);
  }
  bool WriteElement(ndl::DataSet& dataSet, ORN_dicom::iDDEFactory* factory, uint16_t,
                    ndl::iDICOM_PRESENTATION_LUT& element) override {
    return WritePresentationShape(dataSet, factory, element);
  }
  // FPixelSigned comes from the base and gives the sign for items without their own Pixel
  // Representation. The base depends on a template parameter, so the name needs this-> to be
  // found.
  bool ReadElement(ndl::DataSet& item, Vector& vector) override {
    return ReadPresentationTable(item, this->FPixelSigned, vector);
  }
  bool WriteElement(ndl::DataSet& item, ORN_dicom::iDDEFactory* factory,
                    ndl::iDICOM_PRESENTATION_LUT& element) override {
    return WritePresentationTable(item, factory, element);
  }
};

}  // namespace ndl_impl

namespace ndl {
using TanPresentationLUTModule = ndl_impl::TanDICOMObjectModule<10>;
}
