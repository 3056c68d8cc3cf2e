/*
 * Carries a modality LUT between a data set and a LUT object in two forms: a straight line given
 * by intercept and slope texts, and a table held in a sequence item. The readers build the object
 * through the factory and append it to the vector as their last step, so a refused read leaves the
 * vector as it was. The writers look at the data kind first and answer true, with nothing written,
 * for an object of the other form. The two text helpers for the rescale type turn its code into
 * text and back.
 */
#include "dicom/modules/ModalityLUTModule.h"

#include "components/tagbook/TagNames.h"
#include "dicom/elements/factory/MakeElement.h"
#include "dicom/modules/AnsiText.h"
#include "dicom/modules/DecimalText.h"
#include "dicom/elements/charset/TanStr2Float.h"
#include "dicom/modules/LUTTable.h"

namespace ndl_impl {

using ORN_dicom::iDDE;

bool WriteTextAttribute(ndl::DataSet& dataSet, ORN_dicom::iDDEFactory* factory, uint32_t tag, const std::string& text) {
  if (iDDE* e = dataSet.Find(tag)) {
    e->SetString(text);
    return true;
  }
  iDDE* e = ORN_dicom::MakeElementAt(*factory, tag, text);
  if (e == nullptr) return false;
  // The data set takes the new element over when Insert succeeds; a refused one still belongs to
  // this function and is deleted here.
  if (!dataSet.Insert(e)) {
    delete e;
    return false;
  }
  return true;
}

bool ReadModalityRescale(ndl::DataSet& dataSet, ModalityVector& vector) {
  TanCursorGuard cursor(dataSet);
  iDDE* e = dataSet.FindFromCursor(tag::RescaleIntercept);
  if (e == nullptr) return false;
  const double intercept = static_cast<double>(ORN_utility::TanStr2Float(e->GetString()).ToFloat());
  if ((e = dataSet.FindFromCursor(tag::RescaleSlope)) == nullptr) return false;
  const double slope = static_cast<double>(ORN_utility::TanStr2Float(e->GetString()).ToFloat());
  // Rescale Type may be missing: the code then stays 0 and the factory decides whether the line is
  // acceptable. The table form is stricter and refuses code 0.
  uint8_t type = 0;
  if ((e = dataSet.FindFromCursor(tag::RescaleType)) != nullptr) type = RescaleTypeCode(e->GetString());
  std::unique_ptr<ndl::iDICOM_MODALITY_LUT> element(ndl::TanModalityLUTFactory().CreateRescale(type, slope, intercept));
  if (!element || element->IsEmpty()) return false;
  vector.push_back(std::move(element));
  return true;
}

bool WriteModalityRescale(ndl::DataSet& dataSet, ORN_dicom::iDDEFactory* factory, const ndl::iDICOM_MODALITY_LUT& e) {
  if (e.IsEmpty()) return false;
  // Kind 2 is the rescale line; a table (kind 1) is left to WriteModalityTable and is no failure
  // here.
  if (e.GetDataKind() != 2) return true;
  try {
    TanCursorGuard cursor(dataSet);
    // For a rescale line the two range getters carry its numbers: GetLastMapped holds the
    // intercept and GetFirstMapped the slope. With slope 2 and intercept -1024, the first text is
    // made from -1024 and the second from 2.
    if (!WriteTextAttribute(dataSet, factory, tag::RescaleIntercept,
                            DecimalText(static_cast<double>(e.GetLastMapped()))) ||
        !WriteTextAttribute(dataSet, factory, tag::RescaleSlope, DecimalText(static_cast<double>(e.GetFirstMapped()))))
      return false;
    const std::string type = RescaleTypeText(e.GetRescaleType());
    if (type.empty()) return false;
    return WriteTextAttribute(dataSet, factory, tag::RescaleType, type);
  } catch (...) {
    return false;
  }
}

bool ReadModalityTable(ndl::DataSet& item, bool pixelSigned, ModalityVector& vector) {
  TanCursorGuard cursor(item);
  TanLUTTable table;
  if (!ReadLUTTable(item, tag::LUTDescriptor, tag::LUTData, pixelSigned, table)) return false;
  if (iDDE* e = item.Find(tag::LUTExplanation); e != nullptr && !e->GetString().empty())
    table.Explanation = AnsiToWide(e->GetString());
  iDDE* typeElement = item.Find(tag::ModalityLUTType);
  if (typeElement == nullptr) return false;
  const uint8_t type = RescaleTypeCode(typeElement->GetString());
  if (type == 0) return false;
  ndl::TanModalityLUTFactory factory;
  const char16_t* explanation = table.Explanation.c_str();
  // ReadLUTTable fills just one of the two entry vectors, Entries8 for a depth of 8 and Entries16
  // for any other, so the choice here must follow the same test.
  std::unique_ptr<ndl::iDICOM_MODALITY_LUT> element(
      table.Bits == 8 ? factory.CreateTable8(type, table.Entries8.data(), table.Count, table.FirstMapped, explanation)
                      : factory.CreateTable16(type, table.Entries16.data(), table.Count, table.FirstMapped, explanation));
  if (!element || element->IsEmpty()) return false;
  vector.push_back(std::move(element));
  return true;
}

bool WriteModalityTable(ndl::DataSet& item, ORN_dicom::iDDEFactory* factory, const ndl::iDICOM_MODALITY_LUT& e) {
  if (e.IsEmpty()) return false;
  if (e.GetDataKind() != 1) return true;
  const std::string type = RescaleTypeText(e.GetRescaleType());
  // The type is checked before the item is touched, so an object without a usable type leaves no
  // half-written table.
  if (type.empty()) return false;
  // The false means that a depth of 10 to 15 bits is not kept: the descriptor names 8 or 16. The
  // lambda puts the type after LUT Data and before the explanation.
  return WriteLUTTableItem(item, factory, e, false,
                           [&] { return WriteTextAttribute(item, factory, tag::ModalityLUTType, type); });
}

}  // namespace ndl_impl
