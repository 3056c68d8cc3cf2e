/*
 * Builds the navigator's look from the main window's resources. Fonts and GUI texts are read at
 * once, while colours and pictures are fetched later through callbacks stored in the style, so
 * what those callbacks refer to has to outlive it.
 */
#include "app/mainwindow/NavigatorStyle.h"

#include "app/mainwindow/DicomTexts.h"
#include "gui/startup/ColorsAndFonts.h"
#include "gui/startup/TResourceInitialization.h"
#include "platform/com/Library.h"

namespace vistrel_main {

ORN_browser::TNavigatorStyle MakeNavigatorStyle(app::iRESOURCE_INITIALIZATION* record, const app::TvsColors* colors,
                                                const app::TvsFonts* fonts, double scale) {
  ORN_browser::TNavigatorStyle style;
  style.Scale = scale;
  style.DecodeText = DecodeDicomText;
  if (fonts) {
    // Takes over name and size only; the other properties of the navigator's fonts stay as they
    // were.
    auto take = [](TFont& font, const app::TvsFontEntry& entry) {
      font.Name = entry.Name;
      font.Size = entry.Size;
    };
    take(style.DefaultFont, fonts->Default);
    take(style.GridFont, fonts->Grid);
    take(style.TitleFont, fonts->Title);
    take(style.FooterFont, fonts->Footer);
  }
  if (colors) {
    // Captures the bare pointer, so the colours must live as long as the style or any copy of it.
    // The name is widened char by char, which suits ASCII names.
    style.Colors = [colors](const std::string& name, TColor fallback) {
      return colors->GetColor(std::wstring(name.begin(), name.end()), fallback);
    };
  }
  if (record) {
    style.GuiStrings = platform::WideToUtf8(record->GetText(L"GUI_STRINGS"));
    style.GuiImages = platform::WideToUtf8(record->GetText(L"GUI_IMAGES"));
    // Without an images module LoadImage keeps its default, even though the GUI texts above are
    // set.
    if (app::HMODULE images = record->GetImagesModule()) {
      style.LoadImage = [images](const std::string& name, TBitmap& bitmap) {
        return bitmap.LoadFromResourceName(images, std::wstring(name.begin(), name.end()));
      };
    }
  }
  return style;
}

}  // namespace vistrel_main
