// The numbers of the reconstruction-series settings page: the slab's range (from the boundary
// lines), the slice spacing and the number of slices, kept consistent with one another; of
// spacing and count the one the user edits decides the other; a count of 1 leaves the stored
// spacing as it was. Also the page's number texts: fractions typed with the locale's separator
// or ".", and the formats the page shows.
#pragma once

#include <cstdint>
#include <string>

namespace vistrel {

class MprSliceSettings {
 public:
  // A new fill: the range in mm, the stored spacing, and the count control's maximum, taken
  // once from this range at a spacing of 0.1 mm.
  void Fill(double range, double spacing);
  // A boundary moved: the new range in mm.
  void SetRange(double range);
  // A spacing the user typed: above 0 it gives the count to show (clamped to the control's
  // limits), and through it the spacing when that count is above 1; 0 or below changes
  // nothing (and gives the count in use).
  int32_t TypeSpacing(double spacing);
  // A count the user chose with the up-down control, clamped to its limits.
  void ChooseCount(int32_t count);

  double Range() const { return range_; }
  int32_t NumberOfSlices() const;
  double SliceSpacing() const;  // as reported: the range shared out between the slices
  int32_t Minimum() const { return 1; }
  int32_t Maximum() const { return maximum_; }

 private:
  int32_t Clamp(int32_t count) const;
  double range_ = 0;
  double spacing_ = 3.0;
  int32_t maximum_ = 1;
};

// A fraction as the user typed it: the locale's decimal separator or "." (one trailing
// separator ignored). False when the text is no number.
bool ParseMprDecimal(const std::wstring& text, double& value);
// The shortest form with up to 15 significant digits, the locale's separator.
std::wstring FormatMprGeneral(double value);
// One to five decimals ("0.0####"), the locale's separator: the spacing and thickness shown.
std::wstring FormatMprFixed(double value);

}  // namespace vistrel
