// The items made at run time (window/level presets, palette presets, presentation states,
// predefined texts) and the check marks that follow the stack window's values.
#include <algorithm>
#include <cmath>

#include "gui/support/PropertiesPage.h"
#include "platform/files/FileAttributes.h"
#include "platform/com/Library.h"
#include "platform/text/CodePageConversion.h"
#include "viewer/contextmenu/PaletteColorPresets.h"
#include "viewer/contextmenu/TsgStackPopupWrapper.h"

using W = TsgStackPopup;

namespace {

// Indexed by measurement code, so the order matters: code 3 is the angle item. Code 5 has no menu
// item, and loops over the table must skip its null.
const wchar_t* const kMeasurementItemOfCode[] = {
    L"imMeasurementDistance",  L"imMeasurementEllipse", L"imMeasurementRectangle", L"imMeasurementAngle",
    L"imMeasurementAngleBtLines", nullptr,            L"imMeasurementDensity",   L"imMeasurementCallout",
    L"imMeasurementText",      L"imMeasurementArrow",   L"imMeasurementPolygon"};

}  // namespace

// The popup owns the item, but it is in no menu until a section inserts it. The name is narrowed
// character by character, so it must be plain ASCII; the caption may hold any text.
W::TItem* W::NewRunTimeItem(const std::wstring& name, const std::wstring& caption) {
  auto* item = new TItem(popup_);
  item->SetName(std::string(name.begin(), name.end()));
  item->SetCaption(caption);
  return item;
}

void W::FreeItems(std::vector<TItem*>& items) {
  for (TItem* item : items) delete item;  // leaves its menu and the popup's components
  // The pointers are dangling after the deletes, so the list must be emptied with them.
  items.clear();
}

void W::FreeFixedVOIPresetItems() {
  for (TItem* item : voiFixedItems_) {
    // The item's tag holds a preset copy made by SetFixedVOIPresets, so it has to be freed before
    // the item that leads to it.
    delete PresetOf(item);
    delete item;
  }
  voiFixedItems_.clear();
}

// ---- window/level presets ----

void W::SetUserVOIPresets(const platform::CopyDataStruct* record) {
  // A record too short for one 16-bit character is ignored, and the present items stay.
  if (!record || !record->lpData || record->cbData < 2) return;
  // An odd last byte is dropped: 7 bytes give 3 characters.
  const size_t count = record->cbData / 2;
  const auto* bytes = static_cast<const uint8_t*>(record->lpData);
  std::wstring text;
  text.reserve(count);
  // Joins each pair of bytes low byte first, which needs no alignment of the data and does not
  // depend on the size of wchar_t.
  for (size_t i = 0; i < count; ++i) text += static_cast<wchar_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  FreeItems(voiUserItems_);
  int tag = 0, unnamed = 0;
  size_t start = 0;
  // A preset is a line closed by a line feed; text after the last one makes no item.
  for (size_t end = text.find(L'\n'); end != std::wstring::npos; start = end + 1, end = text.find(L'\n', start)) {
    const std::wstring line = text.substr(start, end - start);
    // The first character is a code and the rest is the name: "1Bone" becomes "Bone" followed by
    // lutNames_[1] in brackets.
    const wchar_t code = line.empty() ? 0 : line[0];
    std::wstring name = line.empty() ? std::wstring() : line.substr(1);
    // An empty line still makes an item, so that the tags below stay equal to the line numbers.
    if (name.empty()) name = L"Unknown_" + std::to_wstring(++unnamed);
    // Other codes add no suffix, which also keeps the index into lutNames_ between 0 and 2.
    if (code >= L'0' && code <= L'2') name += L" (" + lutNames_[code - L'0'] + L")";
    TItem* item = NewRunTimeItem(L"imVOIUserPreset" + std::to_wstring(tag), name);
    // The tag is the zero-based line number, which CheckVOIPreset compares with its index.
    item->Tag = tag++;
    item->OnClick = [this](TObject* sender) { OnUserVOIPresetClick(sender); };
    voiUserItems_.push_back(item);
  }
}

void W::SetFixedVOIPresets(const VOI_FORM_PRESETS* presets, int count) {
  if (!presets || count < 1) return;
  FreeFixedVOIPresetItems();
  for (int i = 0; i < count; ++i) {
    const VOI_FORM_PRESETS& preset = presets[i];
    const std::wstring caption = platform::Utf8ToWide(preset.Name);
    // The first preset of the array is taken as the full-range one, and the rest of the class
    // relies on its being voiFixedItems_[0].
    TItem* item = NewRunTimeItem(i == 0 ? L"imVOIFullRangePreset" : L"imVOIDefaultPreset" + std::to_wstring(i), caption);
    // The item carries its own copy, so the caller's array need not outlive this call. Release
    // these items through FreeFixedVOIPresetItems; FreeItems would leave the copies allocated.
    item->Tag = reinterpret_cast<intptr_t>(new VOI_FORM_PRESETS(preset));
    if (i == 0) {
      item->OnClick = [this](TObject* sender) { OnFullRangeVOIPresetClick(sender); };
      item->SetChecked(true);
    } else {
      item->OnClick = [this](TObject* sender) { OnDefaultVOIPresetClick(sender); };
    }
    voiFixedItems_.push_back(item);
  }
}

void W::CheckVOIPreset(bool user, int32_t index, bool click) {
  if (user) {
    // An index that matches no tag leaves all user presets unchecked.
    for (TItem* item : voiUserItems_) item->SetChecked(item->Tag == index);
    if (!voiFixedItems_.empty()) voiFixedItems_[0]->SetChecked(false);
    return;
  }
  // A fixed preset: the full-range item together with the one at the index; the other default
  // items keep their marks.
  for (TItem* item : voiUserItems_) item->SetChecked(false);
  // The cast turns a negative index into a huge one, so this single test rejects both ends. The
  // user marks are already cleared by then.
  if (static_cast<uint32_t>(index) >= voiFixedItems_.size()) return;
  voiFixedItems_[0]->SetChecked(true);
  TItem* chosen = voiFixedItems_[static_cast<size_t>(index)];
  chosen->SetChecked(true);
  // Runs the item's click handler as well, so the choice is reported and not merely shown.
  if (click) chosen->Click();
}

void W::OnUserVOIPresetClick(TObject* sender) {
  // A user preset and the full-range item exclude each other, so its mark goes first.
  if (!voiFixedItems_.empty()) voiFixedItems_[0]->SetChecked(false);
  for (TItem* item : voiUserItems_) item->SetChecked(false);
  static_cast<TItem*>(sender)->SetChecked(true);
  if (OnMenuVoiUserPreset) OnMenuVoiUserPreset(sender);
}

void W::OnFullRangeVOIPresetClick(TObject* sender) {
  // Without a handler the choice cannot take effect, so the marks stay as they are.
  if (!OnMenuVoiFullRange) return;
  for (TItem* item : voiUserItems_) item->SetChecked(false);
  if (!voiFixedItems_.empty()) voiFixedItems_[0]->SetChecked(true);
  OnMenuVoiFullRange(sender);
}

void W::OnDefaultVOIPresetClick(TObject* sender) {
  for (TItem* item : voiUserItems_) item->SetChecked(false);
  // Clicking the full-range item marks it and reports full range first; the default preset is
  // reported after that. The chosen item's own mark is not set here but by CheckVOIPreset or
  // SetFixedVOIPresetChecks.
  if (!voiFixedItems_.empty()) voiFixedItems_[0]->Click();
  if (OnMenuVoiDefaultPreset) OnMenuVoiDefaultPreset(sender);
}

void W::RefreshUserVOIPresetItems() {
  if (!popup_ || voiUserItems_.empty()) return;
  TItem* root = popup_->Items();
  TItem* divider = ItemByName(L"imVOIDivider1");
  // The named divider marks the start of the user block; -1 means that the block is not in the
  // menu.
  int position = root->IndexOf(divider);
  if (position >= 0) {
    // The block put in earlier while the menu stayed open: its divider and the user items
    // that are still there (the new list may be longer or shorter than the old one).
    root->Delete(position);
    // The position does not advance, because each deletion moves the next item into it. The name
    // prefix ends the run at the first item that is not a user preset.
    while (position < root->Count() && root->Items(position)->Name().rfind("imVOIUserPreset", 0) == 0)
      root->Delete(position);
  } else {
    // A first insertion goes directly below the last fixed preset, or below the tools entry when
    // there are none.
    TItem* anchor = voiFixedItems_.empty() ? ItemByName(L"imTools") : voiFixedItems_.back();
    const int index = root->IndexOf(anchor);
    position = index < 0 ? 0 : index + 1;
  }
  InsertVoiUserPresets(position);
}

// The default presets (the full-range item keeps its mark) are marked when the full-range
// item is marked and their window is the current one.
void W::SetFixedVOIPresetChecks(double width, double centre) {
  // With fewer than two items there is no default preset to mark.
  if (voiFixedItems_.size() < 2) return;
  const bool fixedInForce = voiFixedItems_[0]->Checked();
  for (size_t i = 1; i < voiFixedItems_.size(); ++i) {
    const VOI_FORM_PRESETS* preset = PresetOf(voiFixedItems_[i]);
    // The match is exact, with no tolerance, and both width and centre must agree. Two presets
    // with the same window are both marked.
    voiFixedItems_[i]->SetChecked(preset && fixedInForce && static_cast<double>(preset->WindowWidth) == width &&
                                  static_cast<double>(preset->WindowCenter) == centre);
  }
}

// ---- palette presets ----

void W::SetPaletteColorPresets(const ORN_gui::iPALETTE_COLOR_PRESET_SET& set) {
  // The items keep just an index and a name, not a pointer into the set.
  FreeItems(paletteItems_);
  for (uint32_t i = 0; i < set.GetCount(); ++i) {
    // Names count from 1 and tags from 0: the first preset is imPaletteColorPreset1 with tag 0.
    TItem* item = NewRunTimeItem(L"imPaletteColorPreset" + std::to_wstring(i + 1), L"");
    item->Tag = i;
    // The caption is empty because the item is drawn by the handler below, so the name is kept in
    // the hint.
    item->Hint = platform::Utf8ToWide(set.GetAt(i).GetName());
    item->OnAdvancedDrawItem = [this](TObject* sender, TCanvas* canvas, const TRect& rect, TOwnerDrawState state) {
      // The handler is looked up at drawing time, so it may be assigned after the items are made.
      if (OnMenuDrawItem) OnMenuDrawItem(sender, canvas, rect, state);
    };
    item->OnMeasureItem = [this](TObject* sender, TCanvas* canvas, int& width, int& height) {
      if (OnMenuMeasureItem) OnMenuMeasureItem(sender, canvas, width, height);
    };
    item->OnClick = [this](TObject* sender) { OnPaletteColorPresetClick(sender); };
    paletteItems_.push_back(item);
  }
}

void W::OnPaletteColorPresetClick(TObject* sender) {
  if (OnMenuPalettePreset) OnMenuPalettePreset(sender);
}

// ---- presentation states ----

bool W::FillPresentationStates(const char* data, uint32_t length) {
  // An empty record is refused before anything is freed, so the earlier list survives.
  if (!data || length == 0) return false;
  FreeItems(psItems_);
  TItem* original = NewRunTimeItem(L"imPSOriginal", L"Original");
  original->RadioItem = true;
  original->Tag = 0;
  original->OnClick = [this](TObject* sender) { OnPresentationStateOriginalClick(sender); };
  // The original stays at the front; the click handler and SelectPresentationStateItem rely on
  // that place.
  psItems_.push_back(original);

  // The names, each read only within the record; a last name without its separator ends
  // where the record ends.
  std::vector<std::string> names;
  for (uint32_t start = 0; start < length;) {
    uint32_t end = start;
    while (end < length && data[end] != '\n' && data[end] != '\0') ++end;
    names.emplace_back(data + start, end - start);
    // Steps over the separator: "A", line feed, "B" gives two names, and a separator at the very
    // end adds no empty name. Two separators in a row do give an empty one.
    start = end + 1;
  }
  int unnamed = 0, made = 0;
  for (size_t index = 0; index < names.size(); ++index) {
    std::string name = names[index];
    if (name.empty()) name = "unknown #" + std::to_string(++unnamed);
    // Skipped without an item, but its index is used up. For DEFAULT, S1, S2 the items are
    // imPSItem1 and imPSItem2 with tags 1 and 2, so a tag remains the name's place in the record.
    if (name == "DEFAULT") continue;
    std::wstring caption;
    platform::MultiByteToWide(0, name, caption);  // the ANSI code page
    TItem* item = NewRunTimeItem(L"imPSItem" + std::to_wstring(++made), caption);
    item->RadioItem = true;
    item->Tag = static_cast<intptr_t>(index);
    item->OnClick = [this](TObject* sender) { OnPresentationStateClick(sender); };
    psItems_.push_back(item);
  }
  SetEnabled(L"imPSPresets", true);
  return true;
}

void W::OnPresentationStateOriginalClick(TObject* sender) {
  for (TItem* item : psItems_) item->SetChecked(false);
  // The sender is itself in the list, so the list cannot be empty here.
  psItems_.front()->SetChecked(true);
  if (OnMenuPresentationStateOriginal) OnMenuPresentationStateOriginal(sender);
}

void W::OnPresentationStateClick(TObject* sender) {
  for (TItem* item : psItems_) item->SetChecked(false);
  static_cast<TItem*>(sender)->SetChecked(true);
  if (OnMenuPresentationState) OnMenuPresentationState(sender);
}

// Marks the state of that name and returns its tag, or -1 if none matches. Marks on other items
// are not cleared here. A null or empty name selects the original and returns 0.
int W::SelectPresentationStateItem(const wchar_t* name) {
  if (psItems_.empty()) return -1;
  if (!name || !*name) {
    psItems_.front()->SetChecked(true);
    return 0;
  }
  // Both sides in 8-bit text of the ANSI code page, as the engine names its states.
  std::string wanted;
  platform::WideToMultiByte(0, name, wanted);
  for (TItem* item : psItems_) {
    std::string caption;
    platform::WideToMultiByte(0, item->Caption(), caption);
    // An ampersand in a menu caption marks the access key and is not part of the state's name.
    caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
    if (caption == wanted) {
      item->SetChecked(true);
      return static_cast<int>(item->Tag);
    }
  }
  return -1;
}

void W::CheckPresentationStateItem(int32_t index) {
  // An index outside the list leaves the marks untouched.
  if (index < 0 || index >= static_cast<int32_t>(psItems_.size())) return;
  for (TItem* item : psItems_) item->SetChecked(item->Tag == index);
}

int W::GetCheckedPresentationStateIndex() const {
  // Returns the place in the list, not the tag; 0 is the original.
  for (size_t i = 0; i < psItems_.size(); ++i)
    if (psItems_[i]->Checked()) return static_cast<int>(i);
  return -1;
}

// ---- predefined texts ----

void W::FillPredefinedTexts(const std::string& fileName) {
  if (fileName.empty()) return;
  const uint32_t attributes = platform::GetFileAttributes(fileName);
  // A missing file or a directory returns before FreeItems, so the earlier texts stay. The same
  // holds for a file that cannot be read as a page.
  if (attributes == platform::kInvalidFileAttributes || (attributes & platform::attr::Directory)) return;
  app::TsgPropertiesPage page;
  if (!page.InitFromFile(platform::Utf8ToWide(fileName), -1)) return;
  FreeItems(textItems_);
  int number = 0;
  for (bool more = page.FirstChild(); more; more = page.NextChild()) {
    const std::wstring value = page.GetChildAttribute<std::wstring>(L"value", L"text", -1);
    const std::wstring caption = page.GetChildAttribute<std::wstring>(L"caption", L"", -1);
    // Without a caption the text itself serves as the label.
    textItems_.push_back(NewRunTimeItem(L"imPredefinedText" + std::to_wstring(++number), caption.empty() ? value : caption));
  }
}

// ---- measurement, statistics and zoom marks ----

void W::SetMeasurementType(uint32_t code) {
  for (const wchar_t* name : kMeasurementItemOfCode)
    if (name) SetChecked(name, false);
  // A code past the table, or one without an item, leaves all the type items unchecked.
  if (code < std::size(kMeasurementItemOfCode) && kMeasurementItemOfCode[code]) SetChecked(kMeasurementItemOfCode[code], true);
}

void W::ClearMeasurementType(bool eraseEnabled) {
  for (const wchar_t* name : kMeasurementItemOfCode)
    if (name) SetChecked(name, false);
  SetEnabled(L"imMeasurementErase", eraseEnabled);
}

void W::SetMeasurementsPresent(bool present) {
  TItem* hide = ItemByName(L"imMeasurementHide");
  // Nothing can be hidden when no measurement exists. The mark is cleared before the next lines
  // read it.
  if (!present) hide->SetChecked(false);
  hide->Enabled = present;
  // Erase All is offered just while measurements exist and are shown.
  SetEnabled(L"imMeasurementEraseAll", hide->Enabled && !hide->Checked());
}

void W::SetStatisticsItems(bool min, bool max, bool mean, bool stdDev) {
  SetChecked(L"imSUVStdDev", stdDev);
  SetChecked(L"imSUVMean", mean);
  SetChecked(L"imSUVMin", min);
  SetChecked(L"imSUVMax", max);
}

void W::SetZoomItems(double factor) {
  const std::pair<const wchar_t*, double> bands[] = {{L"imZoom50", 0.5}, {L"imZoom100", 1.0}, {L"imZoom150", 1.5},
                                                     {L"imZoom200", 2.0}, {L"imZoom300", 3.0}, {L"imZoom400", 4.0},
                                                     {L"imZoom500", 5.0}, {L"imZoom1000", 10.0}};
  // The band is half-open: 1.497 marks the 150 item, while a factor between the bands, such as
  // 0.7, marks none.
  for (const auto& [name, value] : bands) SetChecked(name, factor >= value - 0.005 && factor < value + 0.005);
}
