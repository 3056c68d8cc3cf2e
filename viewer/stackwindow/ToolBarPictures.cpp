/*
 * Fills a tool bar with button pictures named in a properties section and keeps, per button, a
 * record of where those pictures sit. The normal list comes from the caller's frame, while the
 * store, hot and disabled lists are found by name in a process-wide registry. While the loaded
 * flag is false, bitmaps are read from resources and added to the lists; once it is true, the
 * shared lists are reused by handing out their indexes in loading order. The store keeps normal
 * and pressed pictures side by side, so a button's look can be switched later without touching the
 * resources.
 */
#include "viewer/stackwindow/ToolBarPictures.h"

#include <stdexcept>
#include <typeinfo>

#include "gui/support/PropertiesPage.h"
#include "platform/vcl/SysUtils.h"

namespace {

// Cuts control characters and spaces from both ends, so " ilHot " becomes "ilHot" and an all-blank
// name becomes empty. The unsigned casts keep bytes from 0x80 up from comparing as negative and
// being trimmed.
std::string Trimmed(const std::string& name) {
  size_t b = 0, e = name.size();
  while (b < e && static_cast<unsigned char>(name[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(name[e - 1]) <= ' ') --e;
  return name.substr(b, e - b);
}

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out.push_back(c < 0x80 ? char(c) : '?');
  return out;
}

// A transparent 24-bit bitmap of the list's size holding the list's picture at `index`.
std::unique_ptr<TBitmap> CopyOf(TImageList& list, int index) {
  auto picture = std::make_unique<TBitmap>();
  picture->SetPixelFormat(pf24bit);
  picture->Transparent = true;
  picture->TransparentMode = tmAuto;
  picture->SetSize(list.Width, list.Height);
  TBitmap source;
  if (list.GetBitmap(index, &source)) {
    picture->Canvas()->Draw(0, 0, source);
  }
  return picture;
}

}  // namespace

// Creates the list on first request and returns the same one afterwards. The registry is never
// deleted, so the returned references stay valid until the process ends.
TImageList& GetSharedImageList(const std::string& name) {
  static auto* registry = new std::map<std::string, std::unique_ptr<TImageList>>();
  auto& entry = (*registry)[Trimmed(name)];
  if (!entry) entry = std::make_unique<TImageList>(nullptr);
  return *entry;
}

// Returns a reference so that callers can set the flag as well as read it.
bool& ToolBarPicturesLoaded() {
  static bool loaded = false;
  return loaded;
}

// The button's Tag holds the record's address, with 0 meaning no record. Any other use of Tag on
// these buttons would be misread as a pointer.
const ToolButtonPictures* PicturesOf(const TToolButton* button) {
  return button && button->Tag != 0 ? reinterpret_cast<const ToolButtonPictures*>(button->Tag) : nullptr;
}

// Both accepted names stand for the same C++ type; any other name, or a null object, gives false.
bool IsClassNamed(const TObject* object, const std::string& className) {
  if (!object) return false;
  // The classes asked about by name, each compared exactly (a derived class does not count).
  if (className == "TToolButton" || className == "TTntToolButton") return typeid(*object) == typeid(TToolButton);
  return false;
}

std::unique_ptr<TBitmap> LoadToolBitmap(platform::ResourceModuleHandle module, const std::string& name, int width,
                                        int height) {
  auto picture = std::make_unique<TBitmap>();
  picture->SetPixelFormat(pf24bit);
  picture->Transparent = true;
  picture->TransparentMode = tmAuto;
  if (!picture->LoadFromResourceName(module, System::WideString(name.begin(), name.end()))) {
    throw std::runtime_error("Resource " + name + " not found");
  }
  picture->SetPixelFormat(pf24bit);
  // The bottom-left pixel gives the transparent colour. It must be read before SetSize, which can
  // crop or extend the bitmap and so change which row is last.
  const TColor transparent = picture->Canvas()->Pixel(0, picture->Height() - 1);
  picture->SetSize(width, height);
  picture->SetTransparentColor(transparent);
  return picture;
}

// Switches a button between its normal and pressed pictures by overwriting its slot in the target
// list. Does nothing for a button without a record or without a pressed picture.
void ShowButtonPicture(TToolButton* button, TImageList& target, TImageList& store, bool pressed) {
  const ToolButtonPictures* record = PicturesOf(button);
  if (!record || record->Pressed < 0) return;
  const int index = pressed ? record->Pressed : record->Normal;
  auto picture = CopyOf(store, index);
  const int at = button->ImageIndex();
  if (at < 0 || at >= target.Count()) return;
  // Replace the picture at the button's index: rebuild the list with the new one in place.
  std::vector<std::unique_ptr<TBitmap>> kept;
  // Everything is copied out before Clear empties the list, and the order is kept so other
  // buttons' indexes stay right. With five pictures and at = 2, slots 0, 1, 3 and 4 are copied and
  // slot 2 gets the new one.
  for (int i = 0; i < target.Count(); ++i) kept.push_back(i == at ? std::move(picture) : CopyOf(target, i));
  target.Clear();
  for (auto& p : kept) target.AddMasked(p.get(), p->TransparentColor());
  button->UpdateLook();
}

// A list's counter starts at 0 and is keyed by the list itself, so two names that reach one list
// share it. With three pictures loaded, calls return 0, 1, 2 and the fourth throws.
int32_t TStackWindowPictures::NextCopy(TImageList* list) {
  const int32_t index = copyCounters_[list]++;
  // A copy past what the first frame loaded would be a blank picture in place of the text.
  if (index >= list->Count()) throw std::runtime_error("Picture " + std::to_string(index) + " was not loaded");
  return index;
}

// The record is owned by records_ through a unique_ptr, so the address kept in Tag survives growth
// of the vector.
ToolButtonPictures* TStackWindowPictures::RecordOf(TToolButton* button) {
  if (button->Tag == 0) {
    records_.push_back(std::make_unique<ToolButtonPictures>());
    button->Tag = reinterpret_cast<intptr_t>(records_.back().get());
  }
  return reinterpret_cast<ToolButtonPictures*>(button->Tag);
}

void TStackWindowPictures::LoadToolBarPictures(const std::map<std::string, TImageList*>& frameLists,
                                               platform::ResourceModuleHandle module, const std::wstring& section,
                                               TToolBar* bar, int defaultWidth, int defaultHeight) {
  if (section.empty() || !bar) return;
  app::TsgPropertiesPage page;
  if (!page.Init(section, -1) || page.PopErrorFlag()) return;
  const int height = page.GetAttribute<int32_t>(L"button_height", defaultHeight, -1);
  const int width = page.GetAttribute<int32_t>(L"button_width", defaultWidth, -1);
  const std::string normalName = Narrow(page.GetAttribute<std::wstring>(L"normal_il", L"ilNormal16x16", -1));
  TImageList& store = GetSharedImageList(Narrow(page.GetAttribute<std::wstring>(L"store_il", L"ilStore16x16", -1)));
  TImageList& hot = GetSharedImageList(Narrow(page.GetAttribute<std::wstring>(L"hot_il", L"ilHot16x16", -1)));
  TImageList& disabled =
      GetSharedImageList(Narrow(page.GetAttribute<std::wstring>(L"disabled_il", L"ilDisabled16x16", -1)));
  // The lookup uses the trimmed name, so the map's keys must be free of surrounding blanks.
  const auto found = frameLists.find(Trimmed(normalName));
  if (found == frameLists.end() || !found->second) return;
  TImageList& normal = *found->second;
  // Pictures are 8 pixels smaller than the button each way: a height of 24 gives 16. This comes
  // before loading, because bitmaps are sized from these lists.
  for (TImageList* list : {&normal, &store, &hot, &disabled}) {
    list->Height = height - 8;
    list->Width = width - 8;
  }
  bar->ButtonWidth = width;
  bar->ButtonHeight = height;
  LoadToolBarButtonPictures(module, page, bar, normal, store, hot, disabled);
  // A list that stayed empty leaves the tool bar's own.
  if (normal.Count() > 0) bar->Images = &normal;
  if (hot.Count() > 0) bar->HotImages = &hot;
  if (disabled.Count() > 0) bar->DisabledImages = &disabled;
  // The buttons take their pictures from the lists now attached: until redrawn they kept the
  // texts that stand in for missing pictures.
  for (int i = 0; i < bar->ButtonCount(); ++i) bar->Buttons(i)->UpdateLook();
  bar->AlignControls();
}

void TStackWindowPictures::LoadToolBarButtonPictures(platform::ResourceModuleHandle module,
                                                     app::TsgPropertiesPage& page, TToolBar* bar, TImageList& normal,
                                                     TImageList& store, TImageList& hot, TImageList& disabled) {
  // When copying, buttons and their attributes must be visited in the same order as in the first
  // load, since indexes are matched by sequence and not by name.
  const bool copying = ToolBarPicturesLoaded();
  for (int i = 0; i < bar->ControlCount(); ++i) {
    TControl* child = bar->Controls(i);
    if (!IsClassNamed(child, "TToolButton") && !IsClassNamed(child, "TTntToolButton")) continue;
    auto* button = static_cast<TToolButton*>(bar->Controls(i));
    ToolButtonPictures* record = RecordOf(button);
    const std::wstring name(button->Name().begin(), button->Name().end());
    if (!page.SeekChild(name)) continue;
    const std::string image = Narrow(page.GetChildAttribute<std::wstring>(L"image", L"", -1));
    const std::string pressed = Narrow(page.GetChildAttribute<std::wstring>(L"pressed", L"", -1));
    const std::string hotName = Narrow(page.GetChildAttribute<std::wstring>(L"hot", L"", -1));
    const std::string disabledName = Narrow(page.GetChildAttribute<std::wstring>(L"disabled", L"", -1));
    if (!image.empty()) {
      std::unique_ptr<TBitmap> picture;
      int32_t storeIndex;
      if (!copying) {
        picture = LoadToolBitmap(module, image, normal.Width, normal.Height);
        storeIndex = store.AddMasked(picture.get(), picture->TransparentColor());
      } else {
        storeIndex = NextCopy(&store);
        picture = CopyOf(store, storeIndex);
      }
      // The button's index refers to the frame's list, the record's to the store. Starting from
      // empty lists, a first button with normal and pressed pictures fills store slots 0 and 1, so
      // the second button has store index 2 but image index 1.
      button->SetImageIndex(normal.AddMasked(picture.get(), picture->TransparentColor()));
      record->Normal = storeIndex;
      // Marks the button as having no pressed picture unless one is named below.
      record->Pressed = -1;
    }
    if (!pressed.empty()) {
      if (!copying) {
        auto picture = LoadToolBitmap(module, pressed, store.Width, store.Height);
        record->Pressed = store.AddMasked(picture.get(), picture->TransparentColor());
      } else {
        record->Pressed = NextCopy(&store);
      }
      // Runs after the normal picture has been added, because it replaces the slot at the button's
      // image index; a button already down then shows its pressed picture.
      ShowButtonPicture(button, normal, store, button->Down());
    }
    if (!hotName.empty()) {
      if (!copying) {
        auto picture = LoadToolBitmap(module, hotName, hot.Width, hot.Height);
        record->Hot = hot.AddMasked(picture.get(), picture->TransparentColor());
      } else {
        // The shared list already holds the picture, so only its index is taken and nothing is
        // added.
        record->Hot = NextCopy(&hot);
      }
    }
    if (!disabledName.empty()) {
      if (!copying) {
        auto picture = LoadToolBitmap(module, disabledName, disabled.Width, disabled.Height);
        record->Disabled = disabled.AddMasked(picture.get(), picture->TransparentColor());
      } else {
        record->Disabled = NextCopy(&disabled);
      }
    }
  }
}
