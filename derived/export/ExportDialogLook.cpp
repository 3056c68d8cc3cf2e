/*
 * Applies the main window's texts, pictures, colours, fonts and scale to the controls of the
 * export dialogs, and settles the file an export writes to. A TExportPage parses its page once, in
 * the constructor, and its lookups change nothing when that parse failed. The layout helpers
 * create controls under an owner that frees them, and colouring the frame is a separate step after
 * building it. ConfirmExportTarget stands apart from the look: it turns the name in an edit into a
 * full path, makes the folder and asks before a replacement.
 */
#include "derived/export/ExportDialogLook.h"

#include <cmath>

#include "derived/export/ExportPaths.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace ORN_export {

namespace {
// Truncation goes towards zero, rounding to the nearest whole number: 15 at 1.25 is 18.75, so 18
// or 19; a font size of -11 gives -13.75, so -13 or -14.
int Times(int value, double scale, bool round) {
  return round ? static_cast<int>(std::lround(value * scale)) : static_cast<int>(std::trunc(value * scale));
}
}  // namespace

TExportPage::TExportPage(app::iRESOURCE_INITIALIZATION* resources, const wchar_t* name)
    : TExportPage(resources ? resources->GetText(name) : std::wstring()) {}

TExportPage::TExportPage(const std::wstring& text) {
  FRead = !text.empty() && FPage.Init(text, -1) && !FPage.PopErrorFlag();
}

// The seek has to come first, as the attribute is then read without naming the key again.
bool TExportPage::Text(const wchar_t* key, std::wstring& text, const std::wstring& fallback, const wchar_t* attribute) {
  if (!FRead || !FPage.SeekChild(key)) return false;
  text = FPage.GetChildAttribute<std::wstring>(attribute, fallback, -1);
  return true;
}

// A key without a value attribute still sets the caption, and with the default fallback that
// blanks it.
void TExportPage::Caption(const wchar_t* key, TControl* control, const std::wstring& fallback) {
  std::wstring text;
  if (Text(key, text, fallback)) control->SetCaption(text);
}

void TExportPage::Picture(const wchar_t* key, TBitmap* picture, app::iRESOURCE_INITIALIZATION* resources) {
  std::wstring name;
  if (resources == nullptr || !Text(key, name, L"", L"image") || name.empty()) return;
  if (app::HMODULE images = resources->GetImagesModule()) picture->LoadFromResourceName(images, name);
}

// Works from the control's current bounds, so a second call scales a second time. The negated test
// also turns away NaN. Left 10 and width 75 at 1.5 become 15 and 112 truncated, or 15 and 113
// rounded.
void ScaleControl(TControl* control, double scale, bool size, bool round) {
  if (!(scale > 0) || scale == 1.0) return;
  const int width = size ? Times(control->Width(), scale, round) : control->Width();
  const int height = size ? Times(control->Height(), scale, round) : control->Height();
  control->SetBounds(Times(control->Left(), scale, round), Times(control->Top(), scale, round), width, height);
}

// The size comes from the font entry and not from the control, so repeated calls do not add up as
// they do in ScaleControl. A scale of zero or below counts as 1.
void GiveFont(TControl* control, const app::TvsFontEntry& font, double scale, bool round) {
  control->Font.Name = font.Name;
  // The entry's height is the font's size, as every window of the program takes it (a negative
  // one is a cell height in pixels); an auto-sized label then fits its text in the new font.
  control->Font.Size = Times(font.Size, scale > 0 ? scale : 1.0, round);
  control->FontChanged();
}

void GiveColour(TControl* control, const app::TvsColors* colors, const wchar_t* name) {
  if (colors) control->SetColor(colors->GetColor(name, control->Color()));
}

// The frame is aligned first because the body's size is worked out from it: 400 x 300 gives a body
// of 392 x 292 at (4, 4). The anchors then keep those margins when the window is resized.
TExportFrame MakeExportFrame(TWinControl* form, bool bodyBorder) {
  auto* frame = new TPanel(form);
  frame->SetParent(form);
  frame->SetAlign(alClient);
  frame->BevelOuter = bvNone;
  frame->BorderStyle = bsSingle;
  frame->SetColor(clWhite);
  auto* body = new TPanel(form);
  body->SetParent(frame);
  body->BevelOuter = bvNone;
  body->BorderStyle = bodyBorder ? bsSingle : bsNone;
  body->SetColor(clSilver);
  body->SetBounds(kFrameInset, kFrameInset, frame->Width() - 2 * kFrameInset, frame->Height() - 2 * kFrameInset);
  body->Anchors = akLeft | akTop | akRight | akBottom;
  return {frame, body};
}

// The height must be set before the alignment: a bar at the top or bottom keeps its height and
// takes its width from the body.
TPanel* MakeBar(TPanel* body, TAlign align, int height) {
  auto* bar = new TPanel(body);
  bar->SetParent(body);
  bar->SetBounds(0, 0, body->Width(), height);
  bar->SetAlign(align);
  bar->BevelOuter = bvNone;
  bar->SetColor(clBlack);
  return bar;
}

void GiveFrameColours(const TExportFrame& frame, const app::TvsColors* colors) {
  GiveColour(frame.Frame, colors, L"cActive");
  GiveColour(frame.Body, colors, L"cDefault");
}

// The silver background becomes the transparent colour at the end, so no part of the folder itself
// may be painted silver.
void DrawFolderGlyph(TBitmap* glyph) {
  glyph->SetSize(16, 16);
  TCanvas* canvas = glyph->Canvas();
  canvas->Brush.Color = clSilver;
  canvas->FillRect(Rect(0, 0, 16, 16));
  canvas->Pen.Color = clBlack;
  canvas->Brush.Color = TColor(0x00C0FF);  // yellow-orange
  canvas->Polygon({{1, 3}, {6, 3}, {7, 5}, {14, 5}, {14, 13}, {1, 13}});
  canvas->Brush.Color = TColor(0x80FFFF);  // the lighter front
  canvas->Polygon({{1, 13}, {3, 7}, {15, 7}, {14, 13}});
  glyph->Transparent = true;
  glyph->SetTransparentColor(clSilver);
}

// A track bar at 10 with width 174 gives the places 22, 97 and 172; each label is 5 wide and
// starts 2 to the left, which centres it there.
void AddScaleMarks(TWinControl* parent, const TControl* trackBar, int top, TControl* marks[3]) {
  const int inset = 12;  // the thumb's half width: the marks stand under its first, middle and last place
  const int left = trackBar->Left() + inset, right = trackBar->Left() + trackBar->Width() - inset;
  const int at[3] = {left, (left + right) / 2, right};
  for (int i = 0; i < 3; ++i) {
    auto* mark = new TLabel(parent);
    mark->SetParent(parent);
    mark->SetBounds(at[i] - 2, top, 5, 12);
    mark->SetCaption(L"|");
    marks[i] = mark;
  }
}

// The folder is made and both target and edit are changed before the overwrite question, so a
// refusal leaves all three that way. Callers must go by the return value, not by a filled target.
bool ConfirmExportTarget(TEdit* edit, const std::wstring& defaultName, const std::wstring& extension,
                         const std::wstring& folder, const TExportTargetTexts& texts, std::wstring& target) {
  std::wstring name = edit->Text();
  if (name.empty()) name = defaultName;
  if (Extension(name).empty()) name += extension;
  // A name without its full path lies in the proposed folder, never the current one or the root.
  name = FullExportPath(name, folder);
  const std::wstring dir = FolderPart(name);
  if (dir.empty() || !MakeFolders(dir)) {
    Application->MessageBox(dir, texts.ErrorCreateDir, MB_OK | MB_ICONWARNING);
    return false;
  }
  // The parts are joined without a separator, so FolderPart has to keep the trailing one.
  target = dir + NamePart(name);
  edit->SetText(target);
  if (FileExists(target) &&
      Application->MessageBox(target + texts.Overwrite, texts.FileExists, MB_YESNO | MB_ICONQUESTION) != IDYES) {
    edit->SetFocus();
    return false;
  }
  return true;
}

}  // namespace ORN_export
