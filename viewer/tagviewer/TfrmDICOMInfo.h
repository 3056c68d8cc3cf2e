// The DICOM info panel: the tag grid under a header with a search field, search-next and
// copy buttons, a combo of the images on the stack window's current page, and expand and
// close buttons. The stack window creates it on first use, parents it, installs the three
// callbacks and lays it out; the panel never talks to the engine.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "viewer/tagviewer/TfrmDicomGrid.h"

namespace app {
class iRESOURCE_INITIALIZATION;
}

// The pictures of one tool button (carried by address in its Tag): normal and pressed
// indexes in the store list, the hot and the disabled index; -1 none.
struct TInfoButtonPictures {
  int32_t Normal = -1;
  int32_t Pressed = -1;
  int32_t Hot = -1;
  int32_t Disabled = -1;
};

class TfrmDICOMInfo : public TFrame {
 public:
  explicit TfrmDICOMInfo(TComponent* AOwner);
  ~TfrmDICOMInfo() override;

  virtual TfrmDicomGrid* GetTagGrid() { return FTagGrid.get(); }
  // Lists the images first .. min(count, first + columns x rows) - 1 as "n/count"; true when
  // the image selected before is not among them (the first item is selected then).
  virtual bool FillImageList(int32_t first, int32_t columns, int32_t rows, int32_t count);
  // Selects the item of the 0-based image index unless it is the selected one already;
  // true when it did.
  virtual bool SelectImage(int32_t index);
  virtual void ExpandPanel();
  virtual void HidePanel();
  virtual void DockPanel();
  virtual void KeepPanelHeight();
  virtual void ApplyGuiSettings(app::iRESOURCE_INITIALIZATION* record);

  void tbExpandInfoClick(TObject* Sender);
  void tbCloseInfoClick(TObject* Sender);
  void cmbImagesListSelect(TObject* Sender);
  void edSearchChange(TObject* Sender);
  void tbSearchClick(TObject* Sender);
  void tbCopyClick(TObject* Sender);
  void pnlDICOMGridHeaderDblClick(TObject* Sender);

  std::function<void(TObject* Sender)> OnExpandToggled;
  std::function<void(TObject* Sender)> OnCloseRequested;
  std::function<void(int32_t imageIndex)> OnImageSelected;

  int32_t DockedHeight() const { return FDockedHeight; }
  static const TInfoButtonPictures* PicturesOf(const TToolButton* button);

  // Components.
  TTntPanel* Panel1 = nullptr;
  TTntPanel* pnlDICOMGridHeader = nullptr;
  TTntPanel* Panel2 = nullptr;
  TTntLabel* lblSearch = nullptr;
  TTntEdit* edSearch = nullptr;
  TTntPanel* pnlTools = nullptr;
  TToolBar* tbrTools = nullptr;
  TToolButton* tbSearch = nullptr;
  TToolButton* tbCopy = nullptr;
  TTntComboBox* cmbImagesList = nullptr;
  TTntPanel* pnlGridControl = nullptr;
  TToolBar* tbrGridControl = nullptr;
  TToolButton* tbExpandInfo = nullptr;
  TToolButton* tbCloseInfo = nullptr;
  TImageList* imlTools = nullptr;
  TImageList* imlSystem = nullptr;
  TImageList* ilNormal16x16 = nullptr;
  TImageList* ilStore16x16 = nullptr;
  TImageList* ilHot16x16 = nullptr;
  TImageList* ilDisabled16x16 = nullptr;

 private:
  void LoadInfoToolBarPictures(const std::wstring& section, TToolBar* bar, int defaultSize,
                               platform::ResourceModuleHandle module);
  void LoadInfoButtonPictures(const std::wstring& section, TToolBar* bar, TImageList* normal, TImageList* store,
                              TImageList* hot, TImageList* disabled, platform::ResourceModuleHandle module);
  TInfoButtonPictures* RecordOf(TToolButton* button);
  void ShowButtonPicture(TToolButton* button, bool down);
  TImageList* ListByName(const std::wstring& name);

  std::unique_ptr<TfrmDicomGrid> FTagGrid;
  int32_t FDockedHeight = 0;
  std::vector<std::unique_ptr<TInfoButtonPictures>> FPictureRecords;
};
