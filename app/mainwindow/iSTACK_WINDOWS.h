// What the main window uses of the client area and of the stack windows in its cells. The
// client area (a matrix of cells) and the stack window come from the image frames; the main
// window reaches them through these two interfaces, which TClientAreaOf<W> (ClientAreaOf.h)
// implements over the client area of a stack-window type W.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "dicom/entities/tree/PatientIdentity.h"
#include "platform/windows/WindowTypes.h"

class TWinControl;
namespace app {
class TResourceInitialization;
}

namespace vistrel_main {

using app::TResourceInitialization;

// The seven texts of a stack window's embedded-object block, in their order.
struct TEmbeddedObjectTexts {
  std::wstring PatientName, PatientID, AccessionNumber, StudyID;
  std::string Modalities, SeriesInstanceUID, SeriesNumber;
};

class iSTACK_WINDOW {
 public:
  virtual ~iSTACK_WINDOW() = default;
  virtual platform::WindowHandle Handle() = 0;
  virtual bool IsInverse() = 0;
  virtual bool IsLinkDown() = 0;
  virtual bool IsPaletteColorDown() = 0;
  // The file of the image shown now; empty when there is none.
  virtual std::string CurrentImageFile() { return std::string(); }
  // The patient its stack's first image's file names; false when the window has not read it.
  virtual bool FirstImagePatient(ORN_dicom::TPatientIdentity& patient) { return false; }

  // --- Display operations that hanging protocols drive (each answers whether it acted; a
  // window without them refuses) ---
  // Waits (bounded) until the engine reported ready or failed; true when ready.
  virtual bool WaitForEngine() { return false; }
  // Makes the window the active one unless it is already; true when it is active afterwards.
  virtual bool MakeActive() { return false; }
  virtual bool SetImageMatrix(int rows, int columns) { return false; }
  virtual bool ResetView() { return false; }
  virtual bool PlayCine(int loopMode, int framesPerSecond) { return false; }
  virtual bool StartMpr(int kind) { return false; }
  // True when the information overlay's state changed.
  virtual bool ShowInformation(bool on) { return false; }
  virtual bool SetInverseState(bool on) { return false; }
  // False while the window shows a reconstruction.
  virtual bool SetLinkedState(bool on) { return false; }
  // Entry n of the window's presentation-state list, 0 being the image without one.
  virtual bool SelectPresentationState(int32_t number) { return false; }
  virtual bool ClearPresentationState() { return false; }
  virtual bool SelectPaletteColorPreset(const std::wstring& name) { return false; }
  virtual bool ResetPaletteColor() { return false; }
  virtual bool SelectVoiPreset(const std::wstring& name) { return false; }
  // The last argument says whether linked windows follow (the main window passes false).
  virtual void SetWindowLevel(double centre, double width, bool handOn) {}
  virtual void SetZoomFactor(double factor, bool handOn) {}
  virtual void FlipVertical(bool handOn) {}
  virtual void FlipHorizontal(bool handOn) {}
  virtual void Rotate(int quarterTurns, bool handOn) {}

  // The opposite-pan item of the window's context menu.
  virtual void SetOppositePan(bool on) = 0;
  // Applies the GUI settings once; false when the window had applied them already.
  virtual bool ApplyGuiSettingsOnce(TResourceInitialization* resources) = 0;
  virtual void SetShown(bool shown) = 0;
  virtual void SetToolbarPinned(bool on) = 0;
  virtual void SetNavigatorPinned(bool on) = 0;
  virtual void SetLinkAutomated(int32_t value) = 0;
  virtual void SetInfoShown(bool on) = 0;
  virtual void SetLinked(bool on) = 0;
  virtual void SetInverse(bool on) = 0;
  virtual void SetPaletteColor(bool on) = 0;
  virtual void SetStatisticsOptions(bool a, bool b, bool c, bool d) = 0;
  // Sets the chronological class 0 to 3 and repaints its label.
  virtual void SetChronologicalClass(int value) = 0;
  // Study, series and stack index the window shows (-1 where it has none); false when the
  // window has no identity callback.
  virtual bool GetIdentity(int& study, int& series, int& stack) = 0;
  virtual void SetEmbeddedObject(const TEmbeddedObjectTexts& texts) = 0;

  // --- Stack navigation and queries ---
  // The number of images of the stack, as its engine first reported it.
  virtual int ImageCount() = 0;
  // Both wait (bounded) for the engine to be ready or failed.
  virtual bool IsCinePlaying() = 0;
  virtual bool GoToImage(int index) = 0;
  // Makes the window the active one (it tells its tile and the main window).
  virtual void Activate() = 0;
  // The screen positions of the client area's first and last pixel.
  virtual void GetScreenClientCorners(int& left, int& top, int& right, int& bottom) = 0;
  // Its DICOM print button is visible and enabled.
  virtual bool CanDicomPrint() = 0;
  // It shows a reconstruction (its MPR button is down).
  virtual bool ShowsReconstruction() { return false; }
};

class iCLIENT_AREA {
 public:
  virtual ~iCLIENT_AREA() = default;
  virtual TWinControl* Control() = 0;
  virtual void SetGranularity(int columns, int rows) = 0;
  virtual void SetMatrix(int columns, int rows) = 0;
  // The columns and rows of one monitor's block of cells (a page of DICOM print).
  virtual int ColumnGranularity() { return 1; }
  virtual int RowGranularity() { return 1; }
  virtual int Columns() = 0;
  virtual int Rows() = 0;
  virtual void Relayout() = 0;
  virtual int CellCount() = 0;
  virtual bool CellHasWindow(int cell) = 0;
  virtual platform::WindowHandle CellWindowHandle(int cell) = 0;
  // The window of the cell, null for an empty cell; valid until the cell changes.
  virtual iSTACK_WINDOW* CellWindow(int cell) = 0;
  virtual void ReleaseCellWindow(int cell) = 0;
  virtual bool AttachToCell(int cell, iSTACK_WINDOW& window) = 0;
  virtual void GetCellBounds(int cell, int& left, int& top, int& width, int& height) = 0;
  virtual void ReleaseAllWindows() = 0;
  virtual int FindFirstEmptyCell() = 0;
  virtual int GetActiveCellIndex() = 0;
  virtual void SwapCellWindows(int a, int b) = 0;
  // The cell under a screen point, -1 when none; highlights it unless dropping.
  virtual int CellAtScreenPoint(int x, int y, bool dropping) = 0;
  virtual void SetMaximizeCallback(std::function<void(bool maximized, int cell)> callback) = 0;

  // --- Stack navigation (-1 answers: none) ---
  virtual int MaximizedIndex() = 0;
  // Restores a maximized matrix, then moves the filled cells first, keeping their order.
  virtual void CompactWindows() = 0;
  virtual int FindFirstFilledCell() = 0;
  virtual int FindCellByWindow(platform::WindowHandle window) = 0;
  // From the maximized cell, the next (previous) filled cell.
  virtual int FindNextFilledCell() = 0;
  virtual int FindPrevFilledCell() = 0;
  // The maximized view moves to the next (previous) filled cell; the new index.
  virtual int MaximizeNextCell() = 0;
  virtual int MaximizePrevCell() = 0;
  // The maximized view moves to a filled cell; the previous index.
  virtual int MoveMaximizedTo(int cell) = 0;
  // Every window moves `step` cells toward cell 0, the first ones wrapping to the last cells.
  virtual void ShiftWindowsForward(int step) = 0;
  // Every window moves `step` cells toward the end; those pushed past it are released.
  virtual void ShiftWindowsBack(int step) = 0;
};

}  // namespace vistrel_main
