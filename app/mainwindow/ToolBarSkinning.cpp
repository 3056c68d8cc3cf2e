#include "app/mainwindow/ToolBarSkinning.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <tuple>
#include <typeinfo>

#include "gui/support/PropertiesPage.h"
#include "platform/com/Library.h"

namespace app {

namespace {

// Every record made lives as long as the process; a Tag is taken for one only when it holds
// the address of one of these (a Tag may hold any other number).
std::mutex& RecordsLock() {
  static std::mutex lock;
  return lock;
}
std::set<const TToolButtonImages*>& Records() {
  static auto* records = new std::set<const TToolButtonImages*>;
  return *records;
}

std::wstring WideName(const TComponent* component) { return platform::Utf8ToWide(component->Name()); }

bool OpenSection(TsgPropertiesPage& page, const std::wstring& section) {
  if (section.empty()) return false;
  if (!page.Init(section, -1)) return false;
  return !page.PopErrorFlag();
}

// The picture of a resource at the list's size, cropped or padded (not scaled), padding in
// its transparent colour (the pixel at column 0 of the bottom row). A resource that does not
// load gives a picture that is transparent all over, so the lists' indexes stay in step.
TColor PreparePicture(HMODULE images, const std::wstring& name, const TImageList* list, TBitmap& picture) {
  TBitmap loaded;
  loaded.SetPixelFormat(pf24bit);
  loaded.Transparent = true;
  TColor key = clBlack;
  if (loaded.LoadFromResourceName(images, name) && !loaded.Empty())
    key = loaded.Canvas()->Pixel(0, loaded.Height() - 1);
  else
    loaded.SetSize(0, 0);
  picture.SetPixelFormat(pf24bit);
  picture.SetSize(list->Width, list->Height);
  picture.Canvas()->Brush.Color = key;
  picture.Canvas()->FillRect(Rect(0, 0, list->Width, list->Height));
  if (!loaded.Empty()) {
    loaded.Transparent = false;
    picture.Canvas()->Draw(0, 0, loaded);
  }
  picture.Canvas()->Release();
  picture.Transparent = true;
  picture.SetTransparentColor(key);
  return key;
}

int AddPicture(HMODULE images, const std::wstring& name, TImageList* list) {
  TBitmap picture;
  const TColor key = PreparePicture(images, name, list, picture);
  return list->AddMasked(&picture, key);
}

// The pictures of one skinning by resource name and list size, each decoded and masked once:
// a button's picture goes into three or four lists (normal, store, and hot and disabled
// unless they have pictures of their own).
class TPictureCache {
 public:
  int Add(HMODULE images, const std::wstring& name, TImageList* list) {
    const auto key = std::make_tuple(name, list->Width, list->Height);
    auto found = pictures_.find(key);
    if (found != pictures_.end()) return list->AddPicture(found->second);
    const int index = AddPicture(images, name, list);
    pictures_[key] = list->Picture(index);
    return index;
  }

 private:
  std::map<std::tuple<std::wstring, int, int>, std::shared_ptr<TBitmap>> pictures_;
};

TImageList* ListNamed(TComponent* owner, const std::wstring& name) {
  TComponent* found = owner ? owner->FindComponent(platform::WideToUtf8(name)) : nullptr;
  return dynamic_cast<TImageList*>(found);
}

}  // namespace

TToolButtonImages* ButtonImagesOf(const TToolButton* button) {
  if (!button || button->Tag == 0) return nullptr;
  auto* record = reinterpret_cast<TToolButtonImages*>(button->Tag);
  std::lock_guard<std::mutex> hold(RecordsLock());
  return Records().count(record) ? record : nullptr;
}

TToolButtonImages* EnsureButtonImages(TToolButton* button) {
  if (!button) return nullptr;
  if (button->Tag == 0) {
    auto* record = new TToolButtonImages;
    {
      std::lock_guard<std::mutex> hold(RecordsLock());
      Records().insert(record);
    }
    button->Tag = reinterpret_cast<intptr_t>(record);
    return record;
  }
  return ButtonImagesOf(button);
}

void SkinToolBar(TComponent* owner, HMODULE images, const std::wstring& section, TToolBar* toolBar, int defaultWidth,
                 int defaultHeight) {
  if (!toolBar) return;
  const bool autoSize = toolBar->AutoSize;
  toolBar->AutoSize = false;
  TsgPropertiesPage page;
  if (OpenSection(page, section)) {
    int height = page.GetAttribute<int32_t>(L"button_height", defaultHeight, -1);
    int width = page.GetAttribute<int32_t>(L"button_width", defaultWidth, -1);
    // The lists are 8 pixels smaller than the buttons: a smaller button would leave them
    // without pixels.
    if (height < kMinimumButtonSize) height = kMinimumButtonSize;
    if (width < kMinimumButtonSize) width = kMinimumButtonSize;
    TImageList* normal = ListNamed(owner, page.GetAttribute<std::wstring>(L"normal_il", L"ilNormal16x16", -1));
    TImageList* store = ListNamed(owner, page.GetAttribute<std::wstring>(L"store_il", L"ilStore16x16", -1));
    TImageList* hot = ListNamed(owner, page.GetAttribute<std::wstring>(L"hot_il", L"ilHot16x16", -1));
    TImageList* disabled = ListNamed(owner, page.GetAttribute<std::wstring>(L"disabled_il", L"ilDisabled16x16", -1));
    if (normal && store && hot && disabled) {
      // A list that changes its size loses its pictures, as an image list does.
      for (TImageList* list : {normal, store, hot, disabled}) {
        if (list->Height != height - 8 || list->Width != width - 8) list->Clear();
        list->Height = height - 8;
        list->Width = width - 8;
      }
      toolBar->ButtonWidth = width;
      toolBar->ButtonHeight = height;
      SkinToolButtons(owner, images, page, toolBar, normal, store, hot, disabled);
      if (normal->Count() > 0) toolBar->Images = normal;
      if (hot->Count() > 0) toolBar->HotImages = hot;
      if (disabled->Count() > 0) toolBar->DisabledImages = disabled;
      for (int i = 0; i < toolBar->ButtonCount(); ++i) toolBar->Buttons(i)->UpdateLook();
      toolBar->AlignControls();
    }
  }
  toolBar->AutoSize = autoSize;
}

void SkinToolButtons(TComponent*, HMODULE images, TsgPropertiesPage& page, TToolBar* toolBar, TImageList* normal,
                     TImageList* store, TImageList* hot, TImageList* disabled) {
  TPictureCache pictures;
  for (int i = 0; i < toolBar->ControlCount(); ++i) {
    TControl* control = toolBar->Controls(i);
    // Exactly the tool-button class: derived buttons keep their own pictures.
    if (!control || typeid(*control) != typeid(TToolButton)) continue;
    auto* button = static_cast<TToolButton*>(control);
    TToolButtonImages* record = EnsureButtonImages(button);
    if (!page.SeekChild(WideName(button))) continue;
    const std::wstring image = page.GetChildAttribute<std::wstring>(L"image", L"", -1);
    const std::wstring pressed = page.GetChildAttribute<std::wstring>(L"pressed", L"", -1);
    const std::wstring hotName = page.GetChildAttribute<std::wstring>(L"hot", L"", -1);
    const std::wstring disabledName = page.GetChildAttribute<std::wstring>(L"disabled", L"", -1);
    // The bar shows the hot and disabled lists at the button's ImageIndex, so they get a
    // picture exactly when the normal list does: the normal one stands in for a missing hot
    // or disabled picture, and those without a normal picture are left out.
    if (image.empty()) continue;
    const int index = pictures.Add(images, image, normal);
    button->SetImageIndex(index);
    const int normalIndex = pictures.Add(images, image, store);
    if (record) {
      record->normalIndex = normalIndex;
      record->pressedIndex = -1;
    }
    if (!pressed.empty()) {
      const int pressedIndex = pictures.Add(images, pressed, store);
      if (record) record->pressedIndex = pressedIndex;
      UpdateToggleButtonImage(button, normal, store, button->Down());
    }
    const int hotIndex = pictures.Add(images, hotName.empty() ? image : hotName, hot);
    const int disabledIndex = pictures.Add(images, disabledName.empty() ? image : disabledName, disabled);
    if (record) {
      record->hotIndex = hotIndex;
      record->disabledIndex = disabledIndex;
    }
  }
}

void UpdateToggleButtonImage(TToolButton* button, TImageList* normal, TImageList* store, bool down) {
  const TToolButtonImages* record = ButtonImagesOf(button);
  if (!record || !normal || !store || record->pressedIndex == -1 || record->normalIndex == -1) return;
  TBitmap stored;
  if (!store->GetBitmap(down ? record->pressedIndex : record->normalIndex, &stored)) return;
  // The stored copy is 32-bit with its transparent pixels clear: put it on the key colour.
  TBitmap picture;
  picture.SetPixelFormat(pf24bit);
  picture.SetSize(store->Width, store->Height);
  picture.Canvas()->Brush.Color = clFuchsia;
  picture.Canvas()->FillRect(Rect(0, 0, store->Width, store->Height));
  picture.Canvas()->Draw(0, 0, stored);
  picture.Canvas()->Release();
  normal->ReplaceMasked(button->ImageIndex(), &picture, clFuchsia);
  button->UpdateLook();
}

void ApplyMenuCaptions(const std::wstring& section, TPopupMenu* menu) {
  TsgPropertiesPage page;
  if (!menu || !OpenSection(page, section)) return;
  TMenuItem* root = menu->Items();
  for (int i = 0; i < root->Count(); ++i) ApplyMenuItemCaption(page, root->Items(i));
}

void ApplyMenuItemCaption(TsgPropertiesPage& page, TMenuItem* item) {
  if (item->IsLine()) return;
  if (page.SeekChild(WideName(item)))
    item->SetCaption(page.GetChildAttribute<std::wstring>(L"value", item->Caption(), -1));
  for (int i = 0; i < item->Count(); ++i) ApplyMenuItemCaption(page, item->Items(i));
}

void ApplyMenuBitmaps(HMODULE images, const std::wstring& section, TPopupMenu* menu) {
  TsgPropertiesPage page;
  if (!menu || !OpenSection(page, section)) return;
  TMenuItem* root = menu->Items();
  for (int i = 0; i < root->Count(); ++i) ApplyMenuItemBitmap(images, page, root->Items(i));
}

void ApplyMenuItemBitmap(HMODULE images, TsgPropertiesPage& page, TMenuItem* item) {
  if (item->IsLine()) return;
  if (page.SeekChild(WideName(item))) {
    const std::wstring name = page.GetChildAttribute<std::wstring>(L"bitmap", L"", -1);
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.Transparent = true;
    // A resource the module lacks is an error of the skin: it goes on to the caller.
    if (!name.empty()) {
      if (!bitmap.LoadFromResourceName(images, name) || bitmap.Empty())
        throw std::runtime_error("Bitmap resource not found: " + platform::WideToUtf8(name));
      bitmap.SetTransparentColor(bitmap.Canvas()->Pixel(0, bitmap.Height() - 1));
      bitmap.Canvas()->Release();
      bitmap.Transparent = true;
      item->ImageIndex = -1;
      item->SetBitmap(&bitmap);
    }
  }
  for (int i = 0; i < item->Count(); ++i) ApplyMenuItemBitmap(images, page, item->Items(i));
}

}  // namespace app
