// The conversion of number and word values from an element of any encoding, shared by the
// implicit and explicit factories.
#pragma once

#include <cstdint>
#include <type_traits>

#include "dicom/elements/element/ElementClasses.h"

namespace ORN_dicom::converting {

// Numbers are copied value by value through the value interface; a value of a class the
// interface does not take raises its check, which ends this element's conversion (nothing made)
// rather than the program.
template <class C, class T, class Get>
iDDE* ConvertNumbers(iDDE* s, Get get) {
  auto* d = new C(s->Group(), s->Element(), s->VR());
  if (d == nullptr) return nullptr;
  T v{};
  for (uint32_t i = 0; (s->*get)(v, i); ++i) {
    if constexpr (std::is_same_v<T, uint16_t>) d->AddUShort(v);
    else if constexpr (std::is_same_v<T, int16_t>) d->AddShort(v);
    else if constexpr (std::is_same_v<T, uint32_t>) d->AddULong(v);
    else if constexpr (std::is_same_v<T, int32_t>) d->AddLong(v);
    else if constexpr (std::is_same_v<T, float>) d->AddFloat(v);
    else d->AddDouble(v);
  }
  return d;
}

// Words (OW, AT) and longs (OF) stored in the byte order E of the target class C, whatever
// order the source holds them in. A source whose value is no array of T gives nothing.
template <class C, class T, template <class> class E>
iDDE* ConvertWords(iDDE* s) {
  auto* be = s->ValueAs<TanCVArray<T, TanBEV>>();
  auto* le = s->ValueAs<TanCVArray<T, TanLEV>>();
  if (be == nullptr && le == nullptr) return nullptr;
  auto* d = new C(s->Group(), s->Element(), s->VR(), nullptr, s->GetLength());
  if (d == nullptr) return nullptr;
  auto* to = d->template ValueAs<TanCVArray<T, E>>();
  if (to == nullptr) return d;
  if (be != nullptr) {
    for (uint32_t i = 0; i < be->Count(); ++i) to->Set(i, be->At(i));
  } else {
    for (uint32_t i = 0; i < le->Count(); ++i) to->Set(i, le->At(i));
  }
  return d;
}

}  // namespace ORN_dicom::converting
