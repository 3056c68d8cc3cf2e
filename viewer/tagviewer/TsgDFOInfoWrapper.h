// The table model of the tag viewer: one row per data element in the order the grid added
// them, six text columns (group, element, VR, meaning, value, length), a stable sort by one
// column at a time, per-cell filter flags, text search in a column and cell reading by the
// displayed row. Only the sorted column is permuted; the others stay in row order and are
// reached through the sorted column's row indexes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "viewer/tagviewer/TsgTagProperty.h"

namespace ORN_gui_impl {

class TsgDFOInfoWrapper {
 public:
  enum TColumn { cGroup = 0, cElement, cVR, cMeaning, cValue, cLength, cColumnCount };

  TsgDFOInfoWrapper() = default;
  virtual ~TsgDFOInfoWrapper() = default;
  TsgDFOInfoWrapper(const TsgDFOInfoWrapper&) = delete;
  TsgDFOInfoWrapper& operator=(const TsgDFOInfoWrapper&) = delete;

  virtual void SetCodePage(int32_t codePage) { FCodePage = codePage; }
  virtual void SetCharacterSet(const std::string& characterSet) { FCharacterSet = characterSet; }
  virtual int32_t GetRowCount() const { return static_cast<int32_t>(FColumns[cGroup].size()); }

  virtual void SortByGroup(bool descending) { SortColumn(cGroup, descending); }
  virtual void SortByElement(bool descending) { SortColumn(cElement, descending); }
  virtual void SortByMeaning(bool descending) { SortColumn(cMeaning, descending); }
  virtual void SortByVR(bool descending) { SortColumn(cVR, descending); }
  virtual void SortByValue(bool descending) { SortColumn(cValue, descending); }
  virtual void SortByLength(bool descending) { SortColumn(cLength, descending); }
  // Puts the sorted column back into row order and leaves no column sorted.
  virtual void ResetSort();

  virtual void FilterGroup(const std::wstring& pattern, bool caseSensitive) { Filter(cGroup, pattern, caseSensitive); }
  virtual void FilterElement(const std::wstring& pattern, bool caseSensitive) { Filter(cElement, pattern, caseSensitive); }
  virtual void FilterMeaning(const std::wstring& pattern, bool caseSensitive) { Filter(cMeaning, pattern, caseSensitive); }
  virtual void FilterVR(const std::wstring& pattern, bool caseSensitive) { Filter(cVR, pattern, caseSensitive); }
  virtual void FilterValue(const std::wstring& pattern, bool caseSensitive) { Filter(cValue, pattern, caseSensitive); }
  virtual void FilterLength(const std::wstring& pattern, bool caseSensitive) { Filter(cLength, pattern, caseSensitive); }
  virtual void ClearGroupFilter() { Filter(cGroup, L"", true); }
  virtual void ClearElementFilter() { Filter(cElement, L"", true); }
  virtual void ClearMeaningFilter() { Filter(cMeaning, L"", true); }
  virtual void ClearVRFilter() { Filter(cVR, L"", true); }
  virtual void ClearValueFilter() { Filter(cValue, L"", true); }
  virtual void ClearLengthFilter() { Filter(cLength, L"", true); }
  virtual void ClearFilters();

  // The first display row from start on whose cell contains the text; -1 when none.
  virtual int32_t FindInGroup(int32_t start, const std::wstring& text, bool caseSensitive, bool visibleOnly) const {
    return Find(cGroup, start, text, caseSensitive, visibleOnly);
  }
  virtual int32_t FindInElement(int32_t start, const std::wstring& text, bool caseSensitive, bool visibleOnly) const {
    return Find(cElement, start, text, caseSensitive, visibleOnly);
  }
  virtual int32_t FindInTag(int32_t start, const std::wstring& groupText, const std::wstring& elementText,
                            bool caseSensitive, bool visibleOnly) const;
  virtual int32_t FindInMeaning(int32_t start, const std::wstring& text, bool caseSensitive, bool visibleOnly) const {
    return Find(cMeaning, start, text, caseSensitive, visibleOnly);
  }
  virtual int32_t FindInVR(int32_t start, const std::wstring& text, bool caseSensitive, bool visibleOnly) const {
    return Find(cVR, start, text, caseSensitive, visibleOnly);
  }
  virtual int32_t FindInValue(int32_t start, const std::wstring& text, bool caseSensitive, bool visibleOnly) const {
    return Find(cValue, start, text, caseSensitive, visibleOnly);
  }
  virtual int32_t FindInLength(int32_t start, const std::wstring& text, bool caseSensitive, bool visibleOnly) const {
    return Find(cLength, start, text, caseSensitive, visibleOnly);
  }

  // Removes every cell; the sorted column stays the sorted one (its new cells in row order).
  virtual void Clear();
  // Adds one row from the tag text "(gggg,eeee)" and the element's texts; the value is decoded
  // with the character set. -1, nothing added, when the tag text has no comma.
  virtual int32_t AddRow(const std::string& tag, const std::string& vr, const std::string& length,
                         const std::string& meaning, const std::string& value);

  // Cells by display row; an empty text (and not visible) for a row out of range.
  virtual std::wstring GetGroup(int32_t row) const { return CellText(cGroup, row); }
  virtual std::wstring GetElement(int32_t row) const { return CellText(cElement, row); }
  virtual std::wstring GetVR(int32_t row) const { return CellText(cVR, row); }
  virtual std::wstring GetMeaning(int32_t row) const { return CellText(cMeaning, row); }
  virtual std::wstring GetValue(int32_t row) const { return CellText(cValue, row); }
  virtual std::wstring GetLength(int32_t row) const { return CellText(cLength, row); }
  virtual bool IsRowVisible(int32_t row) const;

  int32_t GetCodePage() const { return FCodePage; }
  const std::string& GetCharacterSet() const { return FCharacterSet; }
  // The sorted column, -1 when none.
  int SortedColumn() const { return FSorted; }

 private:
  using TColumnCells = std::vector<TsgTagProperty>;

  void SortColumn(int column, bool descending);
  void Filter(int column, const std::wstring& pattern, bool caseSensitive);
  int32_t Find(int column, int32_t start, const std::wstring& text, bool caseSensitive, bool visibleOnly) const;
  // The row index of display row d; -1 out of range.
  int32_t RowOfDisplay(int32_t d) const;
  // The cell of a column at display row d; null out of range.
  const TsgTagProperty* CellAt(int column, int32_t d) const;
  std::wstring CellText(int column, int32_t d) const;
  // The cell of a column at row index r, whether or not the column is sorted.
  const TsgTagProperty* CellOfRow(int column, int32_t r, int32_t d) const;

  std::array<TColumnCells, cColumnCount> FColumns;
  int FSorted = -1;
  int32_t FCodePage = 0;
  std::string FCharacterSet = "ISO_IR 6";
};

}  // namespace ORN_gui_impl
