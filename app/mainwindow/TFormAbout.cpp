/*
 * Builds the borderless window at fixed base sizes with English default texts, then lays the GUI
 * resources over it and scales the layout last. A missing page or text entry leaves the text
 * already in place. The two accept texts stay in members, so SetAboutMode can swap the caption of
 * the one accept button; loading texts after that call puts the Yes text back. The buttons end the
 * dialog through the modal result, and the two mouse handlers share the last drag point to move
 * the window.
 */
#include "app/mainwindow/TFormAbout.h"

#include "gui/widgets/GuiScaling.h"
#include "gui/support/PropertiesPage.h"

namespace app {

namespace {

// Lines as a memo counts them: a line break that ends the text opens no further line.
int LineCount(const std::wstring& text) {
  if (text.empty()) return 0;
  int lines = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    // Steps onto the line feed of a pair, so the pair counts once and the end test looks past both
    // characters: "a\r\nb\r\n" gives 2, not 3 or 4.
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    if ((text[i] == L'\n' || text[i] == L'\r') && i + 1 < text.size()) ++lines;
  }
  return lines;
}

// Turns a pair and a lone carriage return alike into one line feed: "a\r\nb\rc" becomes "a\nb\nc".
// LineCount sees the same breaks before and after.
std::wstring WithoutCarriageReturns(const std::wstring& text) {
  std::wstring result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\r') {
      if (i + 1 < text.size() && text[i + 1] == L'\n') continue;
      result += L'\n';
    } else {
      result += text[i];
    }
  }
  return result;
}

enum class Kind { Label, Button, Other };

Kind KindOf(TControl* control) {
  if (dynamic_cast<TLabel*>(control)) return Kind::Label;
  if (dynamic_cast<TButton*>(control)) return Kind::Button;
  return Kind::Other;
}

// The cast drops the fraction: 25 at 1.5 is 37.5 and becomes 37.
int Times(int value, double scale) { return static_cast<int>(value * scale); }

// Labels get font, top and left; buttons also width and height; the form and panels only
// width and height.
void ScaleByKind(TControl* control, const TvsFontEntry* font, double scale) {
  const Kind kind = KindOf(control);
  if (kind != Kind::Other && font) {
    control->Font.Name = font->Name;
    control->Font.Size = Times(font->Size, scale);
    control->FontChanged();
  }
  // Read after the font change, so a size the control takes from its new font is the one carried
  // on. The bounds are scaled from their current values, so a second call enlarges them again,
  // while the font size starts afresh from the entry.
  int left = control->Left(), top = control->Top(), width = control->Width(), height = control->Height();
  if (kind != Kind::Other) {
    left = Times(left, scale);
    top = Times(top, scale);
  }
  if (kind != Kind::Label) {
    width = Times(width, scale);
    height = Times(height, scale);
  }
  control->SetBounds(left, top, width, height);
}

}  // namespace

// The form owns the components; the members are plain pointers to them. The strips, picture and
// text stack without gaps: 0 to 24, 24 to 144, 144 to 270, 270 to 310. Picture and text have no
// alignment, so a change of size must place them explicitly.
TFormAbout::TFormAbout(TComponent* owner) : TForm(owner) {
  SetBorderStyle(bsNone);
  Position = poScreenCenter;
  SetBounds(0, 0, 400, 310);

  pnlMain = new TPanel(this);
  pnlMain->SetParent(this);
  pnlMain->BevelOuter = bvNone;
  pnlMain->SetAlign(alClient);

  pnlDesk = new TPanel(this);
  pnlDesk->SetParent(pnlMain);
  pnlDesk->BevelOuter = bvNone;
  pnlDesk->SetAlign(alClient);

  pnlCaption = new TPanel(this);
  pnlCaption->SetParent(pnlMain);
  pnlCaption->BevelOuter = bvNone;
  pnlCaption->SetBounds(0, 0, 400, 24);
  pnlCaption->SetAlign(alTop);
  pnlCaption->SetCursor(crSizeAll);
  pnlCaption->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    pnlCaptionMouseDown(s, b, sh, x, y);
  };
  pnlCaption->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { pnlCaptionMouseMove(s, sh, x, y); };

  lblAbout = new TTntLabel(this);
  lblAbout->SetParent(pnlCaption);
  lblAbout->SetBounds(8, 4, 120, 16);
  lblAbout->Font.Style = fsBold;
  lblAbout->SetCaption(L"About");

  pnlOkCancel = new TPanel(this);
  pnlOkCancel->SetParent(pnlMain);
  pnlOkCancel->BevelOuter = bvNone;
  pnlOkCancel->SetBounds(0, 270, 400, 40);
  pnlOkCancel->SetAlign(alBottom);

  lblContinue = new TTntLabel(this);
  lblContinue->SetParent(pnlOkCancel);
  lblContinue->SetBounds(8, 4, 220, 32);
  lblContinue->SetWordWrap(true);
  lblContinue->SetCaption(L"Application will start. Do you want to continue?");

  lblOk = new TTntButton(this);
  lblOk->SetParent(pnlOkCancel);
  lblOk->SetBounds(236, 8, 75, 25);
  lblOk->SetCaption(L"Yes");
  // Bound to the single click, despite the handler's name.
  lblOk->OnClick = [this](TObject* s) { lblOkDblClick(s); };

  lblCancell = new TTntButton(this);
  lblCancell->SetParent(pnlOkCancel);
  lblCancell->SetBounds(318, 8, 75, 25);
  lblCancell->SetCaption(L"Cancel");
  lblCancell->OnClick = [this](TObject* s) { lblCancellDblClick(s); };

  iAbout = new TImage(this);
  iAbout->SetParent(pnlMain);
  iAbout->SetBounds(0, 24, 400, 120);
  iAbout->Stretch = true;

  TntMemo1 = new TTntMemo(this);
  TntMemo1->SetParent(pnlMain);
  TntMemo1->SetBounds(0, 144, 400, 126);
  TntMemo1->SetReadOnly(true);
  TntMemo1->SetWordWrap(true);
}

// Scaling runs last and is skipped at a ratio of exactly 1, in which case the font names and sizes
// in fonts are not applied either.
void TFormAbout::ApplyGuiResources(iRESOURCE_INITIALIZATION* resources, const TvsColors* colors, const TvsFonts* fonts) {
  if (resources) {
    ApplyTexts(resources);
    ApplyPicture(resources);
  }
  if (colors) ApplyColors(*colors);
  if (fonts && static_cast<double>(fonts->Ratio) != 1.0) Scale(*fonts);
}

void TFormAbout::ApplyTexts(iRESOURCE_INITIALIZATION* resources) {
  const std::wstring page = resources->GetText(L"GUI_STRINGS");
  TsgPropertiesPage strings;
  // Leaves before the body text too, so without a usable string page the memo keeps its content.
  if (page.empty() || !strings.Init(page, -1)) return;
  // The current text goes in as the default value; a missing child returns false and the caller
  // then leaves the caption alone.
  auto read = [&](const wchar_t* child, std::wstring* text) {
    if (!strings.SeekChild(child)) return false;
    *text = strings.GetChildAttribute<std::wstring>(L"value", *text, -1);
    return true;
  };
  std::wstring text = lblAbout->Caption();
  if (read(L"about", &text)) lblAbout->SetCaption(text);
  text = lblContinue->Caption();
  if (read(L"continue", &text)) lblContinue->SetCaption(text);
  // Read straight into the member, because SetAboutMode needs this text later even when the Yes
  // text replaces it on the button now.
  if (read(L"ok", &FOkText)) lblOk->SetCaption(FOkText);
  // After "ok", so the question shows the Yes text.
  if (read(L"yes", &FYesText)) lblOk->SetCaption(FYesText);
  text = lblCancell->Caption();
  if (read(L"no", &text)) lblCancell->SetCaption(text);

  const std::wstring body = resources->GetText2(L"ABOUTFORM_TEXT");
  TntMemo1->Clear();
  TntMemo1->SetText(WithoutCarriageReturns(body));
  // Four lines show no scroll bar, five do.
  TntMemo1->SetScrollBars(LineCount(body) < 5 ? ssNone : ssVertical);
}

void TFormAbout::ApplyPicture(iRESOURCE_INITIALIZATION* resources) {
  HMODULE images = resources->GetImagesModule();
  const std::wstring page = resources->GetText(L"GUI_IMAGES");
  TsgPropertiesPage pictures;
  if (page.empty() || !pictures.Init(page, -1) || !pictures.SeekChild(L"about")) return;
  const std::wstring name = pictures.GetChildAttribute<std::wstring>(L"image", L"", -1);
  if (!name.empty() && images) {
    iAbout->Picture()->LoadFromResourceName(images, name);
    iAbout->Invalidate();
  }
}

// Each control's present colour is passed as the fallback. The label fonts are changed in place,
// so FontChanged has to follow.
void TFormAbout::ApplyColors(const TvsColors& colors) {
  pnlCaption->SetColor(colors.GetColor(L"cTitle", pnlCaption->Color()));
  pnlOkCancel->SetColor(colors.GetColor(L"cFooter", pnlOkCancel->Color()));
  TntMemo1->SetColor(colors.GetColor(L"cInfo", TntMemo1->Color()));
  pnlMain->SetColor(colors.GetColor(L"cActive", pnlMain->Color()));
  lblContinue->Font.Color = colors.GetColor(L"cAboutText", lblContinue->Font.Color);
  lblContinue->FontChanged();
  lblAbout->Font.Color = colors.GetColor(L"cAboutHeaderText", lblAbout->Font.Color);
  lblAbout->FontChanged();
}

void TFormAbout::Scale(const TvsFonts& fonts) {
  const double r = static_cast<double>(fonts.Ratio);
  // The form goes first, so the aligned panels have their new room before their own sizes are set;
  // 400 by 310 at 1.5 becomes 600 by 465.
  ScaleByKind(this, nullptr, r);
  ScaleByKind(lblAbout, &fonts.Title, r);
  ScaleByKind(lblCancell, &fonts.Footer, r);
  ScaleByKind(lblOk, &fonts.Footer, r);
  ScaleByKind(lblContinue, &fonts.Footer, r);
  ScaleByKind(pnlCaption, nullptr, r);
  ScaleByKind(iAbout, nullptr, r);
  ScaleByKind(pnlOkCancel, nullptr, r);
  // The text fills the gap between picture and button strip, so both must be scaled before this.
  // With the unscaled sizes it gives top 24 + 120 = 144 and height 270 - 144 = 126, as in the
  // constructor.
  const int top = iAbout->Top() + iAbout->Height();
  TntMemo1->SetBounds(TntMemo1->Left(), top, TntMemo1->Width(), pnlOkCancel->Top() - top);
  TntMemo1->Font.Name = fonts.Default.Name;
  TntMemo1->Font.Size = Times(fonts.Default.Size, r);
  TntMemo1->FontChanged();
}

// Can be switched either way any number of times; the accept button returns mrOk in both modes.
void TFormAbout::SetAboutMode(bool about) {
  FAboutMode = about;
  if (about) {
    if (lblContinue->Visible()) lblContinue->Hide();
    if (lblCancell->Visible()) lblCancell->Hide();
    lblOk->SetCaption(FOkText);
  } else {
    if (!lblContinue->Visible()) lblContinue->Show();
    if (!lblCancell->Visible()) lblCancell->Show();
    lblOk->SetCaption(FYesText);
  }
}

void TFormAbout::lblOkDblClick(TObject*) { SetModalResult(mrOk); }

void TFormAbout::lblCancellDblClick(TObject*) { SetModalResult(mrCancel); }

void TFormAbout::pnlCaptionMouseDown(TObject*, TMouseButton button, TShiftState, int x, int y) {
  if (button != mbLeft) return;
  // Kept in screen coordinates, because the panel moves with the window and its client coordinates
  // would shift during the drag.
  FDragPoint = pnlCaption->ClientToScreen(Point(x, y));
}

void TFormAbout::pnlCaptionMouseMove(TObject*, TShiftState shift, int x, int y) {
  if (!(shift & ssLeft)) return;
  const TPoint now = pnlCaption->ClientToScreen(Point(x, y));
  SetBounds(Left() + now.x - FDragPoint.x, Top() + now.y - FDragPoint.y, Width(), Height());
  // Each move adds only the step since the last one: from 500 to 510 to 515 shifts the window by
  // 10, then 5. Keeping the starting point would add 10, then 15.
  FDragPoint = now;
  Repaint();
}

}  // namespace app
