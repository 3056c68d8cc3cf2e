// Settings of the info panel: colours, the search caption and the tool-bar pictures named by
// the page GUI_DICOMINFO_FRAME.
#include "gui/startup/ColorsAndFonts.h"
#include "gui/startup/TResourceInitialization.h"
#include "gui/support/PropertiesPage.h"
#include "viewer/tagviewer/TfrmDICOMInfo.h"

namespace {

// Gives the bitmap at the requested size with its transparent colour set, or null when the module
// has no such resource; callers must test for null before adding it to a list.
std::unique_ptr<TBitmap> LoadToolBitmap(platform::ResourceModuleHandle module, const std::wstring& name, int width,
                                        int height) {
  auto picture = std::make_unique<TBitmap>();
  picture->SetPixelFormat(pf24bit);
  picture->Transparent = true;
  picture->TransparentMode = tmAuto;
  // A bitmap the images module lacks leaves its button without that picture: raised, the error
  // stopped the panel's settings half-way and the stack window showing the panel failed.
  if (!picture->LoadFromResourceName(module, name)) return nullptr;
  // Loading can bring in the resource's own pixel format, so 24 bits are set again before the
  // pixel is read.
  picture->SetPixelFormat(pf24bit);
  // The bottom-left pixel names the transparent colour and must be read before the resize: a
  // bitmap 16 high made 24 high would otherwise be sampled at row 23, which the loaded picture did
  // not have.
  const TColor transparent = picture->Canvas()->Pixel(0, picture->Height() - 1);
  picture->SetSize(width, height);
  picture->SetTransparentColor(transparent);
  return picture;
}

}  // namespace

// The button's Tag holds the address of its record, and a zero Tag comes back as null. A Tag used
// for anything else would be misread as a pointer.
const TInfoButtonPictures* TfrmDICOMInfo::PicturesOf(const TToolButton* button) {
  return button ? reinterpret_cast<const TInfoButtonPictures*>(button->Tag) : nullptr;
}

// Creates the record on first use. FPictureRecords owns it and the Tag only points to it; the
// records are allocated one by one, so their addresses stay valid while the vector grows.
TInfoButtonPictures* TfrmDICOMInfo::RecordOf(TToolButton* button) {
  if (!button->Tag) {
    FPictureRecords.push_back(std::make_unique<TInfoButtonPictures>());
    button->Tag = reinterpret_cast<intptr_t>(FPictureRecords.back().get());
  }
  return reinterpret_cast<TInfoButtonPictures*>(button->Tag);
}

// Swaps the picture behind the button's index instead of changing the index: the normal list gets
// the store's pressed or normal picture at that place. A button without a pressed picture is left
// alone.
void TfrmDICOMInfo::ShowButtonPicture(TToolButton* button, bool down) {
  const TInfoButtonPictures* record = PicturesOf(button);
  if (!record || record->Pressed < 0) return;
  const int index = down ? record->Pressed : record->Normal;
  // Two indexes are in play: this one is the button's place in the normal list, the other a place
  // in the store. A button without a picture has -1 and stops here.
  const int at = button->ImageIndex();
  if (at < 0 || at >= ilNormal16x16->Count()) return;
  // Rebuild the normal list with the store's picture in the button's place.
  std::vector<std::unique_ptr<TBitmap>> pictures;
  // The pictures are copied out in order, so the other buttons' indexes still hold after the list
  // is cleared and refilled. With three pictures, place 1 and store index 4, the new list is
  // normal 0, store 4, normal 2.
  for (int i = 0; i < ilNormal16x16->Count(); ++i) {
    auto picture = std::make_unique<TBitmap>();
    (i == at ? *ilStore16x16 : *ilNormal16x16).GetBitmap(i == at ? index : i, picture.get());
    pictures.push_back(std::move(picture));
  }
  ilNormal16x16->Clear();
  for (auto& p : pictures) {
    TBitmap mask;
    mask.SetPixelFormat(pf24bit);
    mask.SetSize(p->Width(), p->Height());
    for (int y = 0; y < p->Height(); ++y) {
      const uint8_t* source = p->ScanLine(y);
      uint8_t* target = mask.ScanLine(y);
      // The source has four bytes a pixel with alpha last, the mask three. Alpha 0 gives white,
      // which is transparent in a mask; any other alpha, even 1, gives black and so an opaque
      // pixel.
      for (int x = 0; x < p->Width(); ++x) target[x * 3] = target[x * 3 + 1] = target[x * 3 + 2] = source[x * 4 + 3] ? 0 : 0xFF;
    }
    ilNormal16x16->Add(p.get(), &mask);
  }
  button->UpdateLook();
}

// Each character is cut to one byte, which suits plain ASCII names. An unknown name gives null,
// and the caller then skips the whole section.
TImageList* TfrmDICOMInfo::ListByName(const std::wstring& name) {
  const std::string narrow(name.begin(), name.end());
  for (TImageList* list : {imlTools, imlSystem, ilNormal16x16, ilStore16x16, ilHot16x16, ilDisabled16x16})
    if (list->Name() == narrow) return list;
  return nullptr;
}

void TfrmDICOMInfo::LoadInfoButtonPictures(const std::wstring& section, TToolBar* bar, TImageList* normal,
                                           TImageList* store, TImageList* hot, TImageList* disabled,
                                           platform::ResourceModuleHandle module) {
  app::TsgPropertiesPage page;
  if (!page.Init(section, -1) || page.IsEmpty()) return;
  for (int i = 0; i < bar->ButtonCount(); ++i) {
    TToolButton* button = bar->Buttons(i);
    // The record is made before the page is searched, so a button without an element still gets an
    // empty one.
    TInfoButtonPictures* record = RecordOf(button);
    const std::wstring name(button->Name().begin(), button->Name().end());
    if (!page.SeekChild(name)) continue;
    const std::wstring image = page.GetChildAttribute<std::wstring>(L"image", L"", -1);
    const std::wstring pressed = page.GetChildAttribute<std::wstring>(L"pressed", L"", -1);
    const std::wstring hotName = page.GetChildAttribute<std::wstring>(L"hot", L"", -1);
    const std::wstring disabledName = page.GetChildAttribute<std::wstring>(L"disabled", L"", -1);
    if (!image.empty()) {
      if (auto picture = LoadToolBitmap(module, image, normal->Width, normal->Height)) {
        // The same picture goes into two lists: the normal one is shown and may be overwritten by
        // a press, the store keeps the copy to restore. If the first button has a pressed picture
        // and the second follows, the second gets 1 in an empty normal list but 2 in the store.
        button->SetImageIndex(normal->AddMasked(picture.get(), picture->TransparentColor()));
        record->Normal = store->AddMasked(picture.get(), picture->TransparentColor());
        // Any earlier pressed index is dropped here, so the pressed picture has to be loaded after
        // the normal one.
        record->Pressed = -1;
      }
    }
    if (!pressed.empty()) {
      if (auto picture = LoadToolBitmap(module, pressed, store->Width, store->Height)) {
        record->Pressed = store->AddMasked(picture.get(), picture->TransparentColor());
        // A button that is already down shows its pressed picture at once, without waiting for the
        // next click.
        ShowButtonPicture(button, button->Down());
      }
    }
    if (!hotName.empty()) {
      if (auto picture = LoadToolBitmap(module, hotName, hot->Width, hot->Height))
        record->Hot = hot->AddMasked(picture.get(), picture->TransparentColor());
    }
    if (!disabledName.empty()) {
      if (auto picture = LoadToolBitmap(module, disabledName, disabled->Width, disabled->Height))
        record->Disabled = disabled->AddMasked(picture.get(), picture->TransparentColor());
    }
  }
}

void TfrmDICOMInfo::LoadInfoToolBarPictures(const std::wstring& section, TToolBar* bar, int defaultSize,
                                            platform::ResourceModuleHandle module) {
  app::TsgPropertiesPage page;
  if (!page.Init(section, -1) || page.IsEmpty()) return;
  const int height = page.GetAttribute<int>(L"button_height", defaultSize, -1);
  const int width = page.GetAttribute<int>(L"button_width", defaultSize, -1);
  TImageList* normal = ListByName(page.GetAttribute<std::wstring>(L"normal_il", L"ilNormal16x16", -1));
  TImageList* store = ListByName(page.GetAttribute<std::wstring>(L"store_il", L"ilStore16x16", -1));
  TImageList* hot = ListByName(page.GetAttribute<std::wstring>(L"hot_il", L"ilHot16x16", -1));
  TImageList* disabled = ListByName(page.GetAttribute<std::wstring>(L"disabled_il", L"ilDisabled16x16", -1));
  // One unknown list name gives up the section before any list or the bar has been altered.
  if (!normal || !store || !hot || !disabled) return;
  for (TImageList* list : {normal, store, hot, disabled}) {
    // Pictures are 8 pixels smaller than their button, so a 24-pixel button gets 16-pixel ones.
    // The size must be set before loading, which fits each bitmap to its list.
    list->Height = height - 8;
    list->Width = width - 8;
  }
  bar->ButtonWidth = width;
  bar->ButtonHeight = height;
  LoadInfoButtonPictures(section, bar, normal, store, hot, disabled, module);
  // A list that stayed empty is not given to the bar, so a section whose bitmaps are all missing
  // leaves the bar with its captions and earlier lists.
  if (normal->Count() > 0) {
    bar->Images = normal;
    bar->ShowCaptions = false;
  }
  if (hot->Count() > 0) bar->HotImages = hot;
  if (disabled->Count() > 0) bar->DisabledImages = disabled;
  // A button took its picture index before the bar had this list: it shows its text until its
  // look is made again from the bar's lists.
  for (int i = 0; i < bar->ButtonCount(); ++i) bar->Buttons(i)->UpdateLook();
  bar->AlignControls();
}

void TfrmDICOMInfo::ApplyGuiSettings(app::iRESOURCE_INITIALIZATION* record) {
  if (!record) return;
  const std::wstring framePage = record->GetText(L"GUI_DICOMINFO_FRAME");
  const std::wstring stringsPage = record->GetText(L"GUI_STRINGS");
  if (app::TsgColors* colors = record->GetColors()) {
    lblSearch->Font.Color = colors->GetColor(L"cDIHeaderText", lblSearch->Font.Color);
    lblSearch->FontChanged();
    const TColor searchBk = colors->GetColor(L"cDISearchBk", edSearch->Color());
    const TColor searchText = colors->GetColor(L"cDISearchText", edSearch->Font.Color);
    // The images list shares the search box's colours. The defaults come from the search box too,
    // so without configured colours the images list still takes on those of the box.
    for (TWinControl* control : {static_cast<TWinControl*>(edSearch), static_cast<TWinControl*>(cmbImagesList)}) {
      control->SetColor(searchBk);
      control->Font.Color = searchText;
      control->FontChanged();
    }
    const TColor headerBk = colors->GetColor(L"cDIHeaderBk", pnlDICOMGridHeader->Color());
    for (TTntPanel* panel : {pnlDICOMGridHeader, Panel1, Panel2}) panel->SetColor(headerBk);
    const TColor buttonsBk = colors->GetColor(L"cDIButtonsBk", pnlTools->Color());
    for (TTntPanel* panel : {pnlTools, pnlGridControl}) panel->SetColor(buttonsBk);
  }
  app::TsgPropertiesPage page;
  if (!framePage.empty() && page.Init(framePage, -1) && !page.IsEmpty()) {
    // Both sections may add to the same lists, so they are emptied once, before either is loaded.
    // Without this, applying the settings again would append a second set of pictures.
    for (TImageList* list : {ilNormal16x16, ilStore16x16, ilHot16x16, ilDisabled16x16}) list->Clear();
    // Sections of the page's children by name, in the page's own XML.
    const std::wstring tools = page.GetSectionXML(L"tbTools", -1);
    const std::wstring system = page.GetSectionXML(L"tbSystem", -1);
    const platform::ResourceModuleHandle module = record->GetImagesModule();
    // The page's section names differ from the bars they fill: tbTools goes to tbrTools and
    // tbSystem to tbrGridControl.
    if (!tools.empty()) LoadInfoToolBarPictures(tools, tbrTools, 24, module);
    if (!system.empty()) LoadInfoToolBarPictures(system, tbrGridControl, 24, module);
  }
  app::TsgPropertiesPage strings;
  if (!stringsPage.empty() && strings.Init(stringsPage, -1) && !strings.IsEmpty() &&
      strings.SeekChild(L"di_search_caption")) {
    lblSearch->SetCaption(strings.GetChildAttribute<std::wstring>(L"value", lblSearch->Caption(), -1));
  }
  // The grid reads its own pages from the same record, so this runs even when the panel's page or
  // texts are missing.
  FTagGrid->ApplySettings(record);
}
