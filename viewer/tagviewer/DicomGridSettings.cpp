// Settings of the tag grid from the start-up record: colours, fonts, sort images from the
// page GUI_DICOM_GRID and header texts from GUI_STRINGS.
#include "gui/startup/ColorsAndFonts.h"
#include "gui/startup/TResourceInitialization.h"
#include "gui/support/PropertiesPage.h"
#include "viewer/tagviewer/SortBitmaps.h"
#include "viewer/tagviewer/TfrmDicomGrid.h"

namespace {

// A page without the child leaves the list as it is. An attribute missing from the child is passed
// on as an empty name, still in its own place.
void ReadSortImages(app::TsgPropertiesPage& page, const std::wstring& child, TImageList* list,
                    platform::ResourceModuleHandle module) {
  if (!page.SeekChild(child)) return;
  // Image 2 ascending ("sort_forward"), 1 descending ("sort_back"), 0 unsorted.
  const std::wstring names[3] = {page.GetChildAttribute<std::wstring>(L"unsorted", L"", -1),
                                 page.GetChildAttribute<std::wstring>(L"sort_back", L"", -1),
                                 page.GetChildAttribute<std::wstring>(L"sort_forward", L"", -1)};
  ReplaceSortImages(*list, module, names);
}

}  // namespace

// Each part of the record is optional: without colours, fonts or a page, the grid keeps what it
// has for that part, and a null record changes nothing at all.
void TfrmDicomGrid::ApplySettings(app::iRESOURCE_INITIALIZATION* record) {
  if (!record) return;
  const std::wstring gridPage = record->GetText(L"GUI_DICOM_GRID");
  const std::wstring stringsPage = record->GetText(L"GUI_STRINGS");

  if (app::TsgColors* colors = record->GetColors()) {
    struct Entry {
      const wchar_t* key;
      TColor* color;
    };
    const Entry entries[] = {
        {L"cDIGridHeaderTextColor", &cHeaderText},          {L"cDIGridHeaderTextHotColor", &cHeaderTextHot},
        {L"cDIGridHeaderBkColor", &cHeaderBk},              {L"cDIGridHeaderBkHotColor", &cHeaderBkHot},
        {L"cDIGridCellTextColor", &cCellText},              {L"cDIGridCellTextFocusedColor", &cCellTextFocused},
        {L"cDIGridCellTextHotColor", &cCellTextHot},        {L"cDIGridCellTextSelectedColor", &cCellTextSelected},
        {L"cDIGridCellBkColor", &cCellBk},                  {L"cDIGridCellBkFocusedColor", &cCellBkFocused},
        {L"cDIGridCellBkHotColor", &cCellBkHot},            {L"cDIGridCellBkSelectedColor", &cCellBkSelected},
    };
    // The present colour is handed over as the default, so a key that is not configured keeps it.
    for (const Entry& e : entries) *e.color = colors->GetColor(e.key, *e.color);
  }
  if (app::TsgFonts<TFont>* fonts = record->GetFonts()) {
    fonts->CopyFont(L"fntDicomGridHeader", &FHeaderFont);
    fonts->CopyFont(L"fntDicomGridCell", &FCellFont);
  }
  const platform::ResourceModuleHandle module = record->GetImagesModule();

  app::TsgPropertiesPage page;
  if (!gridPage.empty() && page.Init(gridPage, -1) && !page.IsEmpty()) {
    const int width = page.GetAttribute<int>(L"image_width", ilSortBitmaps->Width, -1);
    const int height = page.GetAttribute<int>(L"image_height", ilSortBitmaps->Height, -1);
    // The size is settled before the pictures are read into the list, and a missing attribute
    // falls back to the list's present width or height.
    ResizeSortImages(*ilSortBitmaps, width, height);
    ReadSortImages(page, L"ilSortBitmaps", ilSortBitmaps, module);
    ReadSortImages(page, L"ilSortBitmapsHovered", ilSortBitmapsHovered, module);
  }

  app::TsgPropertiesPage strings;
  if (!stringsPage.empty() && strings.Init(stringsPage, -1) && !strings.IsEmpty()) {
    struct Entry {
      const wchar_t* child;
      std::wstring* text;
    };
    const Entry entries[] = {{L"di_element_header", &FElementHeader}, {L"di_group_header", &FGroupHeader},
                             {L"di_vr_header", &FVRHeader},           {L"di_meaning_header", &FMeaningHeader},
                             {L"di_value_header", &FValueHeader},     {L"di_length_header", &FLengthHeader}};
    for (const Entry& e : entries) {
      // GetChildAttribute reads the child that SeekChild has just found, so it may run only after
      // a successful seek. A missing child and a missing value both keep the present text.
      if (strings.SeekChild(e.child)) *e.text = strings.GetChildAttribute<std::wstring>(L"value", *e.text, -1);
    }
  }
  // The drawing code reads these colours, fonts and texts while painting, so cells already on the
  // screen show them only after a repaint.
  gInfo->Invalidate();
}
