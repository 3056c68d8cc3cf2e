// The smaller display switches: presentation state, information overlay, palette colour,
// statistics options, the two pins and the chronological-order mark.
#include "gui/startup/ProgramEntry.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "fileset/proxy/FileAccessProxies.h"
#include "platform/com/Library.h"
#include "platform/windows/Messages.h"
#include "viewer/stackwindow/StatisticsFactor.h"
#include "viewer/stackwindow/TFrameStackWindow.h"

namespace msg = ORN_image::engine_msg;

void TFrameStackWindow::tbPSClick(TObject*) {
  Post(msg::kPresentationStateApplied, 0, tbPS->Down() ? platform::LParam(0xFFFFFFFF) : 0);
}

void TFrameStackWindow::tbInfoClick(TObject* Sender) {
  const int state = tbInfo->Down() ? 1 : 0;
  if (Sender) PostToMain(stack_msg::kToolSwitch, platform::WParam(state), tool_code::kInfo);
  Post(msg::kInformationOverlay, 0, state);
}

bool TFrameStackWindow::SetInfoShown(bool value) {
  const bool before = tbInfo->Down();
  tbInfo->SetDown(value);
  if (FEngineWindow != 0) tbInfoClick(nullptr);
  return value != before;
}

void TFrameStackWindow::tbPaletteColorClick(TObject* Sender) {
  if (Sender) Broadcast(tool_code::kPalette);
  FPaletteOptions.On = tbPaletteColor->Down();
  if (!FPaletteOptions.On) {
    Post(msg::kPaletteOnOff, 0, 0);
    Post(msg::kRedraw, 0, 0);
    return;
  }
  // Read into the frame's own set (emptied first): a missing or invalid presets file leaves no
  // preset to apply, and the menu's preset items as they were.
  if (FPalettePresets.LoadFromFile(platform::ProgramFolder() + kPaletteColorPresetsFileName) &&
      FPalettePresets.IsLoaded())
    FPopupWrapper->SetPaletteColorPresets(FPalettePresets);
  if (FPaletteOptions.PresetIndex == -1) {
    OnMenuPalettePreset(nullptr);
  } else {
    Post(msg::kPaletteOnOff, 0, platform::LParam(FWorkArea->Handle()));
    Post(msg::kRedraw, 0, 0);
  }
}

void TFrameStackWindow::SetPaletteColor(bool value) {
  if (!FPaletteAnnounced) {
    PostToMain(stack_msg::kToolSwitch, platform::WParam(Handle()), tool_code::kPalette);
    FPaletteAnnounced = true;
    return;
  }
  if (tbPaletteColor->Down() == value) return;
  tbPaletteColor->SetDown(value);
  if (FEngineWindow != 0) tbPaletteColorClick(nullptr);
}

void TFrameStackWindow::SetStatisticsOptions(bool minimum, bool maximum, bool mean, bool deviation) {
  FStatistics.ShowMinimum = minimum;
  FStatistics.ShowMaximum = maximum;
  FStatistics.ShowMean = mean;
  FStatistics.ShowDeviation = deviation;
  FFirstImagePatientRead = false;
  if (!GetImageFile) return;
  System::AnsiString key, file;
  if (!GetImageFile(0, key, file) || file.empty()) return;
  ORN_dicom::iDICOM_FILE_OBJECT_PROXY* proxy = ORN_dicom::GetOrCreateFileObjectProxy();
  if (!proxy) return;
  // The header only; the engine receives the record on readiness and on the tool switch.
  auto object = std::make_unique<ORN_dicom::TanDicomFileObject>();
  if (proxy->LoadFileObject(file.c_str(), object.get(), false, false) != 0) return;
  FStatistics.Factor = ComputeStatisticsFactor(*object);
  FFirstImagePatient = ORN_dicom::PatientIdentityOf(*object);
  FFirstImagePatientRead = true;
  FPopupWrapper->SetStatisticsItems(minimum, maximum, mean, deviation);
}

void TFrameStackWindow::SetToolbarPinned(bool pinned) {
  tbPin->SetDown(pinned);
  tbPinClick(nullptr);
  pnlTools->SetVisible(pinned);
}

void TFrameStackWindow::SetNavigatorPinned(bool pinned) {
  if (tbMPR->Down() && tbMPR->Visible()) {
    if (!tbNavigatorPin->Down()) {
      tbNavigatorPin->SetDown(pinned);
      tbNavigatorPinClick(nullptr);
    }
    FNavigatorShown = pinned;
    pnlNavigator->SetVisible(false);
    return;
  }
  // A stack of one image has nothing to navigate: its pin stays up. The bar shows only over
  // more than one image.
  const bool single = FImageCount == 1;
  tbNavigatorPin->SetDown(pinned && !single);
  tbNavigatorPinClick(nullptr);
  FNavigatorShown = pinned && !single;
  pnlNavigator->SetVisible(pinned && FImageCount > 1);
}

void TFrameStackWindow::RefreshChronologicalOrder() {
  // An order value missing from the map gets (and keeps) an empty text.
  pbChronologicalOrder->SetHint(FChronoTexts[FOrderValue]);
  pbChronologicalOrder->Invalidate();
}
