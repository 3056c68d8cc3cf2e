/*
 * Converts between the image pixel attributes of a data set and one pixel macro. Reading looks the
 * attributes up in ascending tag order, gives up at the first required one that is missing, checks
 * the bit layout and then appends the macro. Writing collects new elements in a
 * TanAttributeReplacement and calls Commit only after each insert has succeeded. Optional
 * attributes have a stand-for-absent value that both directions share, such as an aspect ratio of
 * 1.0.
 */
#include "dicom/modules/ImagePixelMacroModule.h"

#include <cmath>
#include <string>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/factory/MakeElement.h"
#include "dicom/modules/DecimalText.h"
#include "dicom/modules/TanAttributeReplacement.h"

namespace ndl_impl {

using ORN_dicom::iDDE;

namespace {

// Representation 1 means signed pixels, so the padding can be negative, such as -2000; otherwise
// it is taken as 0 to 65535.
int32_t PaddingNumber(iDDE* e, uint8_t representation) {
  return representation == 1 ? static_cast<int32_t>(e->GetShort()) : static_cast<int32_t>(e->GetUShort());
}

// The aspect ratio as two integers t / n with n a power of ten up to 1000.
void RatioParts(double ratio, long long& t, long long& n) {
  // For 1.25 the loop goes through 1/1 and 12/10 and stops at 125/100, where t equals the scaled
  // ratio exactly. A ratio such as 4/3 never gets there and ends at 1333/1000, since the
  // conversion to an integer cuts off the rest.
  const long double r = ratio;
  n = 1;
  t = static_cast<long long>(r);
  while (static_cast<long double>(t) != r * n && n != 1000) {
    n *= 10;
    t = static_cast<long long>(r * n);
  }
}

}  // namespace

bool ReadImagePixelMacro(ndl::DataSet& dataSet, std::vector<std::unique_ptr<ndl::iIMAGE_PIXEL_MACRO>>& vector) {
  TanCursorGuard cursor(dataSet);
  iDDE* e = dataSet.FindFromCursor(tag::SamplesPerPixel);
  if (e == nullptr) return false;
  const uint8_t samples = static_cast<uint8_t>(e->GetUShort());
  if ((e = dataSet.FindFromCursor(tag::PhotometricInterpretation)) == nullptr) return false;
  const uint8_t photometric = PhotometricCode(e->GetString().c_str());
  // 255 marks an absent Planar Configuration; the writer leaves the element out when it meets this
  // value.
  uint8_t planar = 255;
  if ((e = dataSet.FindFromCursor(tag::PlanarConfiguration)) != nullptr) planar = static_cast<uint8_t>(e->GetUShort());
  if ((e = dataSet.FindFromCursor(tag::Rows)) == nullptr) return false;
  const int32_t rows = e->GetUShort();
  if ((e = dataSet.FindFromCursor(tag::Columns)) == nullptr) return false;
  const int32_t columns = e->GetUShort();
  double ratio = 1.0;
  if ((e = dataSet.FindFromCursor(tag::PixelAspectRatio)) != nullptr && e->GetCount() == 2) {
    std::string first, second;
    e->GetStringAt(first, 0);
    e->GetStringAt(second, 1);
    const int32_t a = IntegerOfText(first), b = IntegerOfText(second);
    // 4 and 3 give 1.333, and two zeros count as square pixels. A zero in second place alone gives
    // 0.0 instead of a division by zero.
    ratio = a == 0 && b == 0 ? 1.0 : b != 0 ? static_cast<double>(a) / b : 0.0;
  }
  if ((e = dataSet.FindFromCursor(tag::BitsAllocated)) == nullptr) return false;
  const uint8_t bitsAllocated = static_cast<uint8_t>(e->GetUShort());
  if ((e = dataSet.FindFromCursor(tag::BitsStored)) == nullptr) return false;
  const int32_t bitsStored = e->GetUShort();
  if ((e = dataSet.FindFromCursor(tag::HighBit)) == nullptr) return false;
  const int32_t highBit = e->GetUShort();
  if ((e = dataSet.FindFromCursor(tag::PixelRepresentation)) == nullptr) return false;
  const uint8_t representation = static_cast<uint8_t>(e->GetUShort());
  // Later stages shift and allocate by these: a layout whose bits do not fit is refused here.
  if (bitsAllocated > 32 || bitsStored > bitsAllocated || highBit >= bitsAllocated || highBit + 1 < bitsStored)
    return false;

  std::unique_ptr<ndl::iIMAGE_PIXEL_MACRO> macro(ndl::TanImagePixelMacroFactory().Create(
      samples, photometric, representation, planar, bitsAllocated, bitsStored, columns, rows, highBit, ratio));
  if (!macro) return false;
  if ((e = dataSet.FindFromCursor(tag::PixelPaddingValue)) != nullptr && e->GetCount() >= 1) {
    const int32_t value = PaddingNumber(e, representation);
    // Without a range limit the padding range is the single padding value. The value is read out
    // first because e is reused for the limit.
    int32_t limit = value;
    if ((e = dataSet.FindFromCursor(tag::PixelPaddingRangeLimit)) != nullptr && e->GetCount() >= 1)
      limit = PaddingNumber(e, representation);
    macro->PixelPadding.Set(value, limit);
  }
  vector.push_back(std::move(macro));
  return true;
}

bool WriteImagePixelMacro(ndl::DataSet& dataSet, ORN_dicom::iDDEFactory* factory, const ndl::iIMAGE_PIXEL_MACRO& m) {
  if (m.IsEmpty()) return false;
  // Names each tag that is written below, the optional ones included; an element added to this
  // function needs its tag here too.
  TanAttributeReplacement replace(
      dataSet, {tag::SamplesPerPixel, tag::PhotometricInterpretation, tag::PlanarConfiguration, tag::Rows, tag::Columns,
                tag::PixelAspectRatio, tag::BitsAllocated, tag::BitsStored, tag::HighBit, tag::PixelRepresentation,
                tag::PixelPaddingValue, tag::PixelPaddingRangeLimit});
  ORN_dicom::iDDEFactory& f = *factory;
  using ORN_dicom::MakeElement;
  const char* photometric = PhotometricText(m.GetPhotometricInterpretation());
  // The braces in uint16_t{...} accept only widening, so a getter with a wider type would fail to
  // compile; values that have to be narrowed use static_cast.
  if (!replace.Insert(MakeElement<tag::SamplesPerPixel>(f, uint16_t{m.GetSamplesPerPixel()})) ||
      !replace.Insert(MakeElement<tag::PhotometricInterpretation>(f, photometric)) ||
      !replace.Insert(MakeElement<tag::Rows>(f, static_cast<uint16_t>(m.GetRows()))) ||
      !replace.Insert(MakeElement<tag::Columns>(f, static_cast<uint16_t>(m.GetColumns()))) ||
      !replace.Insert(MakeElement<tag::BitsAllocated>(f, uint16_t{m.GetBitsAllocated()})) ||
      !replace.Insert(MakeElement<tag::BitsStored>(f, static_cast<uint16_t>(m.GetBitsStored()))) ||
      !replace.Insert(MakeElement<tag::HighBit>(f, static_cast<uint16_t>(m.GetHighBit()))) ||
      !replace.Insert(MakeElement<tag::PixelRepresentation>(f, uint16_t{m.GetPixelRepresentation()})))
    return false;
  if (m.GetPlanarConfiguration() != 255 &&
      !replace.Insert(MakeElement<tag::PlanarConfiguration>(f, uint16_t{m.GetPlanarConfiguration()})))
    return false;
  // A ratio of 1.0 is left out, because the reader assumes 1.0 when the element is absent.
  if (m.GetPixelAspectRatio() != 1.0) {
    long long t = 0, n = 1;
    RatioParts(m.GetPixelAspectRatio(), t, n);
    const std::string first = std::to_string(t), second = std::to_string(n);
    if (!replace.Insert(MakeElement<tag::PixelAspectRatio>(f, first, second))) return false;
  }
  if (!m.PixelPadding.IsEmpty()) {
    // Made SS for signed pixels, US otherwise: the value's type picks the VR.
    const int32_t value = m.PixelPadding.GetValue(), limit = m.PixelPadding.GetRangeLimit();
    const bool isSigned = m.GetPixelRepresentation() == 1;
    // The limit is written even when it equals the value, and it reads back as the same range.
    if (!replace.Insert(isSigned ? MakeElement<tag::PixelPaddingValue>(f, static_cast<int16_t>(value))
                                 : MakeElement<tag::PixelPaddingValue>(f, static_cast<uint16_t>(value))) ||
        !replace.Insert(isSigned ? MakeElement<tag::PixelPaddingRangeLimit>(f, static_cast<int16_t>(limit))
                                 : MakeElement<tag::PixelPaddingRangeLimit>(f, static_cast<uint16_t>(limit))))
      return false;
  }
  // Each failure above returns before this call, so the replacement is committed only with its
  // full set of elements.
  replace.Commit();
  return true;
}

}  // namespace ndl_impl
