// The DICOM tag grid: the data elements of one Part 10 file (meta group, data set, nested
// items and sequences, encapsulated pixel-data fragments) as a table with the columns tag,
// VR, meaning, value and length. A header click sorts, a double click fits a column, Ctrl+C
// or Ctrl+Insert copies the selected cells; header and cells follow the mouse with hot colours.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "dicom/io/file/TanDicomFileObject.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"
#include "viewer/tagviewer/TsgDFOInfoWrapper.h"

namespace app {
class iRESOURCE_INITIALIZATION;
}

class TfrmDicomGrid : public TFrame {
 public:
  // Nested sequences and items deeper than this are shown by their own row only.
  static constexpr int kMaxWalkDepth = 64;

  explicit TfrmDicomGrid(TComponent* AOwner);
  ~TfrmDicomGrid() override;

  // Reads the file's header and shows it; false, rows unchanged, when the name is the one
  // shown or the read fails.
  virtual bool LoadFile(const std::string& fileName);
  // Shows a file object that the caller read; keeps no reference to it.
  virtual bool ShowFileObject(ORN_dicom::TanDicomFileObject& fileObject);
  virtual ORN_gui_impl::TsgDFOInfoWrapper& GetTable() { return FTable; }
  // Fills the grid from the model again, keeping top row, left column and current cell.
  virtual void Refill();
  virtual void SetVisibleOnly(bool visibleOnly);
  // The first cell from (column, row) on, row by row, whose text contains the text; it
  // becomes the current cell. (column, row) without the fixed ones, or (-1, -1).
  virtual std::pair<int32_t, int32_t> Search(const std::wstring& text, int32_t row, int32_t column,
                                             bool caseSensitive);
  virtual void FitColumns(bool stretch);
  virtual void CopySelection();
  virtual void ApplySettings(app::iRESOURCE_INITIALIZATION* record);

  // Event handlers of the grid and the frame.
  void gInfoDrawCell(TObject* Sender, int ACol, int ARow, const TRect& Rect, TGridDrawState State);
  void gInfoMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void gInfoDblClick(TObject* Sender);
  void FrameResize(TObject* Sender);
  void gInfoMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void gInfoKeyUp(TObject* Sender, uint16_t& Key, TShiftState Shift);

  // Components.
  TTntStringGrid* gInfo = nullptr;
  TImageList* ilSortBitmaps = nullptr;
  TImageList* ilSortBitmapsHovered = nullptr;

  // State read by tests and the info panel.
  int32_t SortState(int modelColumn) const { return FSortStates[size_t(modelColumn)]; }
  const std::wstring& HeaderText(int modelColumn) const;
  int ColumnFitWidth(int col);
  // The grid point of a header click and the model column it sorts (tests drive clicks here).
  int HeaderColumnAt(int gridColumn, int x) const;

 private:
  void ShowFile(ORN_dicom::TanDicomFileObject& fileObject);
  void WalkSet(const ORN_dicom::TanDDESet<ORN_dicom::iDDE>& set, int depth);
  void WalkPixelData(ORN_dicom::iDDE& element);
  void AddElementRow(ORN_dicom::iDDE& element, const std::string& value);
  // Fills the grid from the model; the number of rows written.
  int FillGrid(bool visibleOnly);
  void DrawHeaderCell(int col, const TRect& rect, const TPoint& mouse);
  void DrawDataCell(int col, int row, const TRect& rect, TGridDrawState state, const TPoint& mouse);
  void DrawSortImage(int modelColumn, bool hot, int x, const TRect& rect);
  void SortBy(int modelColumn);

  ORN_dicom::TanDicomFileObject FFileObject;
  bool FStretch = true;
  ORN_gui_impl::TsgDFOInfoWrapper FTable;
  int32_t FSortStates[6] = {0, 0, 0, 0, 0, 0};
  int32_t FImageOffset = 1;
  int32_t FTextLeftMargin = 5;
  int32_t FTextRightMargin = 5;
  TFont FHeaderFont;
  TFont FCellFont;
  bool FVisibleOnly = false;
  std::wstring FElementHeader = L"E";
  std::wstring FGroupHeader = L"G";
  std::wstring FVRHeader = L"VR";
  std::wstring FMeaningHeader = L"Meaning";
  std::wstring FValueHeader = L"Value";
  std::wstring FLengthHeader = L"Length";

 public:
  // Colours (Windows colour values 0x00BBGGRR), read by their keys in ApplySettings.
  TColor cHeaderText = 0xFFFFFF, cHeaderTextHot = 0xFFFFFF, cHeaderBk = 0x808080, cHeaderBkHot = 0xC0C0C0;
  TColor cCellText = 0x000000, cCellTextFocused = 0x000000, cCellTextHot = 0xFF0000, cCellTextSelected = 0xFFFFFF;
  TColor cCellBk = 0xFFFFFF, cCellBkFocused = 0x00FFFF, cCellBkHot = 0xFFFFFF, cCellBkSelected = 0xFF0000;
};
