/*
 * Evaluates and compares the two forms of modality LUT data, translates rescale types between text
 * and code, and creates the LUT elements. Each factory method wraps freshly built data in an
 * element and hands it out as a raw pointer that the caller must delete. Exceptions stop at the
 * factory and become a null pointer.
 */
#include "dicom/modules/TanModalityLUT.h"

namespace ndl_impl {

// The match is exact and case-sensitive: "hu" gives 0, which RescaleTypeText turns into an empty
// text, so other wordings do not survive the round trip.
uint8_t RescaleTypeCode(const std::string& text) {
  if (text == "OD") return 1;
  if (text == "HU") return 2;
  if (text == "US") return 3;
  return 0;
}

const char* RescaleTypeText(uint8_t code) {
  switch (code) {
    case 1: return "OD";
    case 2: return "HU";
    case 3: return "US";
    default: return "";
  }
}

int32_t TanModalityRescaleData::Map(int32_t x) const {
  const long double y = static_cast<long double>(x) * FSlope + FIntercept;
  // The fraction is cut towards zero, not rounded: slope 1.5 and intercept -1024 map 1 to -1022.5
  // and return -1022. The 64-bit step holds results that do not fit 32 bits before they are
  // narrowed.
  return static_cast<int32_t>(static_cast<int64_t>(y));
}

bool TanModalityRescaleData::IsEqual(const ndl::iLUT_GENERAL* other) const {
  const auto* o = dynamic_cast<const TanModalityRescaleData*>(other);
  // The rescale type takes no part in the comparison.
  return o != nullptr && FSlope == o->FSlope && FIntercept == o->FIntercept;
}

bool TanModalityTableData::IsEqual(const ndl::iLUT_GENERAL* other) const {
  const auto* o = dynamic_cast<const TanModalityTableData*>(other);
  return o != nullptr && SameTable(*o);
}

}  // namespace ndl_impl

namespace ndl {

using Object = ndl_impl::TanModalityObject<>;

iDICOM_MODALITY_LUT* TanModalityLUTFactory::CreateDefault() const {
  try {
    return new Object();
  } catch (...) {
    return nullptr;
  }
}

iDICOM_MODALITY_LUT* TanModalityLUTFactory::CreateCopy(const iDICOM_MODALITY_LUT& other) const {
  try {
    // The reference cast throws for another implementation of the interface, which ends as null
    // here.
    return new Object(dynamic_cast<const Object&>(other));
  } catch (...) {
    return nullptr;
  }
}

iDICOM_MODALITY_LUT* TanModalityLUTFactory::CreateRescale(uint8_t type, double slope, double intercept) const {
  try {
    // Unlike SetRescale, this accepts slope 0 with intercept 0 and returns an element that reports
    // itself empty.
    return new Object(std::make_unique<ndl_impl::TanModalityRescaleData>(type, slope, intercept));
  } catch (...) {
    return nullptr;
  }
}

iDICOM_MODALITY_LUT* TanModalityLUTFactory::CreateTable8(uint8_t type, const unsigned char* entries, uint32_t count,
                                                         int32_t first, const char16_t* explanation) const {
  try {
    // A null explanation becomes an empty text because std::u16string cannot be built from null.
    return new Object(std::make_unique<ndl_impl::TanModalityTableData>(
        type, std::make_unique<ndl_impl::TanLUTData8>(entries, count, first, explanation ? explanation : u"")));
  } catch (...) {
    return nullptr;
  }
}

iDICOM_MODALITY_LUT* TanModalityLUTFactory::CreateTable16(uint8_t type, const unsigned short* entries, uint32_t count,
                                                          int32_t first, const char16_t* explanation) const {
  try {
    return new Object(std::make_unique<ndl_impl::TanModalityTableData>(
        type, std::make_unique<ndl_impl::TanLUTData16>(entries, count, first, explanation ? explanation : u"")));
  } catch (...) {
    return nullptr;
  }
}

}  // namespace ndl
