/*
 * Keeps the table as six parallel cell vectors, where equal row indexes make one row. A read turns
 * a display row into a row index with RowOfDisplay, then CellOfRow picks the cell by whichever of
 * the two numbers fits that column. That holds only while each column except FSorted is in row
 * order, so a new sort first undoes the previous one. Filter results live in the cells and
 * therefore move with them through a sort.
 */
#include "viewer/tagviewer/TsgDFOInfoWrapper.h"

#include <algorithm>

#include "dicom/elements/charset/TanDicomAnsiToUnicode.h"
#include "platform/text/CodePageConversion.h"

namespace ORN_gui_impl {

namespace {

// The program's texts (tags, VRs, lengths, dictionary names) are widened with the ANSI
// code page.
std::wstring Widen(const std::string& text) {
  std::wstring wide;
  platform::MultiByteToWide(1252, text, wide);
  return wide;
}

// Picks the text kind that AddRow hands to the decoder; an empty or unlisted VR falls to Text.
ORN_string_utils::TanDicomAnsiToUnicode::TTextKind KindOfVR(const std::string& vr) {
  using Kind = ORN_string_utils::TanDicomAnsiToUnicode::TTextKind;
  if (vr == "PN") return Kind::PersonName;
  if (vr == "ST" || vr == "LT" || vr == "UT") return Kind::LongText;
  return Kind::Text;
}

}  // namespace

void TsgDFOInfoWrapper::SortColumn(int column, bool descending) {
  // Must run before FSorted changes: it alone knows which column is permuted, and a column left
  // permuted would pair its cells with the wrong rows.
  ResetSort();
  FSorted = column;
  TColumnCells& cells = FColumns[size_t(column)];
  // The comparison reads only the left cell's flags, so all cells of the column must switch
  // together or the order would contradict itself.
  for (auto& cell : cells) cell.UseTextOrder();
  if (descending) {
    // Sorting the reversed range ascending gives a descending column whose equal cells still keep
    // row order: groups 0010, 0008, 0020, 0008 in rows 0 to 3 display as rows 2, 0, 1, 3.
    std::stable_sort(cells.rbegin(), cells.rend());
  } else {
    std::stable_sort(cells.begin(), cells.end());
  }
}

void TsgDFOInfoWrapper::ResetSort() {
  if (FSorted < 0) return;
  TColumnCells& cells = FColumns[size_t(FSorted)];
  // With the row-order flag set, the same operator compares row indexes, so the sort below
  // restores insertion order.
  for (auto& cell : cells) cell.UseRowOrder();
  std::stable_sort(cells.begin(), cells.end());
  FSorted = -1;
}

void TsgDFOInfoWrapper::Filter(int column, const std::wstring& pattern, bool caseSensitive) {
  // Marks only cells present now; a row added later starts visible until the filter is applied
  // again.
  for (auto& cell : FColumns[size_t(column)]) cell.Match(pattern, caseSensitive);
}

void TsgDFOInfoWrapper::ClearFilters() {
  ClearGroupFilter();
  ClearElementFilter();
  ClearMeaningFilter();
  ClearVRFilter();
  ClearValueFilter();
  ClearLengthFilter();
}

int32_t TsgDFOInfoWrapper::RowOfDisplay(int32_t d) const {
  if (d < 0 || d >= GetRowCount()) return -1;
  if (FSorted < 0) return d;
  // Values b, a, c sorted ascending put row 1 first, so display row 0 yields 1.
  return FColumns[size_t(FSorted)][size_t(d)].GetRowIndex();
}

const TsgTagProperty* TsgDFOInfoWrapper::CellOfRow(int column, int32_t r, int32_t d) const {
  const TColumnCells& cells = FColumns[size_t(column)];
  // The sorted column is already in display order and is indexed by d; the others are indexed by
  // r.
  const int32_t position = column == FSorted ? d : r;
  if (position < 0 || size_t(position) >= cells.size()) return nullptr;
  return &cells[size_t(position)];
}

const TsgTagProperty* TsgDFOInfoWrapper::CellAt(int column, int32_t d) const {
  const int32_t r = RowOfDisplay(d);
  if (r < 0) return nullptr;
  return CellOfRow(column, r, d);
}

std::wstring TsgDFOInfoWrapper::CellText(int column, int32_t d) const {
  const TsgTagProperty* cell = CellAt(column, d);
  return cell ? cell->GetText() : std::wstring();
}

// Filters of different columns combine as "and": one failing cell hides the row, and so does a row
// out of range.
bool TsgDFOInfoWrapper::IsRowVisible(int32_t row) const {
  for (int c = 0; c < cColumnCount; ++c) {
    const TsgTagProperty* cell = CellAt(c, row);
    if (!cell || !cell->IsVisible()) return false;
  }
  return true;
}

int32_t TsgDFOInfoWrapper::Find(int column, int32_t start, const std::wstring& text, bool caseSensitive,
                                bool visibleOnly) const {
  const int32_t n = GetRowCount();
  const std::wstring wanted = caseSensitive ? text : LowerText(text);
  // A negative start begins at row 0, a start past the end finds nothing, and an empty text
  // matches the first cell examined.
  for (int32_t d = std::max(start, 0); d < n; ++d) {
    const TsgTagProperty* cell = CellAt(column, d);
    if (!cell || (visibleOnly && !cell->IsVisible())) continue;
    const std::wstring cellText = caseSensitive ? cell->Text() : LowerText(cell->Text());
    if (cellText.find(wanted) != std::wstring::npos) return d;
  }
  return -1;
}

int32_t TsgDFOInfoWrapper::FindInTag(int32_t start, const std::wstring& groupText, const std::wstring& elementText,
                                     bool caseSensitive, bool visibleOnly) const {
  const int32_t n = GetRowCount();
  const std::wstring group = caseSensitive ? groupText : LowerText(groupText);
  const std::wstring element = caseSensitive ? elementText : LowerText(elementText);
  for (int32_t d = std::max(start, 0); d < n; ++d) {
    const TsgTagProperty* g = CellAt(cGroup, d);
    const TsgTagProperty* e = CellAt(cElement, d);
    if (!g || !e) continue;
    if (visibleOnly && (!g->IsVisible() || !e->IsVisible())) continue;
    const std::wstring gt = caseSensitive ? g->Text() : LowerText(g->Text());
    const std::wstring et = caseSensitive ? e->Text() : LowerText(e->Text());
    // Both parts must match in the same display row, each anywhere within its own text.
    if (gt.find(group) != std::wstring::npos && et.find(element) != std::wstring::npos) return d;
  }
  return -1;
}

void TsgDFOInfoWrapper::Clear() {
  for (auto& column : FColumns) column.clear();
}

int32_t TsgDFOInfoWrapper::AddRow(const std::string& tag, const std::string& vr, const std::string& length,
                                  const std::string& meaning, const std::string& value) {
  const size_t comma = tag.find(',');
  if (comma == std::string::npos) return -1;
  // Four characters either side of the comma, as far as the text reaches.
  const size_t groupStart = comma >= 4 ? comma - 4 : 0;
  // For "(0010,0020)" the comma is at 5, so the group is the four characters from 1, "0010", and
  // the element the four after the comma, "0020".
  const std::string group = tag.substr(groupStart, comma - groupStart);
  const std::string element = tag.substr(comma + 1, 4);

  std::wstring valueText;
  if (!value.empty()) {
    ORN_string_utils::TanDicomAnsiToUnicode decoder;
    valueText = decoder.Decode(FCharacterSet, value.data(), static_cast<int64_t>(value.size()), KindOfVR(vr));
  }

  // Taken before the first append, because the row count is the size of the group column.
  const int32_t r = GetRowCount();
  FColumns[cGroup].emplace_back(r, Widen(group), false);
  FColumns[cElement].emplace_back(r, Widen(element), false);
  FColumns[cVR].emplace_back(r, Widen(vr), false);
  FColumns[cMeaning].emplace_back(r, Widen(meaning), false);
  FColumns[cValue].emplace_back(r, std::move(valueText), false);
  // Only this column orders by length first, which puts "8" before "16" before "100".
  FColumns[cLength].emplace_back(r, Widen(length), true);
  // A sorted column's new cell must order by text like its others.
  if (FSorted >= 0) FColumns[size_t(FSorted)].back().UseTextOrder();
  // The new cell stays at the end even in a sorted column; only another sort moves it into place.
  return r;
}

}  // namespace ORN_gui_impl
