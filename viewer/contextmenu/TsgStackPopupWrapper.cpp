// The wrapper's construction, the fixed items and the routing of their clicks.
#include "viewer/contextmenu/TsgStackPopupWrapper.h"

#include "gui/startup/ToolsIni.h"

using W = TsgStackPopup;

namespace {

// The kinds that exclude one another: MeasurementTypeClick clears every name here before it marks
// the clicked one. A kind added to the table in BuildMenu must be added here too, or its mark
// would stay when another kind is chosen.
const wchar_t* const kMeasurementKinds[] = {
    L"imMeasurementDensity", L"imMeasurementArrow",     L"imMeasurementDistance", L"imMeasurementAngle",
    L"imMeasurementAngleBtLines", L"imMeasurementEllipse", L"imMeasurementRectangle", L"imMeasurementText",
    L"imMeasurementCallout", L"imMeasurementPolygon"};

// The projections that exclude one another, cleared together by MprProjectionClick.
const wchar_t* const kProjections[] = {L"imMPRMIP", L"imMPRMIPWeighted", L"imMPRAverage", L"imMPRAverageWeighted"};

// Cuts each character down to a char, which keeps the text intact only for ASCII. The fixed item
// names are ASCII, and the click handlers compare them with narrow literals.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

}  // namespace

// Creates the fixed items but places none of them in the popup; the layout methods do that later.
// BuildMenu is virtual, yet called from here it runs this class's version even when a derived
// class overrides it.
W::TsgStackPopupWrapper(TTntPopupMenu* popup) : popup_(popup) {
  popup_->OwnerDraw = true;
  BuildMenu();
}

// Reads the Tag of items the popup owns, so the popup must still exist at this point.
W::~TsgStackPopupWrapper() {
  // The preset records of the fixed window/level items are the wrapper's; the items are the
  // popup's and die with it.
  for (TItem* item : voiFixedItems_) delete PresetOf(item);
}

// Valid only for fixed window/level items, whose Tag holds a pointer. Other items use Tag
// differently: "imZoom50" stores the number 50 there, which must not be read as a record.
const VOI_FORM_PRESETS* W::PresetOf(const TItem* item) {
  return item ? reinterpret_cast<const VOI_FORM_PRESETS*>(item->Tag) : nullptr;
}

// Uses find rather than the index operator, which would enter a null item under an unknown name.
W::TItem* W::ItemByName(const std::wstring& name) const {
  auto it = items_.find(name);
  return it == items_.end() ? nullptr : it->second;
}

// The popup component becomes the item's owner, while items_ holds a plain pointer for lookup. The
// name is moved into the map last because SetName still needs it.
void W::CreateItem(std::wstring name, std::wstring caption, bool radio, bool autoCheck, TNotifyEvent onClick) {
  auto* item = new TItem(popup_);
  item->SetName(Narrow(name));
  item->SetCaption(caption);
  item->RadioItem = radio;
  item->OnClick = std::move(onClick);
  item->AutoCheck = autoCheck;
  items_.emplace(std::move(name), item);
}

// Takes index 0 each time because the remaining items move up after a Delete. With three
// sub-items, stepping the index instead would skip the second. The count is read once, before the
// list starts to shrink. The detached items stay in items_, ready for the next layout.
void W::DetachSubItems(TItem* item) {
  const int n = item->Count();
  for (int i = 0; i < n; ++i) {
    TItem* first = item->Items(0);
    DetachSubItems(first);
    item->Delete(0);
  }
}

// Works in three steps: create the items from the table, store the zoom percentages, then set the
// first enabled and checked states. The later steps look items up by name, so they have to follow
// the creation loop.
void W::BuildMenu() {
  // Binds a handler of this class to the current object. The items keep that plain pointer in
  // their OnClick, so no click may reach them once the wrapper is gone.
  auto on = [this](void (W::*handler)(TObject*)) -> TNotifyEvent {
    return [this, handler](TObject* sender) { (this->*handler)(sender); };
  };
  // An item whose click only raises its event, read at the click: the owner installs the
  // events after the menu is built.
  auto raise = [this](TNotifyEvent W::*event) -> TNotifyEvent {
    return [this, event](TObject* sender) {
      if (this->*event) (this->*event)(sender);
    };
  };
  // The flags stand here as autoCheck, then radio, the reverse of CreateItem's parameters. Both
  // are bool, so a mix-up would compile: "imZoom50" with false, true is a radio item that does not
  // check itself.
  struct Row {
    const wchar_t* name;
    const wchar_t* caption;
    bool autoCheck, radio;
    TNotifyEvent click;
  };
  // An empty event, for entries such as "imTools" or "imRotate" for which this class handles no
  // click.
  const TNotifyEvent none;
  // Events wired through raise reach the owner directly; those wired through on first pass a
  // handler here that updates marks, enabled states or option records where the item needs it.
  const TNotifyEvent link = on(&W::LinkItemClick), zoom = on(&W::ZoomItemClick), magnifier = on(&W::MagnifierItemClick),
                     kind = on(&W::MeasurementTypeClick), statistics = on(&W::StatisticsItemClick),
                     projection = on(&W::MprProjectionClick), tool = raise(&W::OnMenuToolMode),
                     rotate = raise(&W::OnMenuRotateFlip), marks = on(&W::MarksItemClick),
                     locks = raise(&W::OnMenuLocks);
  // The names are keys: the handlers, setters and layouts find items by these exact strings, so a
  // renamed row has to be renamed everywhere. In captions "&&" shows as one ampersand, and a lone
  // "-" makes a separator line.
  const Row rows[] = {
      {L"imLinkSetAll", L"Set All", false, false, link},
      {L"imLinkClearAll", L"Clear All", false, false, link},
      {L"imLinkByZoom", L"Zoom", false, false, link},
      {L"imLinkByVOI", L"VOI", false, false, link},
      {L"imLinkByPan", L"Pan", false, false, link},
      {L"imLinkBySpatialTransform", L"Spatial Transform", false, false, link},
      {L"imLinkByNavigation", L"Navigation", false, false, link},
      {L"imLinkAutomated", L"Automated", false, false, link},
      {L"imZoomFitScreen", L"Fit to window", false, false, zoom},
      {L"imZoom50", L"50%", false, true, zoom},
      {L"imZoom100", L"100%", false, true, zoom},
      {L"imZoom150", L"150%", false, true, zoom},
      {L"imZoom200", L"200%", false, true, zoom},
      {L"imZoom300", L"300%", false, true, zoom},
      {L"imZoom400", L"400%", false, true, zoom},
      {L"imZoom500", L"500%", false, true, zoom},
      {L"imZoom1000", L"1000%", false, true, zoom},
      {L"imOppositePan", L"Opposite panning", true, false, on(&W::OppositePanClick)},
      {L"imMagnifier100", L"100%", true, true, magnifier},
      {L"imMagnifier150", L"150%", true, true, magnifier},
      {L"imMagnifier200", L"200%", true, true, magnifier},
      {L"imMagnifier300", L"300%", true, true, magnifier},
      {L"imMagnifier400", L"400%", true, true, magnifier},
      {L"imMagnifier500", L"500%", true, true, magnifier},
      {L"imMagnifier1000", L"1000%", true, true, magnifier},
      {L"imMagnifierCircle", L"Circle lense", true, true, magnifier},
      {L"imMagnifierRect", L"Rectangular lense", true, true, magnifier},
      {L"imMagnifierOptimized", L"Optimized", true, true, magnifier},
      {L"imMagnifierSmall", L"Small (128)", true, true, magnifier},
      {L"imMagnifierMedium", L"Medium (256)", true, true, magnifier},
      {L"imMagnifierLarge", L"Large (384)", true, true, magnifier},
      {L"imMagnifierExtraLarge", L"ExtraLarge (512)", true, true, magnifier},
      {L"imMagnifierLargest", L"Largest (640)", true, true, magnifier},
      {L"imMeasurementDensity", L"Density", false, false, kind},
      {L"imMeasurementArrow", L"Arrow", false, false, kind},
      {L"imMeasurementDistance", L"Distance", false, false, kind},
      {L"imMeasurementAngle", L"Angle", false, false, kind},
      {L"imMeasurementAngleBtLines", L"Angle Between Lines", false, false, kind},
      {L"imMeasurementEllipse", L"Ellipse", false, false, kind},
      {L"imMeasurementRectangle", L"Rectangle", false, false, kind},
      {L"imMeasurementText", L"Text", false, false, kind},
      {L"imMeasurementCallout", L"Callout", false, false, kind},
      {L"imMeasurementCalibrate", L"Calibrate", false, false, raise(&W::OnMenuCalibrate)},
      {L"imMeasurementEdit", L"Edit text", false, false, raise(&W::OnMenuEditText)},
      {L"imMeasurementPolygon", L"Polygon", false, false, kind},
      {L"imMeasurementPredefined", L"Predefined text", false, false, none},
      {L"imMeasurementPredefinedDialog", L"Advanced...", false, false, none},
      {L"imSUVStdDev", L"Statistics: standard deviation", true, false, statistics},
      {L"imSUVMean", L"Statistics: mean value", true, false, statistics},
      {L"imSUVMin", L"Statistics: min value", true, false, statistics},
      {L"imSUVMax", L"Statistics: max value", true, false, statistics},
      {L"imSUVClear", L"Clear all statistics", false, false, on(&W::StatisticsClearClick)},
      {L"imSUVSetAll", L"Set all statistics", false, false, on(&W::StatisticsSetAllClick)},
      {L"imMeasurementHide", L"Hide", false, false, on(&W::MeasurementHideClick)},
      {L"imMeasurementErase", L"Erase", false, false, raise(&W::OnMenuMeasurementErase)},
      {L"imMeasurementEraseAll", L"Erase All", false, false, on(&W::MeasurementEraseAllClick)},
      {L"imMPRThickness", L"MPR Thickness", false, false,
       on(&W::MprThicknessClick)},
      {L"imMPRPosition", L"MPR Position", false, false, on(&W::MprPositionClick)},
      {L"imMPRSlabPointing", L"MPR Triangulation", false, false,
       on(&W::MprSlabPointingClick)},
      {L"imMPRMIP", L"MIP", true, false, projection},
      {L"imMPRMIPWeighted", L"MIP Weighted", true, false, projection},
      {L"imMPRAverage", L"Average", true, false, projection},
      {L"imMPRAverageWeighted", L"Average Weighted", true, false, projection},
      {L"imTools", L"Tools", false, false, none},
      {L"imLinkMode", L"Link", false, false, tool},
      {L"imZoomMode", L"Zoom", true, true, tool},
      {L"imVOIMode", L"VOI", true, true, tool},
      {L"imPanMode", L"Pan", true, true, tool},
      {L"imMagnifierMode", L"Magnifier", true, true, tool},
      {L"imEdgeEnhancementMode", L"Edge Enhancement", true, true, tool},
      {L"imMeasurementMode", L"Measurement", true, true, tool},
      {L"imNavigatorMode", L"Stack Position", true, true, tool},
      {L"imInverse", L"Inverse", true, false, tool},
      {L"imPaletteMode", L"Palette Color", true, false, tool},
      {L"imMatrix", L"Matrix", false, false, raise(&W::OnMenuMatrix)},
      {L"imPalettePresets", L"Palette presets", false, false, none},
      {L"imLinkPresets", L"Link presets", false, false, none},
      {L"imVOIPresets", L"VOI presets", false, false, none},
      {L"imPSPresets", L"Presentation states", false, false, none},
      {L"imMPRMode", L"MPR", false, false, on(&W::MprModeClick)},
      {L"imRotate", L"Rotate", false, false, none},
      {L"imRotateLeft", L"Left", false, false, rotate},
      {L"imRotateRight", L"Right", false, false, rotate},
      {L"imFlipHorizontal", L"Flip Horizontal", false, false, rotate},
      {L"imFlipVertical", L"Flip Vertical", false, false, rotate},
      {L"imLocksAndMarks", L"Lock && Mark", false, false, none},
      {L"imSetMark", L"Mark", false, false, marks},
      {L"imSelectMarks", L"Select Marks", false, false, marks},
      {L"imReleaseMarks", L"Release All Marks", false, false, marks},
      {L"imDicomPrint", L"DICOM Print", false, false, none},
      {L"imDicomPrint_PrintScreen", L"Print Screen", false, false, raise(&W::OnMenuPrintScreen)},
      {L"imDicomPrint_ShowComposer", L"Show Composer", false, false, raise(&W::OnMenuShowComposer)},
      {L"imDicomPrint_AddImage", L"Add Image", false, false, raise(&W::OnMenuAddImage)},
      {L"imDicomPrint_AddPage", L"Add Page", false, false, raise(&W::OnMenuAddPage)},
      {L"imDicomPrint_AddStack", L"Add Stack", false, false, raise(&W::OnMenuAddStack)},
      {L"imDicomPrint_AddRangeBox", L"Add Range", false, false, none},
      {L"imDicomPrint_MarkFirstImageOfRange", L"Mark First", false, false, raise(&W::OnMenuMarkFirstImageOfRange)},
      {L"imDicomPrint_AddRange", L"Add Range", false, false, raise(&W::OnMenuAddRange)},
      {L"imSecondaryMPRSeries", L"Create Secondary MPR Series", false, false, raise(&W::OnMenuSecondaryMprSeries)},
      {L"imLock", L"Lock", false, false, locks},
      {L"imReleaseLocks", L"Release All Locked", false, false, locks},
      {L"imLossyPresets", L"Lossy mode", false, false, none},
      {L"imSetLossless", L"Lossless mode", false, false, on(&W::SetLosslessClick)},
      {L"imLossyAll", L"Set all lossy", false, false, on(&W::LossyAllClick)},
      {L"imLossyStudy", L"Set lossy study", false, false, on(&W::LossyStudyClick)},
      {L"imLossyStack", L"Set lossy stack", false, false, on(&W::LossyStackClick)},
      {L"imKeyImages", L"Key images", false, false, none},
      {L"imAddKeyImage", L"Add key image", false, false, raise(&W::OnMenuAddKeyImage)},
      {L"imRemoveKeyImage", L"Remove key image", false, false, raise(&W::OnMenuRemoveKeyImage)},
      {L"imVOIDivider1", L"-", false, false, none},
  };
  for (const Row& row : rows) {
    CreateItem(row.name, row.caption, row.radio, row.autoCheck, row.click);
    // "imSUVMax" is the last of the four statistics items in the table. Reading the settings any
    // earlier would lose marks, because SetChecked ignores a name that is not yet in the map.
    // Without valid settings the four items stay unchecked.
    if (std::wstring(row.name) == L"imSUVMax") {
      const orn_ini::TanMeasurementStatisticsIni statistics;
      if (statistics.IsValid()) {
        SetChecked(L"imSUVStdDev", statistics.ShowStdDev());
        SetChecked(L"imSUVMean", statistics.ShowMean());
        SetChecked(L"imSUVMin", statistics.ShowMin());
        SetChecked(L"imSUVMax", statistics.ShowMax());
      }
    }
  }
  // The zoom percentage each item stands for, kept in its Tag; -1 marks the fit item, which has no
  // fixed percentage.
  const std::pair<const wchar_t*, int> zoomTags[] = {{L"imZoomFitScreen", -1}, {L"imZoom50", 50},   {L"imZoom100", 100},
                                                     {L"imZoom150", 150},      {L"imZoom200", 200}, {L"imZoom300", 300},
                                                     {L"imZoom400", 400},      {L"imZoom500", 500}, {L"imZoom1000", 1000}};
  // The lookup result is used without a null test, so each name listed above must also have a row
  // in the table.
  for (const auto& [name, tag] : zoomTags) ItemByName(name)->Tag = tag;
  // These start disabled and become available through setters such as SetCalibrateEnabled or
  // SetLossyStackEnabled.
  for (const wchar_t* name : {L"imMeasurementCalibrate", L"imMeasurementEdit", L"imMeasurementHide",
                              L"imMeasurementErase", L"imMeasurementEraseAll", L"imLossyPresets", L"imSetLossless",
                              L"imLossyAll", L"imLossyStudy", L"imLossyStack"})
    SetEnabled(name, false);
  // Gives the measurement kinds and the projections one marked item each from the start.
  SetChecked(L"imMeasurementDistance", true);
  SetChecked(L"imMPRMIPWeighted", true);
}

// A name without an item is ignored silently, so a misspelt name shows up only as a mark that
// never changes.
void W::SetChecked(const wchar_t* name, bool on) {
  if (TItem* item = ItemByName(name)) item->SetChecked(on);
}

void W::SetEnabled(const wchar_t* name, bool on) {
  if (TItem* item = ItemByName(name)) item->Enabled = on;
}

// An unknown name counts as unchecked.
bool W::IsItemChecked(const std::wstring& name) const {
  const TItem* item = ItemByName(name);
  return item && item->Checked();
}

// ---- click routing ----

void W::LinkItemClick(TObject* sender) {
  // The cast is unchecked: this handler may be attached only to menu items of this type.
  auto* item = static_cast<TItem*>(sender);
  const std::string& name = item->Name();
  if (name == "imLinkSetAll") {
    link_.SetLinkByZoom(true);
    link_.SetLinkByVoi(true);
    link_.SetLinkByPan(true);
    link_.SetLinkBySpatialTransform(true);
    // Set All turns navigation on only while its item is enabled, whereas Clear All turns it off
    // in either case.
    if (ItemByName(L"imLinkByNavigation")->Enabled) link_.SetLinkByNavigation(true);
  } else if (name == "imLinkClearAll") {
    link_.SetLinkByZoom(false);
    link_.SetLinkByVoi(false);
    link_.SetLinkByPan(false);
    link_.SetLinkBySpatialTransform(false);
    link_.SetLinkByNavigation(false);
  } else if (name == "imLinkAutomated") {
    // The item has no AutoCheck, so its mark is flipped here and then copied to the options as 1
    // or 0. The single-link branches below flip the option alone and leave the item's mark
    // untouched.
    item->SetChecked(!item->Checked());
    link_.SetAutomated(item->Checked() ? 1 : 0);
  } else if (name == "imLinkByZoom") {
    link_.SetLinkByZoom(!link_.LinkByZoom());
  } else if (name == "imLinkByVOI") {
    link_.SetLinkByVoi(!link_.LinkByVoi());
  } else if (name == "imLinkByPan") {
    link_.SetLinkByPan(!link_.LinkByPan());
  } else if (name == "imLinkBySpatialTransform") {
    link_.SetLinkBySpatialTransform(!link_.LinkBySpatialTransform());
  } else if (name == "imLinkByNavigation") {
    link_.SetLinkByNavigation(!link_.LinkByNavigation());
  }
  // Raised after link_ has changed, so the receiver can read the new state through GetLinkOptions.
  if (OnMenuLink) OnMenuLink(sender);
}

// Leaves the marks alone and hands on the item, whose Tag tells the receiver the percentage, for
// example 150, or -1 for fit.
void W::ZoomItemClick(TObject* sender) {
  if (OnMenuZoom) OnMenuZoom(sender);
}

// The item has AutoCheck, so its mark has already flipped when this runs and Checked gives the new
// state.
void W::OppositePanClick(TObject* sender) {
  if (OnMenuOppositePan) OnMenuOppositePan(static_cast<TItem*>(sender)->Checked());
}

void W::MagnifierItemClick(TObject* sender) {
  auto* item = static_cast<TItem*>(sender);
  const std::string& name = item->Name();
  // Names are compared whole, so the order of the rows does not matter: "imMagnifierLarge" does
  // not match "imMagnifierExtraLarge", nor "imMagnifier100" the item "imMagnifier1000".
  const std::pair<const char*, int32_t> sizes[] = {{"imMagnifierLargest", 640},
                                                   {"imMagnifierExtraLarge", 512},
                                                   {"imMagnifierLarge", 384},
                                                   {"imMagnifierMedium", 256},
                                                   {"imMagnifierSmall", 128}};
  // Zoom is stored in percent, so "imMagnifier150" gives 150.0 rather than a factor of 1.5.
  const std::pair<const char*, double> zooms[] = {{"imMagnifier1000", 1000.0}, {"imMagnifier500", 500.0},
                                                  {"imMagnifier400", 400.0},   {"imMagnifier300", 300.0},
                                                  {"imMagnifier200", 200.0},   {"imMagnifier150", 150.0},
                                                  {"imMagnifier100", 100.0}};
  for (const auto& [n, size] : sizes)
    if (name == n) magnifier_.Size = size;
  for (const auto& [n, zoom] : zooms)
    if (name == n) magnifier_.Zoom = zoom;
  // AutoCheck has flipped the mark before this line, so the option follows what the menu now
  // shows.
  if (name == "imMagnifierOptimized") magnifier_.Optimized = item->Checked();
  if (name == "imMagnifierRect") magnifier_.Shape = 0;
  if (name == "imMagnifierCircle") magnifier_.Shape = 1;
  // The click has changed at most one field of magnifier_ by now; the receiver gets the item and
  // can read the whole record through GetMagnifierOptions.
  if (OnMenuMagnifier) OnMenuMagnifier(sender);
}

void W::MeasurementTypeClick(TObject* sender) {
  auto* item = static_cast<TItem*>(sender);
  // The clicked item is cleared along with the others, so the flip on the next line always ends in
  // a set mark. Clicking the current kind again therefore keeps it chosen.
  for (const wchar_t* name : kMeasurementKinds) SetChecked(name, false);
  item->SetChecked(!item->Checked());
  TItem* hide = ItemByName(L"imMeasurementHide");
  // Choosing a kind while measurements are hidden shows them again. The owner hears of this
  // through the hide event, which comes before the type event. If Hide is disabled, only its mark
  // is cleared: the erase items stay as they were and no hide event is raised.
  if (hide->Checked()) {
    hide->SetChecked(false);
    if (hide->Enabled) {
      SetEnabled(L"imMeasurementErase", true);
      SetEnabled(L"imMeasurementEraseAll", true);
      if (OnMenuMeasurementHide) OnMenuMeasurementHide(hide);
    }
  }
  if (OnMenuMeasurementType) OnMenuMeasurementType(sender);
}

void W::MeasurementHideClick(TObject* sender) {
  auto* hide = static_cast<TItem*>(sender);
  // Flipped by hand, as the item has no AutoCheck. Both erase items are available exactly when
  // Hide ends up unchecked.
  hide->SetChecked(!hide->Checked());
  SetEnabled(L"imMeasurementErase", !hide->Checked());
  SetEnabled(L"imMeasurementEraseAll", !hide->Checked());
  if (OnMenuMeasurementHide) OnMenuMeasurementHide(sender);
}

// Disables Hide and both erase items before the event, so a receiver that enables them again has
// the last word. Hide keeps its mark, which the next choice of a measurement kind clears.
void W::MeasurementEraseAllClick(TObject* sender) {
  SetEnabled(L"imMeasurementHide", false);
  SetEnabled(L"imMeasurementErase", false);
  SetEnabled(L"imMeasurementEraseAll", false);
  if (OnMenuMeasurementEraseAll) OnMenuMeasurementEraseAll(sender);
}

// Passes the complete state of the four marks, whichever item was clicked. The order is min, max,
// mean, deviation as in TStatisticsEvent, not the order of the menu, and swapped arguments would
// still compile.
void W::RaiseStatistics() {
  if (OnMenuStatistics)
    OnMenuStatistics(IsItemChecked(L"imSUVMin"), IsItemChecked(L"imSUVMax"), IsItemChecked(L"imSUVMean"),
                     IsItemChecked(L"imSUVStdDev"));
}

// AutoCheck has already flipped the clicked item, so only the event remains to be raised.
void W::StatisticsItemClick(TObject*) { RaiseStatistics(); }

// Setting a mark in code does not run the item's click handler, so the owner receives one event
// for all four changes.
void W::StatisticsSetAllClick(TObject*) {
  for (const wchar_t* name : {L"imSUVMin", L"imSUVMax", L"imSUVMean", L"imSUVStdDev"}) SetChecked(name, true);
  RaiseStatistics();
}

void W::StatisticsClearClick(TObject*) {
  for (const wchar_t* name : {L"imSUVMin", L"imSUVMax", L"imSUVMean", L"imSUVStdDev"}) SetChecked(name, false);
  RaiseStatistics();
}

// A click on an item already checked does nothing, so a plane tool cannot be switched off from its
// own item. The marks of the other two plane tools are left alone; SetMPRPositionChecked and its
// two siblings can clear them.
void W::MprPlaneToolClick(TObject* sender, const TNotifyEvent& event) {
  auto* item = static_cast<TItem*>(sender);
  if (item->Checked()) return;
  item->SetChecked(true);
  if (event) event(sender);
}

// The event member is passed by reference at the time of the click, so a handler assigned after
// the menu was built is the one that runs.
void W::MprThicknessClick(TObject* sender) { MprPlaneToolClick(sender, OnMenuMprThickness); }
void W::MprPositionClick(TObject* sender) { MprPlaneToolClick(sender, OnMenuMprPosition); }
void W::MprSlabPointingClick(TObject* sender) { MprPlaneToolClick(sender, OnMenuMprSlabPointing); }

void W::MprProjectionClick(TObject* sender) {
  // These items also have AutoCheck, which would leave the current projection unmarked when it is
  // clicked again. Clearing all and marking the sender makes sure exactly one stays chosen.
  for (const wchar_t* name : kProjections) SetChecked(name, false);
  static_cast<TItem*>(sender)->SetChecked(true);
  if (OnMenuMprProjection) OnMenuMprProjection(sender);
}

void W::MprModeClick(TObject* sender) {
  auto* item = static_cast<TItem*>(sender);
  // Only the mark changes here, and the receiver reads the requested state from it. The flag
  // behind MprOn is not touched by the click.
  item->SetChecked(!item->Checked());
  if (OnMenuMpr) OnMenuMpr(sender);
}

void W::MarksItemClick(TObject* sender) {
  // With all marks released there is no selection left to show, so "imSelectMarks" loses its
  // check. The other two items pass straight on to the event.
  if (static_cast<TItem*>(sender)->Name() == "imReleaseMarks") SetChecked(L"imSelectMarks", false);
  if (OnMenuMarks) OnMenuMarks(sender);
}

// Sets the mark instead of flipping it, so a repeated click leaves lossless mode checked and
// raises the event again.
void W::SetLosslessClick(TObject* sender) {
  SetChecked(L"imSetLossless", true);
  if (OnMenuSetLossless) OnMenuSetLossless(sender);
}

// Choosing any lossy scope ends lossless mode in the menu. The lossy item itself gets no mark; the
// event tells the owner which scope was asked for.
void W::LossyClick(TObject* sender, const TNotifyEvent& event) {
  SetChecked(L"imSetLossless", false);
  if (event) event(sender);
}

void W::LossyAllClick(TObject* sender) { LossyClick(sender, OnMenuLossyAll); }
void W::LossyStudyClick(TObject* sender) { LossyClick(sender, OnMenuLossyStudy); }
void W::LossyStackClick(TObject* sender) { LossyClick(sender, OnMenuLossyStack); }

