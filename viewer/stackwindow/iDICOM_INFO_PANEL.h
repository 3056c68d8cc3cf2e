// What a stack window needs of the DICOM info panel it hosts in its base panel: the image
// list of the current page, the data set of the image shown, the three layouts and three
// callbacks. The tag viewer's panel
// implements it; the program installs the factory through which each window makes its panel
// on first use (without a factory the window never shows one).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class TComponent;
class TWinControl;
namespace ORN_dicom {
class TanDicomFileObject;
}
namespace app {
class iRESOURCE_INITIALIZATION;
}

class iDICOM_INFO_PANEL {
 public:
  virtual ~iDICOM_INFO_PANEL() = default;
  // The control the window parents in its base panel.
  virtual TWinControl* Control() = 0;
  // Lists the images first .. first + columns x rows - 1 (below count); true when the image
  // selected before is not in the new list.
  virtual bool FillImageList(int32_t first, int32_t columns, int32_t rows, int32_t count) = 0;
  // Runs the list's selection as the user's choice would (through OnImageSelected).
  virtual void RunImageListSelection() = 0;
  virtual bool SelectImage(int32_t index) = 0;
  // Shows the data set of a file object the window read; the panel keeps no reference to it.
  virtual bool ShowFileObject(ORN_dicom::TanDicomFileObject& fileObject) = 0;
  virtual bool IsExpandDown() const = 0;
  virtual void ExpandPanel() = 0;
  virtual void HidePanel() = 0;
  virtual void DockPanel() = 0;
  virtual void KeepPanelHeight() = 0;
  virtual void ApplyGuiSettings(app::iRESOURCE_INITIALIZATION* record) = 0;

  std::function<void()> OnExpandToggled;
  std::function<void()> OnCloseRequested;
  std::function<void(int32_t index)> OnImageSelected;
};

using DicomInfoPanelFactory = std::function<std::unique_ptr<iDICOM_INFO_PANEL>(TComponent* owner)>;
