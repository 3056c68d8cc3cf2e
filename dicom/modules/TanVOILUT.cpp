/*
 * Does the arithmetic of the two window forms, copies stored VOI data by its concrete type, and
 * creates VOI LUT objects. The factory methods all go through one helper that turns an exception
 * into a null pointer. A successful result is a new object that the caller must delete.
 */
#include "dicom/modules/TanVOILUT.h"

#include <cmath>

namespace ndl_impl {

// Clips without rescaling. Centre 40 and width 400 give the edges -160 and 240, so 300 becomes
// 240, -200 becomes -160 and 100 stays 100. Width 0 means no window, and the input passes through.
int32_t TanVOILinearData::Map(int32_t x) const {
  if (FWidth == 0.0) return x;
  const long double low = GetFirstMapped(), high = GetLastMapped();
  if (x < low) return static_cast<int32_t>(low);
  if (x > high) return static_cast<int32_t>(high);
  return x;
}

// The largest output is 2^bits - 1, for example 4095 for 12 bits.
TanVOISigmoidData::TanVOISigmoidData(int32_t bits, double center, double width, const char16_t* explanation)
    : TanVOILUTLinearDataBasis(center, width, explanation),
      // Bits beyond 0..63 would overflow the shift; they are held to that range.
      FOutputMax(static_cast<double>(static_cast<int64_t>((uint64_t{1} << (bits < 0 ? 0 : bits > 63 ? 63 : bits)) - 1))) {}

// The S-curve max / (1 + exp(-4 (x - centre) / width)). At the centre the exponent is 0, so the
// output is half the maximum: 4095 / 2 = 2047.5, cut to 2047. Width 0 returns early, which also
// avoids the division by zero.
int32_t TanVOISigmoidData::Map(int32_t x) const {
  if (FWidth == 0.0) return x;
  const long double y = FOutputMax / (std::exp((static_cast<long double>(x) - FCenter) * -4.0L / FWidth) + 1.0L);
  return static_cast<int32_t>(static_cast<int64_t>(y));
}

// A window or a null pointer fails the cast and compares unequal.
bool TanVOITableData::IsEqual(const ndl::iLUT_GENERAL* other) const {
  const auto* o = dynamic_cast<const TanVOITableData*>(other);
  return o != nullptr && SameTable(*o);
}

// Null fails all three casts and so ends in the null result. A new data form needs its own line
// here, or its copies would come out empty.
std::unique_ptr<ndl::iVOI_LUT_BASIS> CopyVOIData(const ndl::iVOI_LUT_BASIS* data) {
  if (const auto* t = dynamic_cast<const TanVOITableData*>(data)) return std::make_unique<TanVOITableData>(*t);
  if (const auto* l = dynamic_cast<const TanVOILinearData*>(data)) return std::make_unique<TanVOILinearData>(*l);
  if (const auto* s = dynamic_cast<const TanVOISigmoidData*>(data)) return std::make_unique<TanVOISigmoidData>(*s);
  return nullptr;
}

}  // namespace ndl_impl

namespace ndl {

using Object = ndl_impl::TanVOIObject<>;

// Catches everything, including std::bad_alloc and the std::bad_cast that CreateCopy gets from a
// foreign implementation.
template <class F>
static iDICOM_VOI_LUT* Make(F f) {
  try {
    return f();
  } catch (...) {
    return nullptr;
  }
}

iDICOM_VOI_LUT* TanVOILUTFactory::CreateDefault() const {
  return Make([] { return new Object(); });
}

iDICOM_VOI_LUT* TanVOILUTFactory::CreateCopy(const iDICOM_VOI_LUT& other) const {
  return Make([&] { return new Object(dynamic_cast<const Object&>(other)); });
}

// Width 0 still returns an object, one whose data reports itself empty, so callers must test
// IsEmpty as well as null.
iDICOM_VOI_LUT* TanVOILUTFactory::CreateLinear(double center, double width, const char16_t* explanation) const {
  return Make([&] { return new Object(std::make_unique<ndl_impl::TanVOILinearData>(center, width, explanation)); });
}

iDICOM_VOI_LUT* TanVOILUTFactory::CreateSigmoid(int32_t bits, double center, double width,
                                                const char16_t* explanation) const {
  return Make(
      [&] { return new Object(std::make_unique<ndl_impl::TanVOISigmoidData>(bits, center, width, explanation)); });
}

iDICOM_VOI_LUT* TanVOILUTFactory::CreateTable8(const unsigned char* entries, int32_t count, int32_t first,
                                               const char16_t* explanation) const {
  return Make([&] {
    return new Object(std::make_unique<ndl_impl::TanVOITableData>(std::make_unique<ndl_impl::TanLUTData8>(
        entries, static_cast<uint32_t>(count), first, explanation ? explanation : u"")));
  });
}

iDICOM_VOI_LUT* TanVOILUTFactory::CreateTable16(const unsigned short* entries, int32_t count, int32_t first,
                                                const char16_t* explanation) const {
  return Make([&] {
    return new Object(std::make_unique<ndl_impl::TanVOITableData>(std::make_unique<ndl_impl::TanLUTData16>(
        entries, static_cast<uint32_t>(count), first, explanation ? explanation : u"")));
  });
}

}  // namespace ndl
