// The DICOM info panel hosted in the base panel (docked, expanded or hidden), moving the
// frame to another cell by its header (drag or cell chooser), the frame-rate stepping, the
// chronological mark and the width of the window/level hint.
#include <algorithm>

#include "gui/widgets/DragDrop.h"
#include "gui/widgets/FreeMatrixControl.h"
#include "gui/widgets/StartupResources.h"
#include "gui/startup/TResourceInitialization.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "fileset/proxy/FileAccessProxies.h"
#include "platform/windows/Messages.h"
#include "viewer/stackwindow/TFrameStackWindow.h"

namespace msg = ORN_image::engine_msg;

DicomInfoPanelFactory& TFrameStackWindow::InfoPanelFactory() {
  static DicomInfoPanelFactory factory;
  return factory;
}

void TFrameStackWindow::tbDICOMInfoGridClick(TObject*) {
  if (!GetImageFile || !tbDICOMInfoGrid->Down()) {
    HideDicomInfo();
    return;
  }
  if (!FDicomInfo && FGuiRecord && InfoPanelFactory()) {
    // Owner null: the frame frees the panel (before its base panel goes).
    FDicomInfo = InfoPanelFactory()(nullptr);
    if (FDicomInfo) {
      TWinControl* control = FDicomInfo->Control();
      control->SetParent(pnlBase);
      control->SetAlign(alNone);
      control->SetVisible(true);
      FDicomInfo->OnExpandToggled = [this] { OnDicomInfoExpandToggled(); };
      FDicomInfo->OnCloseRequested = [this] { OnDicomInfoClosed(); };
      FDicomInfo->OnImageSelected = [this](int32_t index) { OnDicomInfoImageSelected(index); };
      FDicomInfo->ApplyGuiSettings(FGuiRecord);
    }
  }
  if (!FDicomInfo) return;
  if (ShowsImageMatrix()) {
    if (FDicomInfo->FillImageList(FFirstShown, FColumns, FRows, FImageCount)) FDicomInfo->RunImageListSelection();
  } else if (FDicomInfo->FillImageList(FFirstShown, 1, 1, FImageCount)) {
    ShowImageInInfoPanel(FFirstShown);
  }
  if (FDicomInfo->IsExpandDown())
    ShowDicomInfoExpanded();
  else
    ShowDicomInfoDocked();
}

void TFrameStackWindow::ShowDicomInfoExpanded() {
  if (!FDicomInfo) return;
  pnlWorkArea->SetAlign(alNone);
  sptDICOMInfoGrid->SetVisible(false);
  FDicomInfo->ExpandPanel();
  Application->ProcessMessages();
}

void TFrameStackWindow::ShowDicomInfoDocked() {
  if (!FDicomInfo) return;
  FDicomInfo->DockPanel();
  // Bottom-aligned controls stack from the bottom in child order: the splitter follows the
  // panel, so it lies just above it and drags the panel's height.
  TControl* panel = FDicomInfo->Control();
  const int panelIndex = pnlBase->ChildIndex(panel);
  pnlBase->SetChildIndex(sptDICOMInfoGrid,
                         pnlBase->ChildIndex(sptDICOMInfoGrid) < panelIndex ? panelIndex : panelIndex + 1);
  sptDICOMInfoGrid->SetTop(panel->Top() - sptDICOMInfoGrid->Height());
  sptDICOMInfoGrid->SetVisible(true);
  pnlWorkArea->SetAlign(alClient);
  Application->ProcessMessages();
}

void TFrameStackWindow::HideDicomInfo() {
  if (FDicomInfo) FDicomInfo->HidePanel();
  sptDICOMInfoGrid->SetVisible(false);
  pnlWorkArea->SetAlign(alClient);
  pnlWorkArea->BringToFront();
  Application->ProcessMessages();
}

void TFrameStackWindow::SetDicomInfoShown(bool state) {
  if (tbDICOMInfoGrid->Down() == state) return;
  tbDICOMInfoGrid->SetDown(state);
  tbDICOMInfoGridClick(tbDICOMInfoGrid);
}

void TFrameStackWindow::OnDicomInfoExpandToggled() {
  if (FDicomInfo && FDicomInfo->IsExpandDown())
    ShowDicomInfoExpanded();
  else
    ShowDicomInfoDocked();
}

void TFrameStackWindow::OnDicomInfoClosed() {
  tbDICOMInfoGrid->SetDown(false);
  tbDICOMInfoGridClick(tbDICOMInfoGrid);
}

void TFrameStackWindow::OnDicomInfoImageSelected(int32_t index) {
  if (!GetImageFile || !tbDICOMInfoGrid->Down()) return;
  const int32_t columns = std::max(FColumns, 1), rows = std::max(FRows, 1);
  const int32_t cellWidth = FWorkArea->Width() / columns, cellHeight = FWorkArea->Height() / rows;
  const int32_t k = index - FFirstShown;
  if (k < 0) return;
  const int32_t x = cellWidth * (k % columns) + cellWidth / 2;
  const int32_t y = cellHeight * (k / columns) + cellHeight / 2;
  Post(msg::kKeyImageNotification, 2, platform::LParam((uint32_t(uint16_t(y)) << 16) | uint16_t(x)));
}

void TFrameStackWindow::ShowImageInInfoPanel(int32_t index) {
  if (!FDicomInfo || !GetImageFile) return;
  System::AnsiString key, file;
  if (!GetImageFile(index, key, file) || file.empty() || file == FInfoFileName) return;
  FInfoFileName = file;
  ORN_dicom::iDICOM_FILE_OBJECT_PROXY* proxy = ORN_dicom::GetOrCreateFileObjectProxy();
  if (!proxy) return;
  // The header, as the tag grid reads a file itself.
  auto object = std::make_unique<ORN_dicom::TanDicomFileObject>();
  if (proxy->LoadFileObject(file.c_str(), object.get(), false, false) != 0) return;
  FDicomInfo->ShowFileObject(*object);
}

void TFrameStackWindow::UpdateDicomInfoAvailability() {
  const int bars = pnlTop->Height() + pnlBottom->Height() + pnlNavigator->Height() + pnlTools->Height() +
                   sptDICOMInfoGrid->Height();
  if (Height() < bars + 200) {
    if (tbDICOMInfoGrid->Down()) {
      tbDICOMInfoGrid->SetDown(false);
      tbDICOMInfoGridClick(tbDICOMInfoGrid);
    }
    tbDICOMInfoGrid->SetEnabled(false);
  } else if (!tbDICOMInfoGrid->Enabled()) {
    tbDICOMInfoGrid->SetEnabled(true);
  }
}

void TFrameStackWindow::pnlBaseResize(TObject*) {
  UpdateDicomInfoAvailability();
  if (pnlTools->Align() != alTop) pnlTools->SetWidth(pnlBase->ClientWidth());
  if (pnlNavigator->Align() != alBottom) {
    pnlNavigator->SetWidth(pnlBase->ClientWidth());
    pnlNavigator->SetTop(pnlDesk->Height() - pnlNavigator->Height());
  }
}

void TFrameStackWindow::sptDICOMInfoGridMoved(TObject*) {
  if (FDicomInfo) FDicomInfo->KeepPanelHeight();
}

void TFrameStackWindow::UpDownFPSChangingEx(bool& allow, int newValue, TUpDownDirection direction) {
  // Steps 1, 5, 10, 15 ... up and ... 10, 5, 1 down: never 0, never increment + 1.
  if (newValue <= 0) {
    allow = false;
    if (newValue == 0) UpDownFPS->SetPosition(1);
  } else if (direction == updUp && newValue == UpDownFPS->Increment + 1) {
    allow = false;
    UpDownFPS->SetPosition(UpDownFPS->Increment);
  }
}

void TFrameStackWindow::pnlTopMouseDown(TMouseButton button, int, int) {
  if (button != mbLeft) return;
  int rows = 0, columns = 0;
  std::vector<bool> filled;
  if (!GetCellLayout || !GetCellLayout(rows, columns, filled) || !CellIndexAtScreenPoint) return;
  FDragging = true;
  const TPoint p = GetCursorPos();
  FDragForm->SetCellIndex(CellIndexAtScreenPoint(p.x, p.y, false));
}

void TFrameStackWindow::pnlTopMouseMove(TShiftState shift, int, int) {
  if (!FDragging || !(shift & ssLeft) || !FDragForm) return;
  const TPoint p = GetCursorPos();
  FDragForm->SetBounds(p.x, p.y, FDragForm->Width(), FDragForm->Height());
  if (!FDragForm->Visible()) {
    if (CellIndexAtScreenPoint) FDragForm->SetCellIndex(CellIndexAtScreenPoint(p.x, p.y, false));
    FDragForm->Show();
  }
}

void TFrameStackWindow::pnlTopMouseUp(TMouseButton, int, int) {
  if (FDragging && FDragForm && CellIndexAtScreenPoint) {
    const TPoint p = GetCursorPos();
    const int target = CellIndexAtScreenPoint(p.x, p.y, true);
    if (target >= 0 && FDragForm->Visible() && FDragForm->GetCellIndex() >= 0 && MoveCell)
      MoveCell(FDragForm->GetCellIndex(), target);
  }
  FDragging = false;
  if (FDragForm && FDragForm->Visible()) FDragForm->SetVisible(false);
}

void TFrameStackWindow::SetDragIcon(TBitmap* picture) {
  if (!picture) return;
  FDragForm->SetImage(picture->Width(), picture->Height(), picture);
}

void TFrameStackWindow::pnlTopContextPopup(const TPoint& mouse, bool& handled) {
  const TPoint screen = pnlTop->ClientToScreen(mouse);
  ChooseCellForWindow(screen.x, screen.y, true);
  handled = true;
}

void TFrameStackWindow::ChooseCellForWindow(int x, int y, bool header) {
  int rows = 0, columns = 0;
  std::vector<bool> filled;
  if (!GetCellLayout || !GetCellLayout(rows, columns, filled)) return;
  auto chooser = std::make_unique<app::TFreeMatrixControl>(nullptr, header, rows, columns);
  // The chooser is dressed by the start-up record's resources, as the frame is.
  if (auto* full = dynamic_cast<app::TResourceInitialization*>(FGuiRecord)) {
    app::TStartupResources resources(full);
    chooser->ApplyGuiResources(&resources);
  } else {
    chooser->ApplyGuiResources(nullptr);
  }
  for (size_t i = 0; i < filled.size(); ++i) chooser->SetCellState(int(i), filled[i]);
  // Kept inside the monitor nearest to the point.
  if (TMonitor* monitor = Screen ? Screen->MonitorFromPoint(TPoint{x, y}) : nullptr) {
    const TRect& m = monitor->BoundsRect;
    x = std::max(x, m.Left);
    y = std::max(y, m.Top);
    if (x + chooser->Width() > m.Right) x = m.Right - chooser->Width();
    if (y + chooser->Height() > m.Bottom) y = m.Bottom - chooser->Height();
  }
  chooser->SetBounds(x, y, chooser->Width(), chooser->Height());
  if (OnCellChooserShown) OnCellChooserShown(*chooser);
  int result = mrCancel;
  if (!RunModalDialog([&] { result = chooser->ShowModal(); }, [&] { chooser->SetModalResult(mrCancel); })) return;
  if (result == mrOk && MoveCell) {
    // The chooser's row and column count from 1.
    const int row = chooser->GetChosenRow(), column = chooser->GetChosenColumn();
    if (row >= 1 && row <= rows && column >= 1 && column <= columns) MoveCell(FCellIndex, (row - 1) * columns + column - 1);
  }
}

void TFrameStackWindow::pbChronologicalOrderPaint(TObject*) {
  TCanvas* canvas = pbChronologicalOrder->Canvas();
  if (!canvas) return;
  canvas->Pen.Color = 0;
  // A value without a colour is added to the map as black.
  const auto found = FChronoColors.try_emplace(FOrderValue, TColor(0)).first;
  canvas->Brush.Color = found->second;
  const int w = pbChronologicalOrder->Width(), h = pbChronologicalOrder->Height();
  const int corner = (h - 2) / 2;
  canvas->RoundRect(1, 1, w - 2, h - 2, corner, corner);
}

// The window/level hint takes the bar's free width right of the buttons. It is a widget of its
// own here, so it must never lie over the buttons: it would take their clicks and, once coloured,
// hide them. Its width comes from the bar (not from the scroller it shrinks), so the resize it
// causes computes the same width again.
void TFrameStackWindow::psToolsResize(TObject*) {
  const int free = pnlTools->ClientWidth() - pnlToolsSystem->Width() - tbTools->Width();
  lblVOIHint->SetWidth(std::max(free, 0));
}
