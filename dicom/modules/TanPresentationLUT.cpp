/*
 * Compares and copies presentation LUT data and creates the LUT objects that hold it, in table or
 * shape form. The factory methods pass a lambda to one helper that runs it and turns any exception
 * into null. What they return is a raw pointer that the caller must delete.
 */
#include "dicom/modules/TanPresentationLUT.h"

#include <stdexcept>

namespace ndl_impl {

bool TanPresentationTableData::IsEqual(const ndl::iLUT_GENERAL* other) const {
  const auto* o = dynamic_cast<const TanPresentationTableData*>(other);
  // Two tables with equal entries still differ when their shape codes differ.
  return o != nullptr && o->FShape == FShape && SameTable(*o);
}

std::unique_ptr<ndl::iPRESENTATION_LUT_BASIS> CopyPresentationData(const ndl::iPRESENTATION_LUT_BASIS* data) {
  if (const auto* t = dynamic_cast<const TanPresentationTableData*>(data))
    return std::make_unique<TanPresentationTableData>(*t);
  if (const auto* s = dynamic_cast<const TanPresentationShapeData*>(data))
    return std::make_unique<TanPresentationShapeData>(*s);
  // Reached for null as well as for an unknown class. The modality counterpart returns null
  // instead, so callers of this one must have data or expect the exception.
  throw std::runtime_error("PRESENTATION-initialization-error");
}

}  // namespace ndl_impl

namespace ndl {

using Object = ndl_impl::TanPresentationLUTObject<>;

// Runs f at once, before returning, so the lambdas below may capture their arguments by reference.
template <class F>
static iDICOM_PRESENTATION_LUT* Make(F f) {
  try {
    return f();
  } catch (...) {
    return nullptr;
  }
}

iDICOM_PRESENTATION_LUT* TanPresentationLUTFactory::CreateDefault() const {
  return Make([] { return new Object(); });
}
iDICOM_PRESENTATION_LUT* TanPresentationLUTFactory::CreateCopy(const iDICOM_PRESENTATION_LUT& other) const {
  return Make([&] { return new Object(other); });
}
iDICOM_PRESENTATION_LUT* TanPresentationLUTFactory::CreateShape(int8_t code) const {
  // The data is held by a unique_ptr until the object takes it, so nothing leaks if creating the
  // object throws.
  return Make([&] { return new Object(std::make_unique<ndl_impl::TanPresentationShapeData>(code)); });
}
iDICOM_PRESENTATION_LUT* TanPresentationLUTFactory::CreateTable8(const unsigned char* entries, uint32_t count,
                                                                 int32_t first, const char16_t* explanation) const {
  return Make([&] {
    // Entries are copied into the table, and a null explanation is replaced by an empty text
    // before the string is built.
    return new Object(std::make_unique<ndl_impl::TanPresentationTableData>(
        std::make_unique<ndl_impl::TanLUTData8>(entries, count, first, explanation ? explanation : u"")));
  });
}
iDICOM_PRESENTATION_LUT* TanPresentationLUTFactory::CreateTable16(const unsigned short* entries, uint32_t count,
                                                                  int32_t first, const char16_t* explanation) const {
  return Make([&] {
    return new Object(std::make_unique<ndl_impl::TanPresentationTableData>(
        std::make_unique<ndl_impl::TanLUTData16>(entries, count, first, explanation ? explanation : u"")));
  });
}

}  // namespace ndl
