/*
 * Carries a presentation LUT between a data set and a LUT object, either as a shape word at the
 * top level or as a table in a sequence item. The shape code is 1 for IDENTITY and -1 for INVERSE
 * in both directions. Tables go through the LUT helpers shared with the modality module, with one
 * addition: the depth read is remembered in the object, so that writing can name it again.
 */
#include "dicom/modules/PresentationLUTModule.h"

#include <stdexcept>

#include "components/tagbook/TagNames.h"
#include "dicom/modules/AnsiText.h"
#include "dicom/modules/LUTTable.h"
#include "dicom/modules/ModalityLUTModule.h"

namespace ndl_impl {

using ORN_dicom::iDDE;

bool ReadPresentationShape(ndl::DataSet& dataSet, PresentationVector& vector) {
  TanCursorGuard cursor(dataSet);
  iDDE* e = dataSet.FindFromCursor(tag::PresentationLUTShape);
  if (e == nullptr) return false;
  const std::string text = e->GetString();
  // The comparison is exact: any other text gives 0, and the attribute is refused instead of being
  // taken as IDENTITY.
  const int8_t code = text == "IDENTITY" ? 1 : text == "INVERSE" ? -1 : 0;
  if (code == 0) return false;
  std::unique_ptr<ndl::iDICOM_PRESENTATION_LUT> element(ndl::TanPresentationLUTFactory().CreateShape(code));
  if (!element || element->IsEmpty()) return false;
  vector.push_back(std::move(element));
  return true;
}

bool WritePresentationShape(ndl::DataSet& dataSet, ORN_dicom::iDDEFactory* factory,
                            const ndl::iDICOM_PRESENTATION_LUT& e) {
  if (e.IsEmpty()) return false;
  // A table has no shape word; it counts as done here and is written by WritePresentationTable.
  if (e.GetDataKind() == 1) return true;
  try {
    TanCursorGuard cursor(dataSet);
    const int8_t code = e.GetShape();
    if (code != 1 && code != -1) return false;
    return WriteTextAttribute(dataSet, factory, tag::PresentationLUTShape, code == -1 ? "INVERSE" : "IDENTITY");
  } catch (...) {
    return false;
  }
}

bool ReadPresentationTable(ndl::DataSet& item, bool pixelSigned, PresentationVector& vector) {
  TanCursorGuard cursor(item);
  // A descriptor with fewer than three values is a range error that ends the whole reading.
  if (const iDDE* descriptor = item.Find(tag::LUTDescriptor); descriptor != nullptr && descriptor->GetCount() < 3)
    throw std::out_of_range("vector");
  TanLUTTable table;
  if (!ReadLUTTable(item, tag::LUTDescriptor, tag::LUTData, pixelSigned, table)) return false;
  if (iDDE* e = item.Find(tag::LUTExplanation); e != nullptr && !e->GetString().empty())
    table.Explanation = AnsiToWide(e->GetString());
  ndl::TanPresentationLUTFactory factory;
  std::unique_ptr<ndl::iDICOM_PRESENTATION_LUT> element(
      table.Bits == 8
          ? factory.CreateTable8(table.Entries8.data(), table.Count, table.FirstMapped, table.Explanation.c_str())
          : factory.CreateTable16(table.Entries16.data(), table.Count, table.FirstMapped, table.Explanation.c_str()));
  if (!element || element->IsEmpty()) return false;
  // A 12-bit table arrives as 16-bit entries, so the entry size alone would later give 16. Storing
  // 12 here lets StoredBitsOf hand it to the writer, which names 12 again if the largest entry is
  // below 4096.
  if (auto* depth = dynamic_cast<iLUT_STORED_DEPTH*>(element.get())) depth->SetStoredBits(table.Bits);
  vector.push_back(std::move(element));
  return true;
}

bool WritePresentationTable(ndl::DataSet& item, ORN_dicom::iDDEFactory* factory,
                            const ndl::iDICOM_PRESENTATION_LUT& e) {
  // The true keeps that stored depth. There is no type attribute to add between the data and the
  // explanation, so the extra step does nothing.
  return WriteLUTTableItem(item, factory, e, true, [] { return true; });
}

}  // namespace ndl_impl
