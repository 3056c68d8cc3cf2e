/*
 * Prints a parsed element set as indented text, depth first. WriteSet formats one line per element
 * and calls itself, one level deeper, for a value that is itself a set; for a plain value
 * ValueText chooses by VR between numbers read through the element's getters, cleaned text and
 * hexadecimal. The value helpers cut what they show at fixed limits, so a line stays short however
 * large the element is, while len= still gives the length the element reports.
 */
#include "DumpLines.h"

#include <cstdio>
#include <string>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanDDEItemValue.h"
#include "dicom/elements/dataset/TanEPDValue.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/elements/header/VRCodes.h"
#include "platform/text/CForm.h"

namespace dump {

using namespace ORN_dicom;

namespace {

constexpr unsigned kMaxText = 40;    // characters of a text value shown
constexpr unsigned kMaxNumbers = 8;  // numbers shown
constexpr unsigned kMaxBytes = 16;   // bytes shown in hexadecimal

bool IsTextVR(uint16_t code) {
  switch (code) {
    case vr::AE: case vr::AS: case vr::CS: case vr::DA: case vr::DS: case vr::DT: case vr::IS: case vr::LO:
    case vr::LT: case vr::PN: case vr::SH: case vr::ST: case vr::TM: case vr::UC: case vr::UI: case vr::UR:
    case vr::UT:
      return true;
    default:
      return false;
  }
}

// Trailing blanks and NULs are dropped before the cut at kMaxText, so a value of padding alone
// gives an empty string. Each byte outside printable ASCII becomes one '?', so a two-byte UTF-8
// letter shows as two; a cut text carries no mark.
std::string Text(const unsigned char* p, uint32_t n) {
  while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == 0)) --n;
  std::string s;
  for (uint32_t i = 0; i < n && i < kMaxText; ++i) s += (p[i] >= 32 && p[i] < 127) ? static_cast<char>(p[i]) : '?';
  return s;
}

std::string Hex(const unsigned char* p, uint32_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (uint32_t i = 0; i < n && i < kMaxBytes; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  if (n > kMaxBytes) s += "...";
  return s;
}

// The getter's false ends the list, so no count is needed beforehand. After eight values a ninth
// is asked for only to decide on the mark: eight values print plain, nine print as eight and the
// mark.
template <class T, class Get>
std::string Numbers(const iDDE& e, Get get) {
  std::string s;
  T v{};
  uint32_t i = 0;
  for (; i < kMaxNumbers && (e.*get)(v, i); ++i) {
    if (i > 0) s += '\\';
    if constexpr (std::is_floating_point_v<T>) s += platform::FormatC("%.6g", static_cast<double>(v));
    else s += std::to_string(static_cast<long long>(v));
  }
  if (i == kMaxNumbers && (e.*get)(v, i)) s += "\\...";
  return s;
}

std::string ValueText(const iDDE& e) {
  const uint16_t code = e.VR();
  switch (code) {
    case vr::US: return Numbers<uint16_t>(e, &iDDE::GetUShortAt);
    case vr::SS: return Numbers<int16_t>(e, &iDDE::GetShortAt);
    case vr::UL: return Numbers<uint32_t>(e, &iDDE::GetULongAt);
    case vr::SL: return Numbers<int32_t>(e, &iDDE::GetLongAt);
    case vr::FL: return Numbers<float>(e, &iDDE::GetFloatAt);
    case vr::FD: return Numbers<double>(e, &iDDE::GetDoubleAt);
    default: break;
  }
  const unsigned char* p = e.GetData();
  const uint32_t n = e.GetLength();
  if (p == nullptr || n == 0) return "";
  return IsTextVR(code) ? Text(p, n) : Hex(p, n);
}

bool IsDelimiter(uint32_t tag) {
  return tag == tag::ItemDelimitationItem || tag == tag::SequenceDelimitationItem;
}

}  // namespace

void WriteSet(std::ostream& out, const TanDDESet<iDDE>& set, int level) {
  for (uint32_t i = 0; i < set.Count(); ++i) {
    const iDDE& e = *set.At(i);
    const uint32_t tag = e.Tag();
    if (IsDelimiter(tag)) continue;
    char head[64];
    std::snprintf(head, sizeof head, "(%04x,%04x)", tag >> 16, tag & 0xFFFF);
    const TanDDESet<iDDE>* nested = nullptr;
    std::string vrText = e.VRText();
    if (auto* item = e.ValueAs<TanDDEItemValue>()) {
      nested = item;
      vrText = "na";
    } else if (auto* sq = e.ValueAs<TanDDESequenceValue>()) {
      nested = sq;
      vrText = "SQ";  // also a UN (OB, ...) of undefined length read as its items
    } else if (auto* epd = e.ValueAs<TanEPDValue>()) {
      // vrText keeps the element's own VR here, unlike in the two cases above.
      nested = epd;
    }
    if (tag == tag::Item) vrText = "na";  // items, and the fragments of pixel data
    out << std::string(2 * level, ' ') << head << ' ' << vrText << " len=" << e.Length();
    if (nested != nullptr) {
      out << '\n';
      WriteSet(out, *nested, level + 1);
      continue;
    }
    // An empty text adds no blank, so the line then ends right after the length.
    const std::string value = ValueText(e);
    if (!value.empty()) out << ' ' << value;
    out << '\n';
  }
}

}  // namespace dump
