// The first page of the reconstruction-series dialog: the plane's own preview, one of the two
// edge-on previews with its draggable slab boundaries, and the slab's numbers (thickness,
// spacing, range, count, name, description). The values always come from projection 2;
// projection 3 mirrors its boundaries through the two pixel ratios.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "derived/mpr/MprSliceSettings.h"
#include "derived/mpr/TanCanvasPanel.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"

namespace app {
class TResourceInitialization;
}  // namespace app

namespace vistrel {

// The characters the spacing and count fields take: digits, ".", Backspace, Tab, "%" and "'",
// and Enter where `enterPasses`; every other character is dropped. Keys that type nothing
// (arrows, Delete, Home, End) never reach the filter.
bool MprNumberCharPasses(wchar_t key, bool enterPasses);

// One projection of the engine's record, as the page takes it.
struct TanProjectionDescriptor {
  uint8_t Kind = 0;
  uint32_t Width = 0, Height = 0;
  std::vector<uint8_t> Picture;  // width x height x 3, RGB, first row at the bottom
  double Line[4] = {0, 0, 0, 0};
  double FirstExtent = 0, SecondExtent = 0;
};

class TSecondaryMPRSeriesSettingsFrame : public TFrame {
 public:
  explicit TSecondaryMPRSeriesSettingsFrame(TComponent* owner);

  void FillSettings(double thickness, double pixelSize2, double pixelSize3, const TanProjectionDescriptor& p1,
                    const TanProjectionDescriptor& p2, const TanProjectionDescriptor& p3);
  double GetFirstBoundaryDistance() const;
  double GetSecondBoundaryDistance() const;
  double GetSliceSpacing() const { return FSlices.SliceSpacing(); }
  double GetSliceThickness() const { return FThickness; }
  int32_t GetNumberOfSlices() const { return FSlices.NumberOfSlices(); }
  std::wstring GetSeriesName() const { return edName->Text(); }
  std::wstring GetSeriesDescription() const { return edDescription->Text(); }
  void SetSeriesName(const std::wstring& name) { edName->SetText(name); }
  int32_t GetPreviewWidth() const { return pnlOblique1Desk->ClientWidth(); }
  int32_t GetPreviewHeight() const { return pnlOblique1Desk->ClientHeight(); }
  void ScaleDialog(double factor);
  // The texts of the GUI_STRINGS page and the colour cInfoText of the start-up record.
  void ApplyResources(app::TResourceInitialization* resources);
  void ChooseProjection(int index);  // as the combo box's choice

  static std::wstring FormatKindDescription(int kind);
  std::wstring FormatKindTitle(int kind) const;

  TPanel *pnlMain, *pnlOblique, *pnlObliqueDesk, *pnlOblique1Desk, *pnlProjections, *pnlProjectionDesk,
      *pnlProjection1Desk, *pnlProjection2Desk, *pnlSettings;
  TLabel *lblObliqueTitle, *lblSettingsTitle, *lblSliceThickness, *lblSliceSpacing, *lblRange, *lblNumberOfSlices,
      *lblName, *lblDescription;
  TComboBox* cbProjectionTitle;
  TEdit *edSliceThickness, *edSliceSpacing, *edRange, *edNumberOfSlices, *edName, *edDescription;
  TUpDown* UpDownNumberOfSlices;
  TanCanvasPanel* Preview(int projection) const { return FPreviews[projection].get(); }
  // The user's entries, as their fields deliver them.
  void SpacingTyped();
  void SpacingLeft();
  void CountChanged();
  // A control of the dialog got the focus: the spacing or count field it came from is left
  // (the platform's edits report gaining the focus only).
  void FocusMovedTo(TWinControl* control);
  // The fields' key filters: true when the key goes on to the field.
  bool SpacingKeyPress(wchar_t key);
  bool CountKeyPress(wchar_t key);
  std::wstring KindTitles[4] = {L"OBLIQUE", L"AXIAL", L"CORONAL", L"SAGITTAL"};

 // Places the three columns and the preview desks in the page's current size.
  void Layout();

 private:
  void UpdateRange(double range);
  void MirrorFromProjection3();
  void ShowSpacing();
  TLabel* NewLabel(TWinControl* parent, int left, int top, const wchar_t* caption);
  TEdit* NewEdit(TWinControl* parent, int left, int top, int width);

  std::unique_ptr<TanCanvasPanel> FPreviews[3];
  MprSliceSettings FSlices;
  double FThickness = 0, FPixelSize2 = 0, FPixelSize3 = 0;
  bool FSwapped = false;
  double FFirstRatio = 0, FSecondRatio = 0;
  TWinControl* FFocused = nullptr;
  bool FQuiet = false;  // a field set by code: its change event does nothing
};

}  // namespace vistrel
