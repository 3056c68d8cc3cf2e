// One typed way to make an element from a tag name, as DCMTK's putAndInsertUint16(DCM_Rows, v)
// and dicom-rs's DataElement::new(tags::ROWS, VR::US, v):
//
//   MakeElement<tag::Rows>(factory, uint16_t{512})
//   MakeElement<tag::ImageType>(factory, "DERIVED", "SECONDARY")
//
// The value's C++ type must be one the tag's VR (components/tagbook/TagVRs.h) takes, checked
// when the code compiles: a wrong type does not compile, where MakeDDE's C varargs, read back
// by the element's VR, wrote garbage. MakeElementAt makes the element at a tag known only at run
// time (a loop over tags, a helper handed a tag) by the same rule, checked at run time: null
// when the values do not fit. Either gives a new element the caller owns, or null where the
// factory makes none.
//
// The types by VR:
//   US uint16_t, SS int16_t, UL uint32_t, SL int32_t, FL float, FD double;
//   AE AS CS DA DS DT IS LO LT PN SH ST TM UC UI UR UT: a text, const char* or std::string
//     (DS and IS numbers as their text in the C form);
//   OB and UN bytes (uint8_t), OW 16-bit words, OL 32-bit words, OF floats, OD doubles: one run
//     of them, a std::span or a std::vector.
// Several values make a multi-valued element (PN: its component groups); AS, LT, ST, UC, UR,
// UT and the binary VRs take one. Without a value the element is empty (a sequence: empty, of
// defined length). No other VR is made from values.
//
// For a tag of several VRs ("US or SS") the type of the first value picks the first of them that
// takes it. The dictionary's own VR (the first) is made through MakeDDE, as before; another
// through MakeDDEWithVR. A tag TagNames.h does not name (private, repeating) is made at run time
// only, by the VR the factory's dictionary gives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "components/tagbook/TagVRs.h"
#include "dicom/elements/factory/iDDEFactory.h"
#include "dicom/elements/header/DictionaryVR.h"
#include "dicom/elements/header/VRCodes.h"

namespace ORN_dicom {

namespace making {

// The VRs that take a value of type T, as VR letters apart; null for a type none takes.
template <class T>
struct ValueKind {
  static constexpr const char* vrs = nullptr;
};
template <> struct ValueKind<uint16_t> { static constexpr const char* vrs = "US"; };
template <> struct ValueKind<int16_t> { static constexpr const char* vrs = "SS"; };
template <> struct ValueKind<uint32_t> { static constexpr const char* vrs = "UL"; };
template <> struct ValueKind<int32_t> { static constexpr const char* vrs = "SL"; };
template <> struct ValueKind<float> { static constexpr const char* vrs = "FL"; };
template <> struct ValueKind<double> { static constexpr const char* vrs = "FD"; };
template <> struct ValueKind<const char*> {
  static constexpr const char* vrs = "AE AS CS DA DS DT IS LO LT PN SH ST TM UC UI UR UT";
};
template <> struct ValueKind<char*> : ValueKind<const char*> {};
template <> struct ValueKind<std::string> : ValueKind<const char*> {};

// A run of binary words: the VRs of its word type.
template <class W>
constexpr const char* WordVRs() {
  if constexpr (std::is_same_v<W, uint8_t>) return "OB UN";
  else if constexpr (std::is_same_v<W, uint16_t>) return "OW";
  else if constexpr (std::is_same_v<W, uint32_t>) return "OL";
  else if constexpr (std::is_same_v<W, float>) return "OF";
  else if constexpr (std::is_same_v<W, double>) return "OD";
  else return nullptr;
}
template <class W, std::size_t N>
struct ValueKind<std::span<W, N>> {
  static constexpr const char* vrs = WordVRs<std::remove_const_t<W>>();
};
template <class W, class A>
struct ValueKind<std::vector<W, A>> {
  static constexpr const char* vrs = WordVRs<W>();
};

template <class V>
using Plain = std::remove_cvref_t<std::decay_t<V>>;
template <class V>
inline constexpr const char* kVRsOf = ValueKind<Plain<V>>::vrs;
template <class V>
inline constexpr bool kIsRun = !std::is_arithmetic_v<Plain<V>> && !std::is_pointer_v<Plain<V>> &&
                               !std::is_same_v<Plain<V>, std::string>;

constexpr bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

// Whether a word of two characters stands at i of a list of words apart ("US or SS", "OB UN");
// list[i] and list[i + 1] are not NUL.
constexpr bool PairAt(const char* list, std::size_t i) {
  const bool starts = i == 0 || list[i - 1] == ' ';
  const bool ends = list[i + 2] == 0 || list[i + 2] == ' ';
  return starts && ends;
}

// Whether the list holds the VR whose letters are a, b.
constexpr bool Lists(const char* list, char a, char b) {
  if (list == nullptr) return false;
  for (std::size_t i = 0; list[i] != 0 && list[i + 1] != 0; ++i)
    if (PairAt(list, i) && list[i] == a && list[i + 1] == b) return true;
  return false;
}

// The VR the tag's VR text gives a value that the VRs of `kinds` take: the first of the
// text's alternatives that every kind lists. code is 0 when none does; first tells that it is
// the text's first, the one the dictionary gives.
struct Choice {
  uint16_t code = 0;
  bool first = false;
};
template <std::size_t N>
constexpr Choice Choose(const char* tagVRs, const char* const (&kinds)[N]) {
  Choice choice;
  if (tagVRs == nullptr) return choice;
  bool first = true;
  for (std::size_t i = 0; tagVRs[i] != 0 && tagVRs[i + 1] != 0; ++i) {
    if (!PairAt(tagVRs, i) || !IsUpper(tagVRs[i]) || !IsUpper(tagVRs[i + 1])) continue;
    bool all = true;
    for (const char* kind : kinds) all = all && Lists(kind, tagVRs[i], tagVRs[i + 1]);
    if (all) return Choice{VRCode(tagVRs[i], tagVRs[i + 1]), first};
    first = false;
  }
  return choice;
}

// Whether count values of the chosen VR can be made: the binary and single-text VRs take one.
constexpr bool CountFits(uint16_t code, std::size_t count) {
  switch (code) {
    case vr::AS: case vr::LT: case vr::ST: case vr::UC: case vr::UR: case vr::UT:
    case vr::OB: case vr::UN: case vr::OW: case vr::OL: case vr::OF: case vr::OD:
      return count <= 1;
    default:
      return code != 0;
  }
}

// The VR that values of types V... are made as at a tag of that VR text; code 0 when they do
// not fit it, or when there are none (an empty element needs no choice).
template <class... V>
constexpr Choice ChooseFor(const char* tagVRs) {
  if constexpr (sizeof...(V) == 0) {
    return Choice{};
  } else {
    const char* const kinds[] = {kVRsOf<V>...};
    const Choice choice = Choose(tagVRs, kinds);
    return CountFits(choice.code, sizeof...(V)) ? choice : Choice{};
  }
}

// A value as MakeDDE's list reads it for its VR: the 16-bit numbers as int, float as double,
// texts as const char*.
inline int Passed(uint16_t v) { return v; }
inline int Passed(int16_t v) { return v; }
inline uint32_t Passed(uint32_t v) { return v; }
inline int32_t Passed(int32_t v) { return v; }
inline double Passed(float v) { return v; }
inline double Passed(double v) { return v; }
inline const char* Passed(const char* v) { return v; }
inline const char* Passed(const std::string& v) { return v.c_str(); }

inline char VRLetter(uint16_t code, int i) { return static_cast<char>(i == 0 ? code & 0xFF : code >> 8); }

template <class... V>
iDDE* Make(iDDEFactory& factory, uint32_t tag, Choice choice, const V&... values) {
  const auto group = static_cast<uint16_t>(tag >> 16), element = static_cast<uint16_t>(tag);
  if constexpr (sizeof...(V) == 0) {
    return factory.MakeDDE(group, element, 0);
  } else if constexpr ((kIsRun<V> && ...)) {
    // One run of words, given as its length in bytes and its start.
    const auto run = std::span(values...);
    if (run.size_bytes() > UINT32_MAX) return nullptr;
    const auto bytes = static_cast<uint32_t>(run.size_bytes());
    const void* data = run.data();
    if (choice.first) return factory.MakeDDE(group, element, 1, bytes, data);
    const char vrText[3] = {VRLetter(choice.code, 0), VRLetter(choice.code, 1), 0};
    return factory.MakeDDEWithVR(group, element, vrText, 1, bytes, data);
  } else {
    constexpr auto count = static_cast<uint32_t>(sizeof...(V));
    if (choice.first) return factory.MakeDDE(group, element, count, Passed(values)...);
    const char vrText[3] = {VRLetter(choice.code, 0), VRLetter(choice.code, 1), 0};
    return factory.MakeDDEWithVR(group, element, vrText, count, Passed(values)...);
  }
}

}  // namespace making

// Whether values of types V... make an element at the named tag Tag.
template <uint32_t Tag, class... V>
concept ElementValuesOf = tag::VROf(Tag) != nullptr &&
                          (sizeof...(V) == 0 || making::ChooseFor<V...>(tag::VROf(Tag)).code != 0);

template <uint32_t Tag, class... V>
  requires ElementValuesOf<Tag, V...>
iDDE* MakeElement(iDDEFactory& factory, const V&... values) {
  constexpr making::Choice choice = making::ChooseFor<V...>(tag::VROf(Tag));
  return making::Make(factory, Tag, choice, values...);
}

// The element at a tag known at run time; null when the values do not fit the tag's VR. Value
// types that no VR takes do not compile.
template <class... V>
  requires((making::kVRsOf<V> != nullptr) && ...)
iDDE* MakeElementAt(iDDEFactory& factory, uint32_t tag, const V&... values) {
  if constexpr (sizeof...(V) == 0) {
    return making::Make(factory, tag, making::Choice{});
  } else {
    const char* named = tag::VROf(tag);
    making::Choice choice;
    if (named != nullptr) {
      choice = making::ChooseFor<V...>(named);
    } else {
      // A tag without a name: the one VR the factory's dictionary gives it.
      const uint16_t code = DictionaryVR(static_cast<uint16_t>(tag >> 16), static_cast<uint16_t>(tag));
      const char text[3] = {making::VRLetter(code, 0), making::VRLetter(code, 1), 0};
      choice = making::ChooseFor<V...>(text);
    }
    if (choice.code == 0) return nullptr;
    return making::Make(factory, tag, choice, values...);
  }
}

}  // namespace ORN_dicom
