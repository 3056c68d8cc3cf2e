// What the export dialogs take from the main window: the GUI pages of the start-up record
// (texts, pictures), its colours, its fonts and its GUI scale factor; and the small steps
// that apply them to a control.
#pragma once

#include <string>

#include "gui/startup/ColorsAndFonts.h"
#include "gui/startup/TResourceInitialization.h"
#include "gui/support/PropertiesPage.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace ORN_export {

struct TExportLook {
  app::iRESOURCE_INITIALIZATION* Resources = nullptr;  // none: texts and pictures stay
  const app::TvsColors* Colors = nullptr;              // none: every control keeps its colour
  const app::TvsFonts* Fonts = nullptr;                // none: the controls keep their fonts
  double Scale = 1.0;
};

// One GUI page of the record ("GUI_STRINGS", "GUI_IMAGES"), read only when it is there and
// parses without error.
class TExportPage {
 public:
  TExportPage(app::iRESOURCE_INITIALIZATION* resources, const wchar_t* name);
  TExportPage(const std::wstring& text);
  bool Read() const { return FRead; }
  // A key the page holds sets the text: its attribute, or the fallback when the attribute is
  // missing; true then. A key the page lacks leaves the text (false).
  bool Text(const wchar_t* key, std::wstring& text, const std::wstring& fallback, const wchar_t* attribute = L"value");
  // The same for a control's caption.
  void Caption(const wchar_t* key, TControl* control, const std::wstring& fallback = L"");
  // The bitmap resource a key names (attribute "image") from the images module.
  void Picture(const wchar_t* key, TBitmap* picture, app::iRESOURCE_INITIALIZATION* resources);

 private:
  app::TsgPropertiesPage FPage;
  bool FRead = false;
};

// Left, top and (with size) width and height times the scale; rounded or truncated.
void ScaleControl(TControl* control, double scale, bool size, bool round);
// The font entry's name and its size times the scale (Font.Size, as the other windows take
// it).
void GiveFont(TControl* control, const app::TvsFontEntry& font, double scale, bool round);
// The named colour as the control's colour, or its font's; the current one when unnamed.
void GiveColour(TControl* control, const app::TvsColors* colors, const wchar_t* name);
// The frame of a borderless export window: Frame covers the client area (white, a single
// border: the window's edge), Body lies kFrameInset pixels inside it (silver) and holds the
// controls; the body follows the window's size. Colours: cActive and cDefault.
struct TExportFrame {
  TPanel* Frame;
  TPanel* Body;
};
constexpr int kFrameInset = 4;
TExportFrame MakeExportFrame(TWinControl* form, bool bodyBorder);
void GiveFrameColours(const TExportFrame& frame, const app::TvsColors* colors);
// A black bar across the body, without bevel: the title bar (alTop, kTitleBarHeight) or the
// footer (alBottom, kFooterHeight).
constexpr int kTitleBarHeight = 21;
constexpr int kFooterHeight = 27;
TPanel* MakeBar(TPanel* body, TAlign align, int height);
// The folder picture of a path button (16 x 16, its grey corner transparent).
void DrawFolderGlyph(TBitmap* glyph);
// The three "|" marks under a quality track bar, at its left end, its middle and its right end.
void AddScaleMarks(TWinControl* parent, const TControl* trackBar, int top, TControl* marks[3]);

// The texts the check of an export's target file shows.
struct TExportTargetTexts {
  const std::wstring& ErrorCreateDir;
  const std::wstring& FileExists;
  const std::wstring& Overwrite;
};
// The file an export goes to, from the name in edit: defaultName when it is empty, extension
// added when it has none, inside folder when it is not a full path. Its folder is made (a
// warning when it cannot be); then target and the edit take the file, and a file that exists
// is replaced only when the user says so (else the edit takes the focus). False when the export
// does not go on.
bool ConfirmExportTarget(TEdit* edit, const std::wstring& defaultName, const std::wstring& extension,
                         const std::wstring& folder, const TExportTargetTexts& texts, std::wstring& target);

}  // namespace ORN_export
