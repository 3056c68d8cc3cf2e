// The tag viewer's info panel (TfrmDICOMInfo) as the DICOM info panel a stack window hosts
// (iDICOM_INFO_PANEL), and the factory through which the program's stack windows make it.
#pragma once

#include <memory>

#include "viewer/stackwindow/TFrameStackWindow.h"
#include "viewer/stackwindow/iDICOM_INFO_PANEL.h"
#include "viewer/tagviewer/TfrmDICOMInfo.h"

namespace vistrel_program {

class TDicomInfoPanel : public iDICOM_INFO_PANEL {
 public:
  // The window that parents the panel frees it through this object, before its own panels go.
  explicit TDicomInfoPanel(TComponent* owner) : FPanel(std::make_unique<TfrmDICOMInfo>(owner)) {
    FPanel->OnExpandToggled = [this](TObject*) {
      if (OnExpandToggled) OnExpandToggled();
    };
    FPanel->OnCloseRequested = [this](TObject*) {
      if (OnCloseRequested) OnCloseRequested();
    };
    FPanel->OnImageSelected = [this](int32_t index) {
      if (OnImageSelected) OnImageSelected(index);
    };
  }
  TDicomInfoPanel(const TDicomInfoPanel&) = delete;
  TDicomInfoPanel& operator=(const TDicomInfoPanel&) = delete;

  TfrmDICOMInfo* Panel() const { return FPanel.get(); }

  TWinControl* Control() override { return FPanel.get(); }
  bool FillImageList(int32_t first, int32_t columns, int32_t rows, int32_t count) override {
    return FPanel->FillImageList(first, columns, rows, count);
  }
  void RunImageListSelection() override { FPanel->cmbImagesListSelect(FPanel->cmbImagesList); }
  bool SelectImage(int32_t index) override { return FPanel->SelectImage(index); }
  bool ShowFileObject(ORN_dicom::TanDicomFileObject& fileObject) override {
    return FPanel->GetTagGrid()->ShowFileObject(fileObject);
  }
  bool IsExpandDown() const override { return FPanel->tbExpandInfo->Down(); }
  void ExpandPanel() override { FPanel->ExpandPanel(); }
  void HidePanel() override { FPanel->HidePanel(); }
  void DockPanel() override { FPanel->DockPanel(); }
  void KeepPanelHeight() override { FPanel->KeepPanelHeight(); }
  void ApplyGuiSettings(app::iRESOURCE_INITIALIZATION* record) override { FPanel->ApplyGuiSettings(record); }

 private:
  std::unique_ptr<TfrmDICOMInfo> FPanel;
};

// Every stack window of the process makes its info panel over the tag viewer.
inline void InstallDicomInfoPanelFactory() {
  TFrameStackWindow::InfoPanelFactory() = [](TComponent* owner) -> std::unique_ptr<iDICOM_INFO_PANEL> {
    return std::make_unique<TDicomInfoPanel>(owner);
  };
}

}  // namespace vistrel_program
