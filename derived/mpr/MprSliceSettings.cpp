/*
 * Keeps a slab's range and slice spacing and works out the slice count from them on request
 * instead of storing it. Fill comes first, as it sets the limit that typed and chosen counts are
 * clamped to; a count above 1 is then stored as the spacing that divides the range evenly. The
 * text helpers convert numbers from and to the locale's separator.
 */
#include "derived/mpr/MprSliceSettings.h"

#include <algorithm>
#include <cmath>

#include "platform/text/CForm.h"
#include "platform/vcl/SysUtils.h"

namespace vistrel {

void MprSliceSettings::Fill(double range, double spacing) {
  range_ = range;
  spacing_ = spacing;
  const double finest = std::min(spacing_, 0.1);
  // A stored spacing below 0.1 raises the limit: range 30 gives 301 at spacing 3, but 601 at 0.05.
  maximum_ = std::max(1, int32_t(std::trunc(range_ / finest + 1.0)));
}

// Spacing and maximum stay, so the count follows the new range and is not held to the maximum.
void MprSliceSettings::SetRange(double range) { range_ = range; }

int32_t MprSliceSettings::Clamp(int32_t count) const { return std::clamp(count, Minimum(), maximum_); }

int32_t MprSliceSettings::TypeSpacing(double spacing) {
  if (!(spacing > 0)) return NumberOfSlices();
  // Rounds to whole gaps, plus one slice: range 10 at spacing 3 gives 4 slices, stored as 3.33.
  const int32_t count = Clamp(int32_t(std::trunc(range_ / spacing + 0.5 + 1.0)));
  if (count > 1) spacing_ = range_ / (count - 1);
  return count;
}

void MprSliceSettings::ChooseCount(int32_t count) {
  // One slice leaves the stored spacing as it was: the count reported is still the one that
  // spacing gives.
  count = Clamp(count);
  if (count > 1) spacing_ = range_ / (count - 1);
}

int32_t MprSliceSettings::NumberOfSlices() const {
  // Without this, range 2 at spacing 3 would round up to two slices.
  if (range_ < spacing_) return 1;
  return int32_t(std::trunc(range_ / spacing_ + 0.5)) + 1;
}

double MprSliceSettings::SliceSpacing() const {
  const int32_t n = NumberOfSlices();
  return range_ != 0 && n > 1 ? range_ / (n - 1) : spacing_;
}

namespace {

char LocaleSeparator() { return FormatSettings.DecimalSeparator; }

std::wstring WithLocaleSeparator(std::string text) {
  std::wstring out;
  for (char c : text) out += wchar_t(c == '.' ? LocaleSeparator() : c);
  return out;
}

}  // namespace

bool ParseMprDecimal(const std::wstring& text, double& value) {
  std::string narrow;
  for (wchar_t c : text) {
    if (c > 0x7F) return false;
    // Either separator is taken: the locale's one and the point that many keyboards give.
    narrow += (c == L'.' || c == wchar_t(LocaleSeparator())) ? LocaleSeparator() : char(c);
  }
  if (!narrow.empty() && narrow.back() == LocaleSeparator()) narrow.pop_back();
  return TryStrToFloat(narrow, value);
}

std::wstring FormatMprGeneral(double value) { return WithLocaleSeparator(platform::FormatC("%.15g", value)); }

std::wstring FormatMprFixed(double value) {
  std::string text = platform::FormatC("%.5f", value);
  const size_t point = text.find('.');
  // Keeps one decimal: 3.00000 becomes 3.0.
  if (point != std::string::npos) {
    while (text.size() > point + 2 && text.back() == '0') text.pop_back();
  }
  return WithLocaleSeparator(text);
}

}  // namespace vistrel
