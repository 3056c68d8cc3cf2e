// Construction, showing a file (the walk into the model), filling, sorting by header, column
// widths, search and copy. Drawing is in DicomGridDrawing.cpp, settings in
// DicomGridSettings.cpp.
#include "viewer/tagviewer/TfrmDicomGrid.h"

#include <algorithm>

#include "base/text/CodePageDecode.h"
#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanDDEItemValue.h"
#include "dicom/elements/dataset/TanEPDValue.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/io/iod/TanDDEFactory.h"
#include "platform/vcl/Clipbrd.h"
#include "viewer/tagviewer/SortBitmaps.h"

namespace {

constexpr uint16_t kVRSequence = 0x5153;  // "SQ", first letter in the low byte
constexpr uint32_t kUndefinedLength = 0xFFFFFFFF;
constexpr uint16_t kVirtualKeyC = 0x43;
constexpr uint16_t kVirtualKeyInsert = 0x2D;

// DICOM pads text values with blanks, so "ISO_IR 100 " has to become "ISO_IR 100" before it is
// looked up. A text of blanks only becomes empty.
std::string TrimBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

TfrmDicomGrid::TfrmDicomGrid(TComponent* AOwner) : TFrame(AOwner) {
  SetBounds(0, 0, 566, 240);
  // Installed after SetBounds, because the handler fits the columns of gInfo, which is created
  // only below.
  OnResize = [this](TObject* sender) { FrameResize(sender); };

  gInfo = new TTntStringGrid(this);
  gInfo->SetName("gInfo");
  gInfo->SetParent(this);
  gInfo->SetAlign(alClient);
  gInfo->Font.Name = "Arial";
  gInfo->Font.SetHeight(-16);
  gInfo->SetColCount(5);
  gInfo->SetFixedCols(0);
  gInfo->SetRowCount(2);
  gInfo->SetFixedRows(1);
  const int widths[5] = {68, 64, 64, 64, 64};
  for (int c = 0; c < 5; ++c) gInfo->SetColWidth(c, widths[c]);
  gInfo->SetDefaultRowHeight(24);
  gInfo->Options = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect |
                   goDrawFocusSelected | goColSizing | goThumbTracking;
  gInfo->DoubleBuffered = true;
  gInfo->OnDblClick = [this](TObject* sender) { gInfoDblClick(sender); };
  gInfo->OnDrawCell = [this](TObject* s, int c, int r, const TRect& rect, TGridDrawState st) {
    gInfoDrawCell(s, c, r, rect, st);
  };
  gInfo->OnKeyUp = [this](TObject* s, uint16_t& key, TShiftState shift) { gInfoKeyUp(s, key, shift); };
  gInfo->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState shift, int x, int y) {
    gInfoMouseDown(s, b, shift, x, y);
  };
  gInfo->OnMouseMove = [this](TObject* s, TShiftState shift, int x, int y) { gInfoMouseMove(s, shift, x, y); };

  ilSortBitmaps = new TImageList(this);
  ilSortBitmaps->SetName("ilSortBitmaps");
  ilSortBitmapsHovered = new TImageList(this);
  ilSortBitmapsHovered->SetName("ilSortBitmapsHovered");
  AddBuiltInSortImages(*ilSortBitmaps, 0xFFFFFF);
  AddBuiltInSortImages(*ilSortBitmapsHovered, 0x000000);

  // ColumnFitWidth measures header and cells with these two fonts, not with the grid's own.
  FHeaderFont = gInfo->Font;
  FCellFont = gInfo->Font;
  gInfo->SetCell(1, 0, FVRHeader);
  gInfo->SetCell(2, 0, FMeaningHeader);
  gInfo->SetCell(3, 0, FValueHeader);
  gInfo->SetCell(4, 0, FLengthHeader);
}

TfrmDicomGrid::~TfrmDicomGrid() = default;

// Takes a model column, not a grid column: group and element have separate texts here but share
// grid column 0.
const std::wstring& TfrmDicomGrid::HeaderText(int modelColumn) const {
  using W = ORN_gui_impl::TsgDFOInfoWrapper;
  switch (modelColumn) {
    case W::cGroup: return FGroupHeader;
    case W::cElement: return FElementHeader;
    case W::cVR: return FVRHeader;
    case W::cMeaning: return FMeaningHeader;
    case W::cValue: return FValueHeader;
    default: return FLengthHeader;
  }
}

bool TfrmDicomGrid::LoadFile(const std::string& fileName) {
  // False means that the rows did not change, either because this file is already the loaded one
  // or because the read below failed.
  if (fileName == FFileObject.FFileName) return false;
  // A failed read leaves the rows as they were (they live in the model, not in the object).
  if (!FFileObject.LoadHeaderFromFileViaMemory(fileName, false).empty()) return false;
  ShowFile(FFileObject);
  return true;
}

bool TfrmDicomGrid::ShowFileObject(ORN_dicom::TanDicomFileObject& fileObject) {
  ShowFile(fileObject);
  return true;
}

void TfrmDicomGrid::ShowFile(ORN_dicom::TanDicomFileObject& fileObject) {
  // Saved before the grid shrinks to one data row, which would lose the scroll position and the
  // focus. They are restored at the end, so the view stays in place when going from file to file.
  const int top = gInfo->TopRow(), left = gInfo->LeftCol(), row = gInfo->Row(), col = gInfo->Col();
  FTable.Clear();
  gInfo->SetRowCount(gInfo->FixedRows() + 1);

  // The default repertoire, used when the data set has no character set element or an empty one.
  std::string characterSet = "ISO_IR 6";
  if (ORN_dicom::iDDE* cs = fileObject.FDataSet.Find(tag::SpecificCharacterSet); cs && cs->GetLength() != 0) {
    characterSet = TrimBlanks(cs->GetString());
  }
  int32_t codePage = 0;
  // A value of blanks only is empty after trimming and leaves the code page at 0.
  if (!characterSet.empty()) codePage = ORN_string_utils::CodePageDecode<std::string>().GetCodePage(characterSet);
  FTable.SetCodePage(codePage);
  FTable.SetCharacterSet(characterSet);

  FTable.Clear();
  // An object built in memory may come before any file read has loaded the dictionary.
  try {
    ORN_dicom::EnsureDDERegistry();
  } catch (const std::exception&) {
  }
  // The meta group comes first, so its rows stand above those of the data set.
  WalkSet(fileObject.FMetaGroup, 0);
  WalkSet(fileObject.FDataSet, 0);
  const int rows = FillGrid(FVisibleOnly);

  const int rowCount = gInfo->FixedRows() + rows;
  // A position beyond the new file's rows is not restored. With one fixed row and 40 data rows,
  // rowCount is 41, so a saved row 50 falls back to row 1, while the column is kept.
  if (top < rowCount) gInfo->SetTopRow(top);
  gInfo->SetLeftCol(left);
  if (row < rowCount) gInfo->FocusCell(col, row);
  else gInfo->FocusCell(col, gInfo->FixedRows());
  FitColumns(FStretch);
}

// The value is passed in rather than read from the element, so WalkPixelData can put a label of
// its own in the value column.
void TfrmDicomGrid::AddElementRow(ORN_dicom::iDDE& element, const std::string& value) {
  // Without a dictionary the element still gets its row, with an empty meaning.
  std::string meaning;
  try {
    meaning = element.Description();
  } catch (const std::exception&) {
  }
  std::string tag = "(";
  tag += element.TagText();
  tag += ')';
  FTable.AddRow(tag, element.VRText(), element.LengthText(), meaning, value);
}

// Adds rows depth first: a sequence, its first item, that item's elements, then the next item.
// Sequences and items each add one to the depth, so a sequence nested directly in another
// sequence's item is two levels deeper. At kMaxWalkDepth an element still gets its row, but its
// contents are not entered; this bounds the recursion for deeply nested files.
void TfrmDicomGrid::WalkSet(const ORN_dicom::TanDDESet<ORN_dicom::iDDE>& set, int depth) {
  for (uint32_t i = 0; i < set.Count(); ++i) {
    ORN_dicom::iDDE& element = *set.At(i);
    if (element.VR() == kVRSequence) {
      AddElementRow(element, element.GetString());
      const auto* sequence = element.ValueAs<ORN_dicom::TanDDESequenceValue>();
      if (sequence && depth < kMaxWalkDepth) WalkSet(*sequence, depth + 1);
    } else if (element.Tag() == tag::Item) {
      AddElementRow(element, element.GetString());
      const auto* item = element.ValueAs<ORN_dicom::TanDDEItemValue>();
      if (item && depth < kMaxWalkDepth) WalkSet(*item, depth + 1);
    } else if (element.Tag() == tag::PixelData) {
      WalkPixelData(element);
    } else {
      AddElementRow(element, element.GetString());
    }
  }
}

// Pixel data of a defined length gets a single row. An undefined length means encapsulated data,
// where the value is itself a list of items: the offset table, then the fragments grouped by
// frame, then the closing item.
void TfrmDicomGrid::WalkPixelData(ORN_dicom::iDDE& element) {
  AddElementRow(element, element.GetString());
  if (element.Length() != kUndefinedLength) return;
  auto* pixels = element.ValueAs<ORN_dicom::TanEPDValue>();
  if (!pixels || pixels->IsEmpty()) return;
  // Frame views made over existing frames only read: the offset table stays as it is.
  ORN_dicom::TanFrames& frames = pixels->FFrames;
  const bool hasTable = frames.HasOffsetTable();
  // The first item is the offset table's place, so it gets a row even when the table is empty.
  AddElementRow(*pixels->At(0), hasTable ? "Basic Offset Table with Item Value " : "Basic Offset Table is not presented");
  const uint32_t frameCount = frames.Count();
  for (uint32_t k = 0; k < frameCount; ++k) {
    const ORN_dicom::TanFrame frame(frames, static_cast<int32_t>(k));
    const uint32_t fragments = frame.FragmentCount();
    // A frame the offset table names but the data lacks has no fragment to show.
    ORN_dicom::iDDE* first = fragments > 0 ? frame.Fragment(0) : nullptr;
    if (!first) continue;
    std::string text = "Fragment : 0 - Frame : " + std::to_string(k);
    if (hasTable) text += " - Offset : " + std::to_string(frames.Offset(k));
    AddElementRow(*first, text);
    // Fragment 0 has already been added with the frame number. Without an offset table, frame 2
    // with three fragments reads "Fragment : 0 - Frame : 2", "Fragment : 1", "Fragment : 2".
    for (uint32_t j = 1; j < fragments; ++j) {
      if (ORN_dicom::iDDE* fragment = frame.Fragment(j)) AddElementRow(*fragment, "Fragment : " + std::to_string(j));
    }
  }
  // Encapsulated pixel data ends with a delimiter item, which belongs to no frame and so is added
  // after the loop.
  ORN_dicom::iDDE* last = pixels->Last();
  AddElementRow(*last, last->GetString());
}

// Writes the model's rows in their present order and returns the number of data rows in the grid,
// which is at least 1 because of the placeholder. The grid is first sized for all rows and cut
// afterwards: with one fixed row, 100 model rows and 30 visible ones, it gets 101 rows, then 31,
// and the result is 30.
int TfrmDicomGrid::FillGrid(bool visibleOnly) {
  const int fixed = gInfo->FixedRows();
  const int32_t n = FTable.GetRowCount();
  gInfo->SetRowCount(fixed + (n > 0 ? n : 1));
  gInfo->SetCell(0, fixed - 1, L"");
  gInfo->SetCell(1, fixed - 1, FVRHeader);
  gInfo->SetCell(2, fixed - 1, FMeaningHeader);
  gInfo->SetCell(3, fixed - 1, FValueHeader);
  gInfo->SetCell(4, fixed - 1, FLengthHeader);
  int written = 0;
  for (int32_t d = 0; d < n; ++d) {
    if (visibleOnly && !FTable.IsRowVisible(d)) continue;
    // Counts written rows, not model rows, so hidden rows leave no gaps.
    const int row = fixed + written;
    gInfo->SetCell(0, row, FTable.GetGroup(d) + L" : " + FTable.GetElement(d));
    gInfo->SetCell(1, row, FTable.GetVR(d));
    gInfo->SetCell(2, row, FTable.GetMeaning(d));
    gInfo->SetCell(3, row, FTable.GetValue(d));
    gInfo->SetCell(4, row, FTable.GetLength(d));
    ++written;
  }
  if (written == 0) {
    // The placeholder row is a row of the grid: the header never becomes a data row.
    for (int c = 0; c < 5; ++c) gInfo->SetCell(c, fixed, L"");
    written = 1;
  }
  gInfo->SetRowCount(fixed + written);
  return written;
}

void TfrmDicomGrid::Refill() {
  const int top = gInfo->TopRow(), left = gInfo->LeftCol(), row = gInfo->Row(), col = gInfo->Col();
  FillGrid(FVisibleOnly);
  gInfo->SetTopRow(top);
  gInfo->SetLeftCol(left);
  // A filter may have left fewer rows than before, so the focus moves to the last row at most.
  gInfo->FocusCell(col, std::min(row, gInfo->RowCount() - 1));
}

void TfrmDicomGrid::SetVisibleOnly(bool visibleOnly) {
  FVisibleOnly = visibleOnly;
  // Unlike Refill, this does not put the scroll position and focus back.
  FillGrid(FVisibleOnly);
}

int TfrmDicomGrid::HeaderColumnAt(int gridColumn, int x) const {
  using W = ORN_gui_impl::TsgDFOInfoWrapper;
  // Grid column 0 holds two model columns, so the others are one behind: grid column 3 is model
  // column 4.
  if (gridColumn >= 1) return gridColumn + 1;
  const TRect cell = gInfo->CellRect(0, gInfo->FixedRows() - 1);
  const int half = (cell.Right - cell.Left) / 2;
  // The group column left of left + w / 2 - 1, the element column from there on.
  return x < cell.Left + half - 1 ? W::cGroup : W::cElement;
}

void TfrmDicomGrid::gInfoMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
  int col = -1, row = -1;
  if (!gInfo->MouseToCell(X, Y, col, row)) return;
  // Only the lowest fixed row sorts; clicks on data rows end here.
  if (row != gInfo->FixedRows() - 1 || col < 0 || col > 4) return;
  SortBy(HeaderColumnAt(col, X));
}

// Repeated calls for one column go through descending (1), ascending (2) and unsorted (0), the
// same numbers as the sort images. The other columns are set back to 0, so only one column is
// sorted at a time and a newly chosen one starts with descending. The model column must be within
// 0 to 5, the entries of FSortStates.
void TfrmDicomGrid::SortBy(int modelColumn) {
  using W = ORN_gui_impl::TsgDFOInfoWrapper;
  for (int c = 0; c < 6; ++c)
    if (c != modelColumn) FSortStates[c] = 0;
  int32_t& state = FSortStates[modelColumn];
  state = (state + 1) % 3;
  if (state == 0) {
    // The third call for a column gives up the sort instead of reversing it once more.
    FTable.ResetSort();
  } else {
    const bool descending = state == 1;
    switch (modelColumn) {
      case W::cGroup: FTable.SortByGroup(descending); break;
      case W::cElement: FTable.SortByElement(descending); break;
      case W::cVR: FTable.SortByVR(descending); break;
      case W::cMeaning: FTable.SortByMeaning(descending); break;
      case W::cValue: FTable.SortByValue(descending); break;
      default: FTable.SortByLength(descending); break;
    }
  }
  FillGrid(FVisibleOnly);
  gInfo->Invalidate();
}

// Returns the width that shows the header and every cell of the column uncut. It measures each
// row, so the cost grows with the size of the file.
int TfrmDicomGrid::ColumnFitWidth(int col) {
  TCanvas* canvas = gInfo->Canvas();
  const int imageWidth = ilSortBitmaps->Width;
  int need = 0;
  if (gInfo->FixedRows() > 0) {
    canvas->Font = FHeaderFont;
    if (col == 0) {
      // The header of column 0 holds two texts, each with its own sort image and margins. With
      // texts of 40 and 50, an image of 12, an offset of 2 and margins of 3 each, it needs 90 + 2
      // * 20 = 130.
      need = canvas->TextWidth(FElementHeader) + canvas->TextWidth(FGroupHeader) +
             2 * (imageWidth + FImageOffset + FTextLeftMargin + FTextRightMargin);
    } else {
      need = canvas->TextWidth(gInfo->Cells(col, gInfo->FixedRows() - 1)) + imageWidth + FImageOffset +
             FTextLeftMargin + FTextRightMargin;
    }
  }
  // Data cells carry no sort image, so only the margins are added to their text.
  canvas->Font = FCellFont;
  for (int row = gInfo->FixedRows(); row < gInfo->RowCount(); ++row) {
    need = std::max(need, canvas->TextWidth(gInfo->Cells(col, row)) + FTextLeftMargin + FTextRightMargin);
  }
  return need + gInfo->GridLineWidth();
}

void TfrmDicomGrid::FitColumns(bool stretch) {
  int fit[5];
  int total = 0;
  for (int c = 0; c < 5; ++c) total += fit[c] = ColumnFitWidth(c);
  // The room without a vertical scroll bar's width decides whether the columns fit.
  gInfo->SetScrollBars(gssVertical);
  const int available = gInfo->ClientWidth() - (gInfo->GridLineWidth() + 5);
  if (total < available) {
    if (stretch) {
      // Shares the room in proportion: with 1000 available and a total of 500, a column needing
      // 100 gets 200. The product is taken in 64 bits against overflow, and rounding down keeps
      // the sum within the room.
      for (int c = 0; c < 5; ++c) gInfo->SetColWidth(c, int(int64_t(available) * fit[c] / total));
    } else {
      for (int c = 0; c < 4; ++c) gInfo->SetColWidth(c, fit[c]);
      // Without stretching, the last column takes all the room that is left.
      gInfo->SetColWidth(4, available - (fit[0] + fit[1] + fit[2] + fit[3]));
    }
  } else {
    // The columns do not fit, so they keep their needed widths and the grid scrolls sideways.
    gInfo->SetScrollBars(gssBoth);
    for (int c = 0; c < 5; ++c) gInfo->SetColWidth(c, fit[c]);
  }
}

void TfrmDicomGrid::FrameResize(TObject*) { FitColumns(FStretch); }

void TfrmDicomGrid::gInfoDblClick(TObject*) {
  // The double-click event carries no position, so it is taken from the cursor.
  const TPoint p = gInfo->ScreenToClient(GetCursorPos());
  int col = -1, row = -1;
  if (!gInfo->MouseToCell(p.x, p.y, col, row)) return;
  if (col < 0 || col > 4 || row < gInfo->FixedRows()) return;
  const int before = gInfo->ColWidths(col);
  const int fit = ColumnFitWidth(col);
  gInfo->SetColWidth(col, fit);
  const int other = col == 4 ? 3 : 4;
  // The other column takes up the difference, so the total width stays the same. If column 2 grows
  // from 64 to 150, a column 4 of 200 shrinks to 114; it stops at 0 when it has less to give, and
  // then the total grows.
  gInfo->SetColWidth(other, std::max(gInfo->ColWidths(other) + before - fit, 0));
}

// Goes row by row from the given cell to the end of the grid, without wrapping round, and focuses
// the first cell that contains the text. The arguments are grid coordinates, but the result counts
// from the first data cell: with one fixed row and no fixed column, a hit in column 2 of row 5
// returns {2, 4}. {-1, -1} means no hit, an empty text or a start outside the grid.
std::pair<int32_t, int32_t> TfrmDicomGrid::Search(const std::wstring& text, int32_t row, int32_t column,
                                                  bool caseSensitive) {
  const int fixedCols = gInfo->FixedCols(), fixedRows = gInfo->FixedRows();
  column = std::max(column, fixedCols);
  row = std::max(row, fixedRows);
  if (text.empty() || row >= gInfo->RowCount() || column >= gInfo->ColCount()) return {-1, -1};
  const std::wstring wanted = caseSensitive ? text : ORN_gui_impl::LowerText(text);
  for (int r = row; r < gInfo->RowCount(); ++r) {
    // The start column applies to the first row only; later rows are searched from their first
    // data column.
    for (int c = r == row ? column : fixedCols; c < gInfo->ColCount(); ++c) {
      std::wstring cell = gInfo->Cells(c, r);
      if (cell.empty()) continue;
      if (!caseSensitive) cell = ORN_gui_impl::LowerText(std::move(cell));
      if (cell.find(wanted) != std::wstring::npos) {
        gInfo->FocusCell(c, r);
        return {c - fixedCols, r - fixedRows};
      }
    }
  }
  return {-1, -1};
}

// Puts the selected cells on the clipboard with tabs between columns and line breaks between rows,
// the plain text form that spreadsheets take as a table.
void TfrmDicomGrid::CopySelection() {
  const TGridRect selection = gInfo->Selection();
  std::wstring text;
  for (int r = selection.Top; r <= selection.Bottom; ++r) {
    for (int c = selection.Left; c <= selection.Right; ++c) {
      if (c > selection.Left) text += L'\t';
      text += gInfo->Cells(c, r);
    }
    // Empty cells at the top of a one-column selection add no line breaks, so the text starts with
    // the first filled cell.
    if (r < selection.Bottom && !text.empty()) text += L"\r\n";
  }
  // Checked before EmptyClipboard, so copying only empty cells keeps what the clipboard held.
  if (text.empty()) return;
  if (!OpenClipboard()) return;
  EmptyClipboard();
  // CF_UNICODETEXT: UTF-16 units with a terminating NUL.
  std::u16string block;
  for (wchar_t ch : text) {
    const auto cp = static_cast<uint32_t>(ch);
    // Where wchar_t has 32 bits, a code point above 0xFFFF must be split into a surrogate pair:
    // 0x1F600 becomes 0xD83D and 0xDE00. Units of 16 bits never reach this limit and pass
    // unchanged.
    if (cp >= 0x10000) {
      block += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      block += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      block += static_cast<char16_t>(cp);
    }
  }
  // Appended to the block itself, so that the size passed below counts it.
  block += u'\0';
  SetClipboardData(CF_UNICODETEXT, block.data(), block.size());
  CloseClipboard();
}

void TfrmDicomGrid::gInfoKeyUp(TObject*, uint16_t& Key, TShiftState Shift) {
  // The copy happens when C or Insert is released while Ctrl is still held, so holding the key
  // down copies once.
  if ((Shift & ssCtrl) && (Key == kVirtualKeyC || Key == kVirtualKeyInsert)) CopySelection();
}

void TfrmDicomGrid::gInfoMouseMove(TObject*, TShiftState, int, int) { gInfo->Invalidate(); }
