/*
 * Builds the strip in code and runs its showing and hiding from one timer. ShowAt displays it,
 * pointer movement makes it opaque, and both restart the 100 ms timer. A tick hides the strip
 * unless the pointer is inside it or the owner's test asks to keep it, and hiding stops the timer
 * until the next ShowAt. ApplyGuiResources puts the configured colour and pictures over the
 * constructor's defaults.
 */
#include "gui/widgets/InfoToolbar.h"

#include <cmath>

#include "gui/support/PropertiesPage.h"

namespace app {

TfrmInfoToolbar::TfrmInfoToolbar(TComponent* owner) : TForm(owner) {
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  SetCaption(L"Tools");
  SetColor(clWhite);
  SetBounds(0, 0, 281, 30);
  SetAlphaBlendValue(160);
  SetAlphaBlend(true);
  pnlTools = new TPanel(this);
  pnlTools->SetParent(this);
  pnlTools->SetColor(clWhite);
  pnlTools->SetAlign(alClient);
  sbFreeMatrix = new TSpeedButton(this);
  sbFreeMatrix->SetParent(pnlTools);
  sbFreeMatrix->Flat = true;
  sbFreeMatrix->SetBounds(0, 0, 28, 28);
  // Short texts stand in for the designed pictures, which this form carries no copy of, until
  // the images module gives them.
  sbFreeMatrix->SetCaption(L"\u25a6");
  sbFreeMatrix->SetHint(L"place to cell");
  sbFreeMatrix->ShowHint = true;
  cbLossyMode = new TSpeedButton(this);
  cbLossyMode->SetParent(pnlTools);
  cbLossyMode->Flat = true;
  cbLossyMode->SetBounds(30, 0, 28, 28);
  cbLossyMode->SetCaption(L"L");
  cbLossyMode->SetHint(L"switch lossy mode");
  // A group of its own together with AllowAllUp turns the button into a toggle: a click can also
  // release it, and UpdateLossyHint reads the result from Down().
  cbLossyMode->GroupIndex = 1;
  cbLossyMode->AllowAllUp = true;
  cbLossyMode->SetEnabled(false);
  sbAddClone = new TSpeedButton(this);
  sbAddClone->SetParent(pnlTools);
  sbAddClone->SetBounds(255, 3, 23, 22);
  sbAddClone->Anchors = akTop | akRight;
  sbAddClone->Hide();
  sbAddClone->OnClick = [this](TObject* s) { sbAddCloneClick(s); };
  tbStackClones = new TPanel(this);
  tbStackClones->SetParent(pnlTools);
  tbStackClones->SetBounds(60, 0, 191, 28);
  tbStackClones->Anchors = akLeft | akTop | akRight;
  tbStackClones->SetCaption(L"1");
  tbStackClones->Hide();
  // A child control receives the mouse moves over its own area, so the form's handler is also set
  // on the panel and the matrix button.
  for (TControl* c : std::initializer_list<TControl*>{this, pnlTools, sbFreeMatrix})
    c->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { FormMouseMove(s, sh, x, y); };
  tmrClose = new TTimer(this);
  tmrClose->SetInterval(100);
  tmrClose->OnTimer = [this](TObject* s) { tmrCloseTimer(s); };
  tmrClose->SetEnabled(true);
}

void TfrmInfoToolbar::ShowAt(int x, int y, double alpha, int width) {
  // A width below 1 means keep the current one.
  if (width >= 1) SetWidth(width);
  tmrClose->SetEnabled(false);
  if (alpha > 1.0) alpha = 1.0;
  // Every comparison with NaN is false, so the negated test catches it where alpha < 0.0 would let
  // it through to the integer cast. An alpha of 0.5 becomes 127.
  if (!(alpha >= 0.0)) alpha = 0.0;  // also a value that is not a number
  SetAlphaBlendValue(static_cast<int>(255 * alpha));
  // A strip already on screen stays where it is: x and y count only when it is hidden, while alpha
  // and width take effect on each call.
  if (!Visible()) {
    SetBounds(x, y, Width(), Height());
    Show();
  }
  tmrClose->SetEnabled(true);
}

// Works on the current bounds, so calls multiply: two calls with 1.5 give about 2.25 times the
// size. The strip's own position is kept, as ShowAt sets it.
void TfrmInfoToolbar::Scale(double factor) {
  auto scaled = [factor](int v) { return static_cast<int>(v * factor); };
  SetBounds(Left(), Top(), scaled(Width()), scaled(Height()));
  sbFreeMatrix->SetBounds(scaled(sbFreeMatrix->Left()), scaled(sbFreeMatrix->Top()), scaled(sbFreeMatrix->Width()),
                          scaled(sbFreeMatrix->Height()));
  cbLossyMode->SetBounds(scaled(cbLossyMode->Left()), cbLossyMode->Top(), scaled(cbLossyMode->Width()),
                         scaled(cbLossyMode->Height()));
}

// The hint names what a click would do next, so a pressed button offers lossless mode.
void TfrmInfoToolbar::UpdateLossyHint() { cbLossyMode->SetHint(cbLossyMode->Down() ? losslessHint_ : lossyHint_); }

void TfrmInfoToolbar::LoadGlyph(TSpeedButton* button, platform::ResourceModuleHandle module,
                                const std::wstring& name) {
  TBitmap glyph;
  // A glyph the images module lacks leaves the button's picture as it was. Let through, the
  // resource error broke off the set-up of the window that owns the tool bar half way.
  if (!glyph.LoadFromResourceName(module, name)) return;
  button->SetCaption(L"");  // the picture replaces the stand-in text
  button->Glyph()->Assign(glyph);
  // A picture exactly four times as wide as high, such as 64 by 16, is taken as four glyphs side
  // by side. The division drops the remainder, so 70 by 16 counts as four too; the height test
  // avoids dividing by zero.
  button->NumGlyphs = glyph.Height() > 0 && glyph.Width() / glyph.Height() == 4 ? 4 : 1;
  button->GlyphChanged();
}

void TfrmInfoToolbar::ApplyGuiResources(iWIDGET_RESOURCES* resources) {
  if (resources) pnlTools->SetColor(resources->GetColor("cInfo", pnlTools->Color()));
  UpdateLossyHint();
  // Without a record there is no images module to read glyphs from.
  if (!resources) return;
  const std::wstring text = resources->GetText(L"GUI_IMAGES");
  TsgPropertiesPage page;
  // An empty text, a failed Init or a raised error flag all end here, leaving both buttons with
  // the pictures or texts they have.
  if (text.empty() || !page.Init(text, -1) || page.PopErrorFlag()) return;
  const struct {
    const wchar_t* child;
    TSpeedButton* button;
  } glyphs[] = {{L"freematrix", sbFreeMatrix}, {L"lossymode", cbLossyMode}};
  for (const auto& g : glyphs) {
    if (!page.SeekChild(g.child)) continue;
    const std::wstring name = page.GetChildAttribute<std::wstring>(L"image", L"", -1);
    if (!name.empty()) LoadGlyph(g.button, resources->GetImagesModule(), name);
  }
}

void TfrmInfoToolbar::FormMouseMove(TObject*, TShiftState, int, int) {
  // Stopping and starting the timer begins a new interval, so the strip does not hide while the
  // pointer keeps moving over it.
  tmrClose->SetEnabled(false);
  if (AlphaBlendValue() != 255) SetAlphaBlendValue(255);
  tmrClose->SetEnabled(true);
}

void TfrmInfoToolbar::tmrCloseTimer(TObject*) {
  const TPoint p = GetCursorPos();
  // Both the cursor and the bounds are in screen coordinates, the form being a top-level window;
  // the owner's test gets the same point.
  if (PtInRect(BoundsRect(), p)) return;
  if (keepOpen && keepOpen(keepOpenData, p)) return;
  tmrClose->SetEnabled(false);
  Hide();
}

}  // namespace app
