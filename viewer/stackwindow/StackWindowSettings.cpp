// The GUI settings of a stack window: colours, message texts, statistics headers and
// tool-bar pictures from the property pages (read once per process, later frames copy them)
// and the [GUI_DEFAULTS] keys (read for every frame).
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "gui/startup/ColorsAndFonts.h"
#include "gui/startup/TResourceInitialization.h"
#include "gui/support/PropertiesPage.h"
#include "gui/widgets/GuiScaling.h"
#include "platform/com/Library.h"
#include "viewer/stackwindow/TFrameStackWindow.h"
#include "viewer/stackwindow/Utf16Field.h"

namespace {

// What the first frame read, kept for the process; each value has its own once-flag (the
// optional's presence).
struct ProcessSettings {
  std::optional<std::wstring> stackFramePage, stringsPage;
  std::optional<bool> promptAddKeyImage;
  std::optional<TColor> active, inactive;
  std::optional<TColor> chrono[4];
  std::optional<std::wstring> sections[5];
  std::optional<std::wstring> messages[6];
  std::optional<std::wstring> headers[4];
};

ProcessSettings& Stored() {
  static ProcessSettings settings;
  return settings;
}

template <class T, class F>
const T& Once(std::optional<T>& slot, F read) {
  if (!slot) slot = read();
  return *slot;
}

// A longer text is cut at a character: the field keeps its terminating zero.
void CopyHeader(char16_t (&field)[20], const std::wstring& text) { CopyUtf16Field(field, text); }

}  // namespace

void TFrameStackWindow::ApplyGuiScale(const app::TGuiResources& gui) {
  const double f = gui.Scale;
  auto rounded = [f](int value) { return static_cast<int>(std::lround(value * f)); };
  for (TControl* c : std::initializer_list<TControl*>{pnlMain, pnlDesk, pnlTop, pnlLeft, pnlRight, pnlBottom, pnlFRS,
                                                     UpDownFPS, pnlTrackbar, trbarNavigator})
    app::ScaleControl(c, f);
  tbrHeaderTools->ButtonWidth = rounded(tbrHeaderTools->ButtonWidth);
  tbrHeaderTools->ButtonHeight = rounded(tbrHeaderTools->ButtonHeight);
  pnlNavigator->SetVisible(false);
  if (!gui.Fonts) return;
  // The label takes the information font, the edit the default font.
  const app::TvsFonts& fonts = *gui.Fonts;
  const std::pair<TControl*, const app::TvsFontEntry*> fonted[] = {{lblFPS, &fonts.Info}, {eFPS, &fonts.Default}};
  for (const auto& [control, font] : fonted) {
    control->Font.Name = font->Name;
    control->Font.Size = rounded(font->Size);
    control->FontChanged();
    control->SetBounds(rounded(control->Left()), rounded(control->Top()), control->Width(), control->Height());
  }
}

void TFrameStackWindow::ApplyGuiSettings(app::iRESOURCE_INITIALIZATION* record) {
  if (!record) return;
  ProcessSettings& s = Stored();
  Once(s.stackFramePage, [&] { return record->GetText(L"GUI_STACK_FRAME"); });
  Once(s.stringsPage, [&] { return record->GetText(L"GUI_STRINGS"); });
  FGuiRecord = record;
  FSettingsApplied = true;
  auto* full = dynamic_cast<app::TResourceInitialization*>(record);

  FPromptAddKeyImage = Once(s.promptAddKeyImage, [&] {
    return full ? full->GetGuiDefaultBool(L"PromptAddKeyImage", FPromptAddKeyImage) : FPromptAddKeyImage;
  });
  const app::TsgColors* colors = record->GetColors();
  auto colour = [&](const wchar_t* name, TColor fallback) { return colors ? colors->GetColor(name, fallback) : fallback; };
  FActiveColor = Once(s.active, [&] { return colour(L"cActive", 0xFFFFFF); });
  FInactiveColor = Once(s.inactive, [&] { return colour(L"cUnActive", 0); });
  const wchar_t* chronoNames[] = {L"cCOLatestStudy", L"cCONextToLastStudy", L"cCONextToNextToLastStudy",
                                  L"cCOEarlierStudies"};
  for (uint8_t i = 0; i < 4; ++i)
    FChronoColors[i] = Once(s.chrono[i], [&] { return colour(chronoNames[i], ChronologicalColor(i)); });
  // The hint label keeps its right-hand place beside the buttons (see psToolsResize): filling
  // the bar, it lay over the buttons and took their clicks.
  lblVOIHint->SetAlign(alRight);
  lblVOIHint->Font.Color = colour(L"cVOIHintText", lblVOIHint->Font.Color);
  lblVOIHint->FontChanged();

  // Tool bars.
  app::TsgPropertiesPage page;
  if (!s.stackFramePage->empty() && page.Init(*s.stackFramePage, -1) && !page.PopErrorFlag()) {
    for (TImageList* list : {ilNormal16x16, ilStore16x16, ilHot16x16, ilDisabled16x16}) list->Clear();
    const wchar_t* names[] = {L"tbTools", L"tbSystem", L"tbNavigatorServices", L"tbNavigatorSistem",
                              L"tbHeaderTools"};
    for (int i = 0; i < 5; ++i)
      Once(s.sections[i], [&] { return page.GetSectionXML(names[i], -1); });
    const std::map<std::string, TImageList*> lists = {
        {"ilNormal16x16", ilNormal16x16}, {"ilNormal28x10", ilNormal28x10},
        {"ilHeaderToolsNormal", ilHeaderToolsNormal}, {"imlTools", imlTools},
        {"imlSystem", imlSystem}, {"imlNavigator", imlNavigator}};
    TToolBar* bars[] = {tbTools, tbSystem, tbNavigatorServices, tbNavigatorSistem, tbrHeaderTools};
    try {
      for (int i = 0; i < 5; ++i)
        FPictures.LoadToolBarPictures(lists, record->GetImagesModule(), *s.sections[i], bars[i], i == 4 ? 36 : 24,
                                      i == 4 ? 18 : 24);
    } catch (const std::runtime_error&) {
      // A bitmap the page names is missing from the images module (a later frame stops at the
      // same place): the pictures loaded so far stay, the other buttons keep their built-in
      // pictures. Let through, the error stopped the window's settings half-way and the stack
      // window was never made: one missing picture kept every stack from opening.
    }
    pnlTools->SetHeight(tbTools->ButtonHeight + 4);
    pnlNavigator->SetHeight(tbNavigatorServices->ButtonHeight + 4);
    FitScrolledBars();
    ToolBarPicturesLoaded() = true;
  }

  // Texts.
  if (!s.stringsPage->empty() && page.Init(*s.stringsPage, -1) && !page.PopErrorFlag()) {
    const wchar_t* messageNames[] = {L"msgConfirmCaption",     L"msgWarningCaption",  L"msgExportToKeyQuery",
                                     L"msgRemoveFromKeySeries", L"msgErrorRemoveImage", L"msgErrorPersistentImage"};
    // The message texts sit at 0, 1 and 3 to 6; "Error" (2) is not read from the page.
    const int slots[] = {0, 1, 3, 4, 5, 6};
    for (int i = 0; i < 6; ++i) {
      FMessages[slots[i]] = Once(s.messages[i], [&] {
        return page.SeekChild(messageNames[i])
                   ? page.GetChildAttribute<std::wstring>(L"value", FMessages[slots[i]], -1)
                   : FMessages[slots[i]];
      });
    }
    const wchar_t* headerNames[] = {L"suv_min_header", L"suv_max_header", L"suv_mean_header", L"suv_stddev_header"};
    const wchar_t* headerDefaults[] = {L"min", L"max", L"mean", L"std.dev."};
    char16_t(*fields[])[20] = {&FStatistics.MinimumHeader, &FStatistics.MaximumHeader, &FStatistics.MeanHeader,
                               &FStatistics.DeviationHeader};
    for (int i = 0; i < 4; ++i) {
      if (!page.SeekChild(headerNames[i])) continue;
      const std::wstring& text = Once(s.headers[i], [&] {
        return page.GetChildAttribute<std::wstring>(L"value", headerDefaults[i], -1);
      });
      CopyHeader(*fields[i], text);
    }
  }

  // [GUI_DEFAULTS], for every frame.
  if (full) {
    FZoomPercent = full->GetGuiDefaultInt(L"Zoom", -1);
    FPaletteOptions.DefaultPresetIndex = full->GetGuiDefaultInt(L"PaletteColorIndex", FPaletteOptions.DefaultPresetIndex);
    FPaletteOptions.PresetName = full->GetGuiDefault(L"PaletteColorName", FPaletteOptions.PresetName);
    FAutoCinemator = full->GetGuiDefaultBool(L"AutoCinemator", FAutoCinemator);
    FAutoExport = full->GetGuiDefaultBool(L"AutoExport", FAutoExport);
    FExportBmpFolder = full->GetGuiDefault(L"ExportBMPDirectory", FExportBmpFolder);
    FExportAviFolder = full->GetGuiDefault(L"ExportAVIDirectory", FExportAviFolder);
    FHintDelay = full->GetGuiDefaultInt(L"WindowLevelHintDelay", FHintDelay);
  } else {
    FZoomPercent = -1;
  }
  // The context menu's pictures, captions and options, and the calibration units.
  if (full) FPopupWrapper->Configure(*full);
  FCalibration.LoadUnits(*record);
  app::TCalibrationFactors factors;
  record->GetCalibrationFactors(factors);
  const std::wstring defaultUnit = record->GetDefaultCalibrationUnit();
  for (const auto& [name, factor] : factors) {
    FCalibration.AddUnit(platform::WideToUtf8(name), factor);
    if (name == defaultUnit) FCalibration.SetUnit(platform::WideToUtf8(name));
  }
  // Without [CALIBRATION] units the frame still offers millimetres, centimetres and French.
  if (factors.empty()) {
    FCalibration.AddUnit("mm", 1.0);
    FCalibration.AddUnit("cm", 10.0);
    FCalibration.AddUnit("Fr", 0.33);
    FCalibration.SetUnit("mm");
  }
  SetBorderColor(FActive ? FActiveColor : FInactiveColor);
  RefreshChronologicalOrder();
}
