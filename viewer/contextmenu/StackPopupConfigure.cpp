// The wrapper's configuration: item pictures and captions from the GUI pages, magnifier and
// link options from [GUI_DEFAULTS].
#include <map>

#include "gui/startup/TResourceInitialization.h"
#include "gui/support/PropertiesPage.h"
#include "platform/com/Library.h"
#include "platform/vcl/SysUtils.h"
#include "viewer/contextmenu/TsgStackPopupWrapper.h"

using W = TsgStackPopup;

namespace {

// Decoded item pictures of the whole process, by resource name and module, so that every
// stack window after the first only copies them. Entries are never removed.
std::map<std::string, std::unique_ptr<TBitmap>>& BitmapCache() {
  // Allocated once and not deleted, so the cached pictures are not destroyed while static objects
  // are torn down at process exit.
  static auto* cache = new std::map<std::string, std::unique_ptr<TBitmap>>();
  return *cache;
}

}  // namespace

// A missing section, an unreadable page or an empty item list leaves the items as they are. Items
// the page has no child for keep their present picture.
void W::LoadItemBitmaps(platform::ResourceModuleHandle module, std::wstring section) {
  if (section.empty()) return;
  app::TsgPropertiesPage page;
  if (!page.Init(section, -1) || page.IsEmpty() || items_.empty()) return;
  const int width = page.GetAttribute<int>(L"bitmap_width", 16, -1);
  const int height = page.GetAttribute<int>(L"bitmap_height", 16, -1);
  for (const auto& [name, item] : items_) {
    if (!page.SeekChild(name)) continue;
    const std::string resource = platform::WideToUtf8(page.GetChildAttribute<std::wstring>(L"bitmap", L"", -1));
    // The module handle is part of the key because two modules may hold different pictures under
    // one resource name.
    const std::string key = resource + std::to_string(reinterpret_cast<intptr_t>(module));
    // The lookup creates an empty entry for a new key. If loading fails the entry stays empty, so
    // the next stack window tries again.
    std::unique_ptr<TBitmap>& entry = BitmapCache()[key];
    if (!entry && !resource.empty()) {
      auto bitmap = std::make_unique<TBitmap>();
      bitmap->SetPixelFormat(pf24bit);
      bitmap->Transparent = true;
      bitmap->SetSize(width, height);
      // A name the module lacks leaves the item without a picture and the entry empty.
      if (bitmap->LoadFromResourceName(module, platform::Utf8ToWide(resource)) && !bitmap->Empty()) {
        // The bottom-left pixel gives the transparent colour, so a picture needs background in
        // that corner.
        bitmap->SetTransparentColor(bitmap->Canvas()->Pixel(0, bitmap->Height() - 1));
        bitmap->Transparent = true;
        entry = std::move(bitmap);
      }
    }
    if (entry) {
      // Index -1 turns off any image-list picture, leaving the item's own bitmap to be shown.
      item->ImageIndex = -1;
      item->SetBitmap(entry.get());
    }
  }
}

void W::ApplyItemCaptions(std::wstring section) {
  if (section.empty()) return;
  app::TsgPropertiesPage page;
  if (!page.Init(section, -1) || page.IsEmpty() || items_.empty()) return;
  // The present caption is the default, so a child without a value attribute changes nothing.
  for (const auto& [name, item] : items_)
    if (page.SeekChild(name)) item->SetCaption(page.GetChildAttribute<std::wstring>(L"value", item->Caption(), -1));
}

// Captions are read inside the frame page's branch, so they are applied just when that page is
// readable too. The magnifier and link options below do not depend on either page.
void W::Configure(app::TResourceInitialization& record) {
  app::TsgPropertiesPage page;
  const std::wstring frame = record.GetText(L"GUI_STACK_FRAME");
  const platform::ResourceModuleHandle images = record.GetImagesModule();
  if (!frame.empty() && page.Init(frame, -1) && !page.IsEmpty()) {
    const std::wstring bitmaps = page.GetSectionXML(L"popupBitmaps", -1);
    const std::wstring menuItems = record.GetText(L"GUI_MENU_ITEMS");
    if (!bitmaps.empty()) LoadItemBitmaps(images, bitmaps);
    app::TsgPropertiesPage itemsPage;
    if (!menuItems.empty() && itemsPage.Init(menuItems, -1) && !itemsPage.IsEmpty()) {
      const std::wstring captions = itemsPage.GetSectionXML(L"workarea_popup", -1);
      if (!captions.empty()) ApplyItemCaptions(captions);
    }
  }

  // The current settings serve as defaults here, so an absent entry keeps what the magnifier
  // already has.
  magnifier_.Size = record.GetGuiDefaultInt(L"MagnifierSize", magnifier_.Size);
  const double zoom = magnifier_.Zoom;
  // Converting a double outside the int range is undefined, hence the test. NaN fails both
  // comparisons and gives 0, while 150.7 gives 150.
  const int currentZoom = (zoom > -2147483648.0 && zoom < 2147483648.0) ? static_cast<int>(zoom) : 0;
  magnifier_.Zoom = record.GetGuiDefaultInt(L"MagnifierZoom", currentZoom);
  magnifier_.Optimized = record.GetGuiDefaultBool(L"MagnifierOptimized", magnifier_.Optimized);
  // The default passes through the same text search below: "0" is found and gives 0, "1" is not
  // found and gives 1, so an absent entry keeps the shape.
  const std::string shape = record.GetGuiDefault(L"MagnifierShape", magnifier_.Shape != 0 ? "1" : "0");
  // A rectangle is any non-empty text found within the list (Rect, rectangle, 0, ...).
  magnifier_.Shape = (!shape.empty() && std::string("Rectangle_RECTANGLE_rectangle_0").find(shape) != std::string::npos) ? 0 : 1;

  // Unlike the magnifier values, an absent link entry switches that link off.
  link_.SetLinkByZoom(record.GetGuiDefaultBool(L"LinkZoom", false));
  link_.SetLinkByVoi(record.GetGuiDefaultBool(L"LinkVOI", false));
  link_.SetLinkByPan(record.GetGuiDefaultBool(L"LinkPan", false));
  link_.SetLinkBySpatialTransform(record.GetGuiDefaultBool(L"LinkSpatialTransform", false));
  link_.SetAutomated(record.GetGuiDefaultBool(L"LinkAutomated", false) ? 1 : 0);
}
