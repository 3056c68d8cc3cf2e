/*
 * Implements how one cell compares, lower-cases and filters its text. The flags in the left cell
 * choose between row order, length-first order and plain text order, so one operator serves both
 * sorting a column and restoring it. Match stores its result in the cell for later visibility
 * checks.
 */
#include "viewer/tagviewer/TsgTagProperty.h"

namespace ORN_gui_impl {

wchar_t LowerCodeUnit(wchar_t c) {
  if (c >= L'A' && c <= L'Z') return static_cast<wchar_t>(c + 0x20);
  if (c < 0xC0) return c;
  // 0xD7 is the multiplication sign, which has no lower case.
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<wchar_t>(c + 0x20);
  // 0x3A2 is an unassigned gap among the Greek capitals.
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return static_cast<wchar_t>(c + 0x20);  // Greek
  if (c >= 0x410 && c <= 0x42F) return static_cast<wchar_t>(c + 0x20);                // Cyrillic
  // These Cyrillic capitals lie 0x50 below their small letters: 0x401 becomes 0x451.
  if (c >= 0x400 && c <= 0x40F) return static_cast<wchar_t>(c + 0x50);
  return c;
}

std::wstring LowerText(std::wstring text) {
  for (wchar_t& c : text) c = LowerCodeUnit(c);
  return text;
}

namespace {
// Code units as unsigned numbers over the common part; false when equal there.
bool FirstDifference(const std::wstring& a, const std::wstring& b, bool& less) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<uint32_t>(a[i]);
    const auto y = static_cast<uint32_t>(b[i]);
    if (x != y) {
      less = x < y;
      return true;
    }
  }
  return false;
}
}  // namespace

bool TsgTagProperty::operator<(const TsgTagProperty& other) const {
  if (FRowOrder) return FRowIndex < other.FRowIndex;
  bool less = false;
  if (FLengthFirst) {
    if (FText.size() != other.FText.size()) return FText.size() < other.FText.size();
    // Equal texts must give false, as a sort requires of its ordering.
    return FirstDifference(FText, other.FText, less) && less;
  }
  if (FirstDifference(FText, other.FText, less)) return less;
  // When one text begins the other, the shorter comes first.
  return FText.size() < other.FText.size();
}

void TsgTagProperty::Match(const std::wstring& pattern, bool caseSensitive) {
  // Set first, so the early returns below also clear the result of an earlier filter.
  FVisible = true;
  if (FText.empty() || pattern.empty()) return;
  if (pattern == L"*" || pattern == L"**") return;
  const bool leading = pattern.front() == L'*';
  const bool trailing = pattern.back() == L'*';
  std::wstring core = pattern.substr(leading ? 1 : 0);
  if (trailing && !core.empty()) core.pop_back();
  std::wstring text = FText;
  if (!caseSensitive) {
    text = LowerText(std::move(text));
    core = LowerText(std::move(core));
  }
  if (leading && trailing) {
    FVisible = text.find(core) != std::wstring::npos;
  } else if (trailing) {
    // "study*" leaves the core "study"; a text shorter than the core compares unequal.
    FVisible = text.compare(0, core.size(), core) == 0 && text.size() >= core.size();
  } else if (leading) {
    // The size test must come first, since the unsigned subtraction would wrap for a text shorter
    // than the core.
    FVisible = core.size() <= text.size() && text.compare(text.size() - core.size(), core.size(), core) == 0;
  } else {
    // Without a wildcard the whole text must match: "8" does not pass "18".
    FVisible = text == core;
  }
}

}  // namespace ORN_gui_impl
