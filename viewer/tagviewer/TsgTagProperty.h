// One cell of the tag table: its row in insertion order, its text and how it orders and
// filters. A column holds its cells by value and copies them whole when it grows or sorts.
#pragma once

#include <cstdint>
#include <string>

namespace ORN_gui_impl {

class TsgTagProperty {
 public:
  TsgTagProperty(int32_t rowIndex, std::wstring text, bool lengthFirst)
      : FRowIndex(rowIndex), FText(std::move(text)), FLengthFirst(lengthFirst) {}
  virtual ~TsgTagProperty() = default;
  TsgTagProperty(const TsgTagProperty&) = default;
  TsgTagProperty& operator=(const TsgTagProperty&) = default;
  // Moves keep all five fields too; they spare a column's growth and sort copying each text.
  TsgTagProperty(TsgTagProperty&&) noexcept = default;
  TsgTagProperty& operator=(TsgTagProperty&&) noexcept = default;

  virtual int32_t GetRowIndex() const { return FRowIndex; }
  virtual std::wstring GetText() const { return FText; }
  virtual void UseRowOrder() { FRowOrder = true; }
  virtual void UseTextOrder() { FRowOrder = false; }
  virtual void SetLengthFirst(bool value) { FLengthFirst = value; }
  // Sets the visible flag: "*" at either end of the pattern is a wildcard, any other "*" a
  // literal; an empty text or an empty pattern always matches.
  virtual void Match(const std::wstring& pattern, bool caseSensitive);
  virtual bool IsVisible() const { return FVisible; }

  // Ordering by A's (this cell's) flags only: by row index, or by text compared code unit by
  // code unit as unsigned numbers, the length column by length first.
  bool operator<(const TsgTagProperty& other) const;

  const std::wstring& Text() const { return FText; }

 private:
  int32_t FRowIndex;
  std::wstring FText;
  bool FRowOrder = true;
  bool FVisible = true;
  bool FLengthFirst;
};

// The case rule of matches and searches: a fixed lower-case mapping per code unit (ASCII,
// Latin-1, Greek and Cyrillic capitals), the same on every machine whatever its locale.
wchar_t LowerCodeUnit(wchar_t c);
std::wstring LowerText(std::wstring text);

}  // namespace ORN_gui_impl
