// The wrapper's layouts: the groups of the ordinary and the MPR menu, the groups of the
// checked tool modes, and the frame state that decides between them.
#include "gui/startup/ProgramEntry.h"
#include "gui/startup/ToolsIni.h"
#include "viewer/contextmenu/MenuSettingsIni.h"
#include "viewer/contextmenu/TsgStackPopupWrapper.h"

using W = TsgStackPopup;

namespace {

// The shortcuts of the four main tools: all four, or none.
struct ToolShortCuts {
  // A shortcut of 0 means no key, which is what the items get when the tool settings are not
  // loaded.
  TShortCut zoom = 0, voi = 0, pan = 0, navigation = 0;
  ToolShortCuts() {
    const orn_ini::TanToolsrIni tools;
    if (!tools.IsLoaded()) return;
    zoom = tools.GetZoomShortCut();
    voi = tools.GetVoiShortCut();
    pan = tools.GetPanShortCut();
    navigation = tools.GetNavigationShortCut();
  }
};

}  // namespace

// The popup owns the divider, and dividers_ records it for FreeDividers. The count in the name
// keeps it unique among the popup's components: the first is Divider0, the next Divider1.
W::TItem* W::NewDivider() {
  auto* divider = new TItem(popup_);
  divider->SetName("Divider" + std::to_string(dividers_.size()));
  // VCL draws an item whose caption is a single hyphen as a separator line.
  divider->SetCaption(L"-");
  dividers_.push_back(divider);
  return divider;
}

void W::FreeDividers() {
  for (TItem* divider : dividers_) delete divider;  // leaves its menu and the popup's components
  // Emptying the list restarts the numbering at Divider0, a name that is free again once the old
  // dividers are gone.
  dividers_.clear();
}

// Inserting at a position pushes what stood there down by one. The section methods insert
// repeatedly at the same position, so they name their top-level entries from the bottom up: the
// last one inserted ends on top. Each then returns the position just below its group, where the
// next section starts.
void W::InsertAt(int position, TItem* item) { popup_->Items()->Insert(position, item); }

void W::InsertAt(int position, const wchar_t* name) { InsertAt(position, ItemByName(name)); }

// Adds at the end of a submenu, so the name lists passed here read from top to bottom, the reverse
// of the lists given to InsertAt. A name starting with a hyphen makes a new divider.
void W::Append(TItem* parent, const wchar_t* name) {
  TItem* item = name[0] == L'-' ? NewDivider() : ItemByName(name);
  parent->Add(item);
}

// Gives -1 without a popup or item, and also for an item that sits in a submenu or is not in the
// menu at present.
int W::TopLevelIndex(const TItem* item) const { return popup_ && item ? popup_->Items()->IndexOf(item) : -1; }

// ---- groups of the ordinary layout ----

int W::InsertMatrixSection(int position) {
  // Returning the position unchanged tells the caller that nothing was inserted, so the next group
  // takes this place.
  if (!ItemByName(L"imMatrix")->Enabled) return position;
  // The divider goes in first and the item then pushes it down: at position 0 the item ends at 0,
  // the divider at 1, and the next group starts at 2.
  InsertAt(position, NewDivider());
  InsertAt(position, L"imMatrix");
  return position + 2;
}

// Fills the imTools submenu afresh. Which entries appear depends on the link visibility and frame
// flags, so SetFrameState stores those before it starts a layout.
int W::InsertToolsSection(int position) {
  InsertAt(position, NewDivider());
  InsertAt(position, L"imTools");
  TItem* tools = ItemByName(L"imTools");
  const ToolShortCuts keys;
  if (link_.LinkVisible()) {
    Append(tools, L"imLinkMode");
    Append(tools, L"-");
  }
  Append(tools, L"imZoomMode");
  ItemByName(L"imZoomMode")->ShortCut = keys.zoom;
  Append(tools, L"imVOIMode");
  ItemByName(L"imVOIMode")->ShortCut = keys.voi;
  Append(tools, L"imPanMode");
  ItemByName(L"imPanMode")->ShortCut = keys.pan;
  // In MPR the navigation key goes to imMPRPosition instead; see InsertMprSection.
  if (navigatorAvailable_ && !mprOn_) {
    Append(tools, L"imNavigatorMode");
    ItemByName(L"imNavigatorMode")->ShortCut = keys.navigation;
  }
  for (const wchar_t* name : {L"imMagnifierMode", L"imEdgeEnhancementMode", L"imMeasurementMode", L"-", L"imInverse",
                              L"-", L"imPaletteMode", L"-"})
    Append(tools, name);
  if (mprAvailable_) Append(tools, L"imMPRMode");
  // Two top-level entries, however many the submenu received.
  return position + 2;
}

// A shorter tool list than in the ordinary layout, without link, navigator, edge enhancement and
// inversion. The entry that leaves MPR stands at the top level, in InsertMprSection.
int W::InsertMprToolsSection(int position) {
  InsertAt(position, NewDivider());
  InsertAt(position, L"imTools");
  TItem* tools = ItemByName(L"imTools");
  const ToolShortCuts keys;
  Append(tools, L"imZoomMode");
  ItemByName(L"imZoomMode")->ShortCut = keys.zoom;
  Append(tools, L"imPanMode");
  ItemByName(L"imPanMode")->ShortCut = keys.pan;
  Append(tools, L"imMagnifierMode");
  Append(tools, L"imMeasurementMode");
  Append(tools, L"imVOIMode");
  ItemByName(L"imVOIMode")->ShortCut = keys.voi;
  Append(tools, L"-");
  Append(tools, L"imPaletteMode");
  return position + 2;
}

int W::InsertMprSection(int position) {
  // The position item takes over the navigation key, which InsertToolsSection gives to the
  // navigator outside MPR.
  ItemByName(L"imMPRPosition")->ShortCut = ToolShortCuts().navigation;
  // Listed from the bottom up, so imMPRMode ends on top and the first divider closes the group.
  for (const wchar_t* name : {L"-", L"imMPRSlabPointing", L"imMPRThickness", L"imMPRPosition", L"-", L"imMPRMIPWeighted",
                              L"imMPRMIP", L"imMPRAverageWeighted", L"imMPRAverage", L"-", L"imMPRMode"})
    InsertAt(position, name[0] == L'-' ? NewDivider() : ItemByName(name));
  // The list's length, eight items and three dividers. It must change with the list, or the
  // following sections land inside this group or past its end.
  return position + 11;
}

int W::InsertRotateSection(int position) {
  InsertAt(position, NewDivider());
  InsertAt(position, L"imRotate");
  TItem* rotate = ItemByName(L"imRotate");
  // These go through Append, so they are listed in the order shown.
  for (const wchar_t* name : {L"imRotateLeft", L"imRotateRight", L"imFlipHorizontal", L"imFlipVertical"})
    Append(rotate, name);
  return position + 2;
}

int W::InsertLocksAndMarksSection(int position) {
  InsertAt(position, NewDivider());
  InsertAt(position, L"imLocksAndMarks");
  TItem* marks = ItemByName(L"imLocksAndMarks");
  // One divider separates the three mark commands from the two lock commands.
  for (const wchar_t* name : {L"imSetMark", L"imSelectMarks", L"imReleaseMarks", L"-", L"imLock", L"imReleaseLocks"})
    Append(marks, name);
  return position + 2;
}

// ---- print, series, lossy and key-image groups ----

namespace {

// Takes the menu as a parameter because it is a free function that needs ItemByName to reach the
// item.
void PlaceWithShortCut(TsgStackPopup& menu, TTntMenuItem* parent, const wchar_t* name, TShortCut key) {
  TTntMenuItem* item = menu.ItemByName(name);
  parent->Add(item);
  item->ShortCut = key;
}

}  // namespace

int W::InsertDicomPrintSection(int position) { return InsertPrintSection(position, true); }

int W::InsertMprDicomPrintSection(int position) { return InsertPrintSection(position, false); }

// Serves both layouts. The print-screen entry depends on the print settings and the others on the
// composer settings, so either part can appear without the other. withStackItems adds the range
// submenu and the whole-stack entry, which the MPR menu leaves out.
int W::InsertPrintSection(int position, bool withStackItems) {
  InsertAt(position, NewDivider());
  InsertAt(position, L"imDicomPrint");
  TItem* print = ItemByName(L"imDicomPrint");
  const orn_ini::TanDicomPrintIni printIni;
  if (printIni.IsValid()) PlaceWithShortCut(*this, print, L"imDicomPrint_PrintScreen", printIni.GetPrintScreenShortCut());
  const orn_ini::TanComposerIni composer;
  if (composer.IsValid()) {
    PlaceWithShortCut(*this, print, L"imDicomPrint_ShowComposer", composer.GetShowComposerShortCut());
    print->Add(NewDivider());
    PlaceWithShortCut(*this, print, L"imDicomPrint_AddImage", composer.GetAddImageShortCut());
    PlaceWithShortCut(*this, print, L"imDicomPrint_AddPage", composer.GetAddPageShortCut());
    if (withStackItems) {
      // A nested submenu: the range box goes into the print submenu, and the two range commands go
      // into the box.
      TItem* range = ItemByName(L"imDicomPrint_AddRangeBox");
      print->Add(range);
      PlaceWithShortCut(*this, range, L"imDicomPrint_MarkFirstImageOfRange",
                        composer.GetMarkFirstImageOfRangeShortCut());
      PlaceWithShortCut(*this, range, L"imDicomPrint_AddRange", composer.GetAddRangeShortCut());
      PlaceWithShortCut(*this, print, L"imDicomPrint_AddStack", composer.GetAddStackShortCut());
    }
  }
  // With neither settings valid the submenu is empty, so its parent is disabled. It still takes
  // its place, and the returned position holds in either case.
  print->Enabled = printIni.IsValid() || composer.IsValid();
  return position + 2;
}

int W::InsertSecondaryMprSeriesSection(int position) {
  InsertAt(position, NewDivider());
  InsertAt(position, L"imSecondaryMPRSeries");
  const orn_ini::TanSecondaryMPRSeriesIni series;
  TItem* item = ItemByName(L"imSecondaryMPRSeries");
  item->ShortCut = series.GetShortCut();
  // The item is inserted even when its settings are not valid, but then it cannot be chosen.
  item->Enabled = series.IsValid();
  return position + 2;
}

// The lossless choice stands first, divided from the three lossy scopes.
int W::InsertLossySection(int position) {
  InsertAt(position, NewDivider());
  InsertAt(position, L"imLossyPresets");
  TItem* lossy = ItemByName(L"imLossyPresets");
  for (const wchar_t* name : {L"imSetLossless", L"-", L"imLossyAll", L"imLossyStudy", L"imLossyStack"}) Append(lossy, name);
  return position + 2;
}

int W::InsertKeyImagesSection(int position) {
  InsertAt(position, NewDivider());
  InsertAt(position, L"imKeyImages");
  TItem* keys = ItemByName(L"imKeyImages");
  Append(keys, L"imAddKeyImage");
  // The remove entry depends on the removeKeyImage flag that SetFrameState was given.
  if (keyImageTile_) Append(keys, L"imRemoveKeyImage");
  return position + 2;
}

// ---- tool-mode groups ----

int W::InsertLinkSection(int position) {
  // The automated state has three cases: negative disables both the navigation link and
  // automation, 0 means automation is off, and 1 means it is on.
  const int32_t automated = link_.Automated();
  SetChecked(L"imLinkByZoom", link_.LinkByZoom());
  SetChecked(L"imLinkByVOI", link_.LinkByVoi());
  SetChecked(L"imLinkByPan", link_.LinkByPan());
  SetChecked(L"imLinkBySpatialTransform", link_.LinkBySpatialTransform());
  TItem* navigation = ItemByName(L"imLinkByNavigation");
  // A negative state also clears the mark, so a disabled navigation item does not count as linked
  // in the tests below.
  navigation->SetChecked(automated >= 0 && link_.LinkByNavigation());
  navigation->Enabled = automated >= 0;
  TItem* automatedItem = ItemByName(L"imLinkAutomated");
  // Automation can be chosen just while the navigation link is on.
  automatedItem->Enabled = automated >= 0 && link_.LinkByNavigation();
  automatedItem->SetChecked(automated == 1);
  // Reads back the marks set above, so this has to come after them.
  const bool four = IsItemChecked(L"imLinkByZoom") && IsItemChecked(L"imLinkByVOI") && IsItemChecked(L"imLinkByPan") &&
                    IsItemChecked(L"imLinkBySpatialTransform");
  // Set All is disabled once nothing is left to set. With the four links on and navigation
  // disabled it is off. With the four on and navigation enabled but unchecked it stays available.
  ItemByName(L"imLinkSetAll")->Enabled = !(four && (navigation->Checked() || !navigation->Enabled));
  // Clear All needs at least one of the five links to be on; automation is not counted.
  ItemByName(L"imLinkClearAll")->Enabled = IsItemChecked(L"imLinkByZoom") || IsItemChecked(L"imLinkByVOI") ||
                                           IsItemChecked(L"imLinkByPan") || IsItemChecked(L"imLinkBySpatialTransform") ||
                                           navigation->Checked();

  InsertAt(position, NewDivider());
  InsertAt(position, L"imLinkPresets");
  TItem* presets = ItemByName(L"imLinkPresets");
  for (const wchar_t* name : {L"imLinkSetAll", L"imLinkClearAll", L"-", L"imLinkByZoom", L"imLinkByVOI", L"imLinkByPan",
                              L"imLinkBySpatialTransform", L"imLinkByNavigation", L"-", L"imLinkAutomated"})
    Append(presets, name);
  return position + 2;
}

int W::InsertZoomSection(int position) {
  // Listed from the bottom up: fit-to-screen ends on top, followed by the factors from 50 to 1000
  // and the closing divider.
  for (const wchar_t* name : {L"-", L"imZoom1000", L"imZoom500", L"imZoom400", L"imZoom300", L"imZoom200", L"imZoom150",
                              L"imZoom100", L"imZoom50", L"imZoomFitScreen"})
    InsertAt(position, name[0] == L'-' ? NewDivider() : ItemByName(name));
  // Nine items and one divider; keep this equal to the list's length.
  return position + 10;
}

// The MPR counterpart of InsertZoomSection, offering fit-to-screen without the fixed factors.
int W::InsertFitSection(int position) {
  InsertAt(position, NewDivider());
  InsertAt(position, L"imZoomFitScreen");
  return position + 2;
}

int W::InsertOppositePanSection(int position) {
  InsertAt(position, NewDivider());
  InsertAt(position, L"imOppositePan");
  return position + 2;
}

int W::InsertVoiUserPresets(int position) {
  if (voiUserItems_.empty()) return position;
  // Walked backwards so that the presets end up in their list order.
  for (auto it = voiUserItems_.rbegin(); it != voiUserItems_.rend(); ++it) InsertAt(position, *it);
  // This divider is a named item, not one from NewDivider, because RefreshUserVOIPresetItems finds
  // the block by it later. It ends above the presets: with three presets at position 5 it stands
  // at 5, the presets at 6 to 8, and 9 is returned.
  InsertAt(position, L"imVOIDivider1");
  return position + static_cast<int>(voiUserItems_.size()) + 1;
}

// The first fixed preset is the full-range one and gets a place of its own, set off by dividers
// from the default presets.
int W::InsertVoiPresetsSection(int position) {
  const int n = static_cast<int>(voiFixedItems_.size());
  if (n == 0) return position;
  // With the full-range item alone, a divider above it is enough.
  if (n == 1) {
    InsertAt(position, voiFixedItems_[0]);
    InsertAt(position, NewDivider());
    return position + 2;
  }
  InsertAt(position, NewDivider());
  // Runs from the last preset down to 1 to keep their order; item 0 is inserted separately below.
  for (int i = n - 1; i >= 1; --i) InsertAt(position, voiFixedItems_[static_cast<size_t>(i)]);
  InsertAt(position, NewDivider());
  InsertAt(position, voiFixedItems_[0]);
  InsertAt(position, NewDivider());
  // The n items and three dividers. With n = 3 at position 4: divider 4, full range 5, divider 6,
  // presets 7 and 8, divider 9, and the next group starts at 10.
  return position + n + 3;
}

int W::InsertPresentationStatesSection(int position) {
  // Presentation states are offered just in the ordinary view, with MPR and the matrix off, and
  // once a list has been filled.
  if (psItems_.empty() || mprOn_ || matrixOn_) return position;
  InsertAt(position, NewDivider());
  InsertAt(position, L"imPSPresets");
  TItem* states = ItemByName(L"imPSPresets");
  // These run-time items are kept between layouts and merely added to the submenu again.
  for (TItem* item : psItems_) states->Add(item);
  return position + 2;
}

// Brings the check marks in line with the magnifier's values, then inserts the items. The size,
// shape and zoom items are unchecked first, since one item of each group is marked afterwards.
int W::InsertMagnifierItems(int position) {
  for (const wchar_t* name :
       {L"imMagnifierLargest", L"imMagnifierExtraLarge", L"imMagnifierLarge", L"imMagnifierMedium", L"imMagnifierSmall",
        L"imMagnifierRect", L"imMagnifierCircle", L"imMagnifier1000", L"imMagnifier500", L"imMagnifier400",
        L"imMagnifier300", L"imMagnifier200", L"imMagnifier150", L"imMagnifier100"})
    SetChecked(name, false);
  SetChecked(L"imMagnifierOptimized", magnifier_.IsOptimized());
  switch (magnifier_.GetSize()) {
    case 128: SetChecked(L"imMagnifierSmall", true); break;
    case 384: SetChecked(L"imMagnifierLarge", true); break;
    case 512: SetChecked(L"imMagnifierExtraLarge", true); break;
    case 640: SetChecked(L"imMagnifierLargest", true); break;
    // A size without an item of its own marks Medium.
    default: SetChecked(L"imMagnifierMedium", true); break;
  }
  const double zoom = magnifier_.GetZoom();
  // Cut toward zero; a value no integer holds checks the default item.
  const int64_t percent = (zoom > -1e15 && zoom < 1e15) ? static_cast<int64_t>(zoom) : 0;
  // The zoom is compared in whole percent: 150.9 is cut to 150 and marks that item, while 250 has
  // no item and marks 200.
  switch (percent) {
    case 100: SetChecked(L"imMagnifier100", true); break;
    case 150: SetChecked(L"imMagnifier150", true); break;
    case 300: SetChecked(L"imMagnifier300", true); break;
    case 400: SetChecked(L"imMagnifier400", true); break;
    case 500: SetChecked(L"imMagnifier500", true); break;
    case 1000: SetChecked(L"imMagnifier1000", true); break;
    default: SetChecked(L"imMagnifier200", true); break;
  }
  SetChecked(magnifier_.GetShape() == 0 ? L"imMagnifierRect" : L"imMagnifierCircle", true);
  for (const wchar_t* name :
       {L"-", L"imMagnifierLargest", L"imMagnifierExtraLarge", L"imMagnifierLarge", L"imMagnifierMedium",
        L"imMagnifierSmall", L"-", L"imMagnifierOptimized", L"-", L"imMagnifierRect", L"imMagnifierCircle", L"-",
        L"imMagnifier1000", L"imMagnifier500", L"imMagnifier400", L"imMagnifier300", L"imMagnifier200",
        L"imMagnifier150", L"imMagnifier100"})
    InsertAt(position, name[0] == L'-' ? NewDivider() : ItemByName(name));
  // Fifteen items and four dividers; keep this equal to the list's length.
  return position + 19;
}

int W::InsertMeasurementItems(int position) {
  // Listed from the bottom up: the density tool ends on top, the statistics items near the bottom
  // and the first divider closes the group.
  for (const wchar_t* name :
       {L"-", L"imSUVClear", L"imSUVSetAll", L"-", L"imSUVStdDev", L"imSUVMean", L"imSUVMin", L"imSUVMax", L"-",
        L"imMeasurementEraseAll", L"imMeasurementErase", L"-", L"imMeasurementHide", L"-", L"imMeasurementCalibrate",
        L"imMeasurementEdit", L"-", L"imMeasurementCallout", L"imMeasurementText", L"imMeasurementPolygon",
        L"imMeasurementRectangle", L"imMeasurementEllipse", L"imMeasurementAngleBtLines", L"imMeasurementAngle",
        L"imMeasurementDistance", L"imMeasurementArrow", L"imMeasurementDensity"})
    InsertAt(position, name[0] == L'-' ? NewDivider() : ItemByName(name));
  // Twenty-one items and six dividers; keep this equal to the list's length.
  return position + 27;
}

int W::InsertPaletteColorPresetItems(int position) {
  // Without presets neither the submenu nor its divider appears.
  if (paletteItems_.empty()) return position;
  InsertAt(position, NewDivider());
  InsertAt(position, L"imPalettePresets");
  TItem* presets = ItemByName(L"imPalettePresets");
  for (TItem* item : paletteItems_) presets->Add(item);
  return position + 2;
}

// Adds the groups of the checked tool modes below the tools entry. It only inserts and takes
// nothing out, so it belongs after a fresh LayOutNormal or LayOutMpr; a second call on the same
// layout would insert the groups again.
void W::InsertModeDependentItems() {
  if (!popup_) return;
  const int tools = TopLevelIndex(ItemByName(L"imTools"));
  // Skips the tools entry and its divider. With the matrix group present, tools stands at 2 and
  // the mode groups start at 4. If the entry is not at the top level they start at the head of the
  // menu.
  int position = tools < 0 ? 0 : tools + 2;
  // MPR is judged by the check mark, which SetFrameState sets before it lays out the menu.
  const bool mpr = IsItemChecked(L"imMPRMode");
  // Each section returns its end, so the groups of several checked modes follow one another in the
  // order of these tests.
  if (IsItemChecked(L"imZoomMode")) position = mpr ? InsertFitSection(position) : InsertZoomSection(position);
  if (IsItemChecked(L"imPanMode") && !mpr) position = InsertOppositePanSection(position);
  if (IsItemChecked(L"imMeasurementMode")) position = InsertMeasurementItems(position);
  if (IsItemChecked(L"imMagnifierMode")) position = InsertMagnifierItems(position);
  if (IsItemChecked(L"imVOIMode")) position = InsertVoiPresetsSection(position);
  if (IsItemChecked(L"imLinkMode") && !mpr && link_.LinkEnabled()) position = InsertLinkSection(position);
  if (IsItemChecked(L"imPaletteMode")) position = InsertPaletteColorPresetItems(position);
}

// ---- layouts ----

int W::LayOutNormal() {
  if (!popup_) return 0;
  // The sections below insert the same named items again, so these must first leave the places the
  // previous layout gave them.
  DetachSubItems(popup_->Items());
  FreeDividers();
  int position = InsertMatrixSection(0);
  position = InsertToolsSection(position);
  position = InsertPresentationStatesSection(position);
  position = InsertRotateSection(position);
  position = InsertLocksAndMarksSection(position);
  // DICOM print, lossy modes and key images belong to a session: a stand-alone run offers none,
  // whatever its settings say. Without print settings the session's print item stands disabled.
  if (app::SessionNumber() != -1) position = InsertDicomPrintSection(position);
  if (sessionMode_) {
    position = InsertLossySection(position);
    if (keyImagesEnabled_) position = InsertKeyImagesSection(position);
  }
  // Counting started at 0, so this is also the number of top-level entries.
  return position;
}

int W::LayOutMpr() {
  if (!popup_) return 0;
  DetachSubItems(popup_->Items());
  FreeDividers();
  // MPR has no matrix group, so the tools entry stands at 0 and InsertModeDependentItems starts at
  // 2.
  int position = InsertMprToolsSection(0);
  position = InsertMprSection(position);
  // The secondary series, print and key images belong to a session, as in the ordinary layout.
  if (app::SessionNumber() != -1) {
    position = InsertSecondaryMprSeriesSection(position);
    position = InsertMprDicomPrintSection(position);
  }
  if (sessionMode_ && keyImagesEnabled_) position = InsertKeyImagesSection(position);
  return position;
}

// Stores the state first and lays out last, because the section methods take their conditions from
// these members and from link_. The groups of the checked tool modes are not added here;
// InsertModeDependentItems does that.
void W::SetFrameState(bool navigatorUsable, bool mprAvailable, bool mprOn, bool matrixOn, bool linkShown,
                      bool linkEnabled, bool removeKeyImage, bool keyImagesEnabled, bool sessionMode) {
  navigatorAvailable_ = navigatorUsable;
  mprAvailable_ = mprAvailable;
  mprOn_ = mprOn;
  matrixOn_ = matrixOn;
  keyImageTile_ = removeKeyImage;
  keyImagesEnabled_ = keyImagesEnabled;
  sessionMode_ = sessionMode;
  link_.SetLinkVisible(linkShown);
  link_.SetLinkEnabled(linkEnabled);
  // MPR must be both available and on for the mark, the same condition that picks the layout
  // below.
  SetChecked(L"imMPRMode", mprAvailable && mprOn);
  if (mprAvailable && mprOn)
    LayOutMpr();
  else
    LayOutNormal();
}

void W::Popup(int x, int y) {
  // VCL expects screen coordinates here, not those of the window.
  if (popup_) popup_->Popup(x, y);
}
