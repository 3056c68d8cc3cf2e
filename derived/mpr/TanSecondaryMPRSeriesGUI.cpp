/*
 * Drives the reconstruction-series form on behalf of a wrapper. Previews and settings go in
 * through SetProjections, the user's choices come back through the getters, and the two buttons
 * reach the callback through handlers set in the constructor. The form is made with this object
 * and destroyed with it. The callback is a plain pointer that is not owned, so it has to stay
 * valid while the dialog is in use.
 */
#include "derived/mpr/TanSecondaryMPRSeriesGUI.h"

namespace vistrel {

namespace em = ORN_image::engine_msg;

namespace {
TanProjectionDescriptor Descriptor(const em::MprPreview& p, bool geometry) {
  TanProjectionDescriptor d;
  d.Kind = uint8_t(p.Kind);
  d.Width = uint32_t(p.Width);
  d.Height = uint32_t(p.Height);
  d.Picture = p.Rgb;
  // Without geometry the line and the extents keep the descriptor's own defaults.
  if (geometry) {
    for (int i = 0; i < 4; ++i) d.Line[i] = p.Line[i];
    d.FirstExtent = p.FirstExtent;
    d.SecondExtent = p.SecondExtent;
  }
  return d;
}
}  // namespace

TanSecondaryMPRSeriesGUI::TanSecondaryMPRSeriesGUI(iDICOM_SECONDARY_MPR_SERIES_CREATION_DIALOG_WRAPPER_CALLBACK* callback)
    : FCallback(callback), FForm(std::make_unique<TFormSecondaryMPRSeries>(nullptr)) {
  // The callback runs before the form closes, so the creation run can still query the settings and
  // show its progress. The handler uses the form again afterwards, so the callback must not
  // destroy this object.
  FForm->OnContinue = [this] {
    if (!FCallback) return;
    FCallback->OnContinue();
    FForm->CloseDialog(true);
  };
  // Same order as for Next, but the dialog closes with false.
  FForm->Progress->OnCancel = [this] {
    if (!FCallback) return;
    FCallback->OnCancel();
    FForm->CloseDialog(false);
  };
}

TanSecondaryMPRSeriesGUI::~TanSecondaryMPRSeriesGUI() = default;

std::unique_ptr<iSECONDARY_MPR_SERIES_CREATION_GUI_CALLBACK> TanSecondaryMPRSeriesGUI::Make(
    iDICOM_SECONDARY_MPR_SERIES_CREATION_DIALOG_WRAPPER_CALLBACK* callback) {
  return std::make_unique<TanSecondaryMPRSeriesGUI>(callback);
}

double TanSecondaryMPRSeriesGUI::GetFirstBoundaryDistance() {
  return FForm ? FForm->Settings->GetFirstBoundaryDistance() : 0.0;
}
double TanSecondaryMPRSeriesGUI::GetSecondBoundaryDistance() {
  return FForm ? FForm->Settings->GetSecondBoundaryDistance() : 0.0;
}
double TanSecondaryMPRSeriesGUI::GetSliceSpacing() { return FForm ? FForm->Settings->GetSliceSpacing() : 0.0; }
double TanSecondaryMPRSeriesGUI::GetSliceThickness() { return FForm ? FForm->Settings->GetSliceThickness() : 0.0; }
int32_t TanSecondaryMPRSeriesGUI::GetNumberOfSlices() { return FForm ? FForm->Settings->GetNumberOfSlices() : 0; }
std::wstring TanSecondaryMPRSeriesGUI::GetSeriesName() { return FForm ? FForm->Settings->GetSeriesName() : L""; }
std::wstring TanSecondaryMPRSeriesGUI::GetSeriesDescription() {
  return FForm ? FForm->Settings->GetSeriesDescription() : L"";
}

void TanSecondaryMPRSeriesGUI::SetProjections(const em::MprProjectionRecord& r) {
  if (!FForm) return;
  // Only the first preview goes in without its line and extents; the other two carry theirs.
  FForm->FillSettings(r.SliceThickness, r.PixelSize2, r.PixelSize3, Descriptor(r.Previews[0], false),
                      Descriptor(r.Previews[1], true), Descriptor(r.Previews[2], true));
}

int32_t TanSecondaryMPRSeriesGUI::GetPreviewWidth() { return FForm ? FForm->GetPreviewWidth() : 0; }
int32_t TanSecondaryMPRSeriesGUI::GetPreviewHeight() { return FForm ? FForm->GetPreviewHeight() : 0; }

void TanSecondaryMPRSeriesGUI::ShowProgress(int32_t minimum, int32_t position, int32_t maximum, const char* text) {
  // A null text becomes an empty one; each char is then widened by itself, with no code-page
  // conversion.
  const std::string narrow = text ? text : "";
  ShowProgressW(minimum, position, maximum, std::wstring(narrow.begin(), narrow.end()));
}

void TanSecondaryMPRSeriesGUI::ShowProgressW(int32_t minimum, int32_t position, int32_t maximum,
                                             const std::wstring& text) {
  if (FForm) FForm->ShowProgress(minimum, position, maximum, text);
}

bool TanSecondaryMPRSeriesGUI::HideDialog() {
  if (FForm && FForm->Visible()) FForm->Hide();
  // True also when there is no form or it was already hidden.
  return true;
}

void TanSecondaryMPRSeriesGUI::SetAutoContinue(bool on) {
  if (FForm) FForm->SetAutoContinue(on);
}

void TanSecondaryMPRSeriesGUI::ShowDialog(bool modal) {
  // Without a callback both button handlers return at once and could not close the dialog, so it
  // is not shown.
  if (!FForm || !FCallback) return;
  if (modal) {
    FForm->ShowModal();
  } else {
    FForm->Show();
  }
}

void TanSecondaryMPRSeriesGUI::SetResources(TResourceInitialization* resources) {
  FResources = resources;
  if (FForm) FForm->SetResources(resources);
}

void TanSecondaryMPRSeriesGUI::ScaleDialog(double factor) {
  if (FForm) FForm->ScaleDialog(factor);
}

void TanSecondaryMPRSeriesGUI::SetSeriesName(const std::wstring& name) {
  if (FForm) FForm->SetSeriesName(name);
}

}  // namespace vistrel
