/*
 * Draws a menu item piece by piece, each piece taking its colours from one shared table keyed by
 * part and state, such as "hdr_hot". StateClassOf reduces the draw flags to one state, whose name
 * completes the key and also selects the picture. DrawBackground and DrawDivider fill the whole
 * rectangle, so pictures, marks and text must be drawn after them. LoadColors replaces the table,
 * and keys it leaves out are filled with painting defaults on first use.
 */
#include "gui/widgets/ItemPainter.h"

#include "gui/widgets/GradientFill.h"
#include "platform/vcl/Forms.h"

namespace app {

namespace {

// One row ties a table key to two defaults: paintDefault serves when nothing was loaded for the
// key, loadDefault is handed to GetColor along with the GUI name.
struct ColorKey {
  const char* key;
  TColor paintDefault;
  const char* guiName;  // null: never loaded
  TColor loadDefault;
};

// The painter's keys with their painting defaults and the GUI colours that fill them.
constexpr ColorKey kColorKeys[] = {
    {"hdr_normal", 0x00FFFF, "popup_header_normal", 0x404040},
    {"hdr_disabled", 0x00FFFF, "popup_header_disabled", 0x404040},
    {"hdr_hotchecked", 0xF0CAA6, "popup_header_hotchecked", 0x000000},
    {"hdr_hot", 0x0000FF, "popup_header_hot", 0x000000},
    {"hdr_checked", 0x00FFFF, "popup_header_checked", 0x808080},
    {"base_normal", 0xFFFFFF, "popup_back_normal", 0x404040},
    {"base_disabled", 0xFFFFFF, "popup_back_disabled", 0x404040},
    {"base_hotchecked", 0xF0CAA6, "popup_back_hotchecked", 0x000000},
    {"base_hot", 0xFF0000, "popup_back_hot", 0x000000},
    {"base_checked", 0xFFFFFF, "popup_back_checked", 0x808080},
    {"text_normal", 0x000000, "popup_text_normal", 0xC0C0C0},
    {"text_disabled", 0x808080, "popup_text_disabled", 0x808080},
    {"text_hotchecked", 0xFFFFFF, "popup_text_hotchecked", 0xFFFFFF},
    {"text_hot", 0xFFFFFF, "popup_text_hot", 0xFFFFFF},
    {"text_checked", 0x000000, nullptr, 0},
};

// A key outside the table gives 0, which is black.
TColor PaintDefault(const std::string& key) {
  for (const auto& k : kColorKeys)
    if (key == k.key) return k.paintDefault;
  return 0;
}

}  // namespace

// The order of the tests is the priority: a disabled item stays Disabled even when checked and
// selected, and the combined test must come before the two single ones or HotChecked could not be
// reached.
TItemStateClass StateClassOf(TOwnerDrawState state) {
  if (state & (odDisabled | odGrayed)) return TItemStateClass::Disabled;
  if ((state & odChecked) && (state & odSelected)) return TItemStateClass::HotChecked;
  if (state & odSelected) return TItemStateClass::Hot;
  if (state & odChecked) return TItemStateClass::Checked;
  return TItemStateClass::Normal;
}

// The names are joined to "hdr_", "base_" and "text_" to form keys, so a changed name must be
// changed in kColorKeys as well.
const char* StateClassName(TItemStateClass stateClass) {
  switch (stateClass) {
    case TItemStateClass::Disabled: return "disabled";
    case TItemStateClass::HotChecked: return "hotchecked";
    case TItemStateClass::Hot: return "hot";
    case TItemStateClass::Checked: return "checked";
    case TItemStateClass::Normal: break;
  }
  return "normal";
}

template <class TFontT, class TColorT>
TsgItemPainter<TFontT, TColorT>::TsgItemPainter()
    : markWidth_(GetSystemMetrics(SM_CXMENUCHECK)), markHeight_(GetSystemMetrics(SM_CYMENUCHECK)) {}

template <class TFontT, class TColorT>
TsgItemPainter<TFontT, TColorT>::~TsgItemPainter() = default;

template <class TFontT, class TColorT>
void TsgItemPainter<TFontT, TColorT>::SetFont(const std::string& name, int height, bool bold, bool italic,
                                              bool strikeOut, bool underline) {
  // The font is created on the first call and changed in place later, so a pointer from GetFont
  // stays valid; before that call GetFont returns null.
  if (!font_) font_ = std::make_unique<TFontT>();
  font_->Name = name;
  font_->SetHeight(height);
  font_->Style = static_cast<TFontStyles>((bold ? fsBold : 0) | (italic ? fsItalic : 0) |
                                          (strikeOut ? fsStrikeOut : 0) | (underline ? fsUnderline : 0));
}

// The first fallback used for a missing key is stored and wins over a different one passed later,
// until LoadColors clears the table. Drawing can therefore change the painter.
template <class TFontT, class TColorT>
TColorT TsgItemPainter<TFontT, TColorT>::LookupColor(const std::string& key, TColorT fallback) {
  auto it = colors_.find(key);
  if (it != colors_.end()) return it->second;
  colors_[key] = fallback;
  return fallback;
}

// Shades the top and bottom thirds and leaves the middle as the caller filled it. For a height of
// 22 the upper band has 7 rows, the lower starts at row 14 and has 8: it takes the rounding
// remainder, so it ends exactly at the bottom edge.
template <class TFontT, class TColorT>
void TsgItemPainter<TFontT, TColorT>::DrawBands(TCanvas* canvas, const TRect& rect, TColorT normal,
                                                TColorT stateColor) {
  const int h = rect.Bottom - rect.Top;
  TsgRectangleGradientFill upper, lower;
  upper.SetBounds(rect.Left, rect.Top, rect.Width(), h / 3);
  upper.FillVertical(canvas, normal, stateColor);
  lower.SetBounds(rect.Left, rect.Top + (2 * h) / 3, rect.Width(), h - (2 * h) / 3);
  lower.FillVertical(canvas, stateColor, normal);
}

template <class TFontT, class TColorT>
void TsgItemPainter<TFontT, TColorT>::DrawBackground(TCanvas* canvas, const TRect& rect, TOwnerDrawState state) {
  const TColorT normalHeader = LookupColor("hdr_normal", 0x00FFFF);
  const TColorT normalBase = LookupColor("base_normal", 0xFFFFFF);
  TColorT header = normalHeader, base = normalBase;
  const TItemStateClass stateClass = StateClassOf(state);
  // For a normal item both colours stay equal to the normal ones, so the gradient below runs
  // between two equal colours and looks flat.
  if (stateClass != TItemStateClass::Normal) {
    const std::string name = StateClassName(stateClass);
    header = LookupColor("hdr_" + name, PaintDefault("hdr_" + name));
    base = LookupColor("base_" + name, PaintDefault("base_" + name));
  }
  canvas->Brush.Color = base;
  canvas->FillRect(rect);
  // The stripe is painted over the base fill, so the two fills cannot be swapped. The gradient
  // bands follow for the same reason.
  const TRect stripe = Rect(rect.Left, rect.Top, headerWidth_, rect.Bottom);
  canvas->Brush.Color = header;
  canvas->FillRect(stripe);
  if (gradient_) {
    DrawBands(canvas, rect, normalBase, base);
    DrawBands(canvas, stripe, normalHeader, header);
  }
}

template <class TFontT, class TColorT>
void TsgItemPainter<TFontT, TColorT>::DrawBitmap(TCanvas* canvas, const TRect& rect, TOwnerDrawState state,
                                                 const TsgBitmapSet<TBitmap>* pictures) {
  if (!pictures || pictures->GetCount() == 0) return;
  TBitmap picture;
  pictures->GetBitmap("normal", &picture);
  const TItemStateClass stateClass = StateClassOf(state);
  // The normal picture was loaded first and the state's own is requested into the same bitmap, so
  // this order lets the state's picture win.
  if (stateClass != TItemStateClass::Normal) pictures->GetBitmap(StateClassName(stateClass), &picture);
  if (picture.Empty()) return;
  // With tmAuto the transparent colour is taken from the bitmap itself, from its bottom-left
  // pixel.
  picture.TransparentMode = tmAuto;
  picture.Transparent = true;
  canvas->Draw(rect.Left + bitmapOffset_, rect.Top + (rect.Height() - picture.Height()) / 2, picture);
}

// Centres a mark between rect.Left and headerWidth_: with a left edge of 0, a width of 20 and a
// mark 13 wide, x is 3. A mark wider than the stripe gets a start left of it.
template <class TFontT, class TColorT>
void TsgItemPainter<TFontT, TColorT>::MarkPosition(const TRect& rect, int w, int h, int& x, int& y) const {
  x = rect.Left + (headerWidth_ - rect.Left - w) / 2;
  y = rect.Top + (rect.Height() - h) / 2;
}

template <class TFontT, class TColorT>
void TsgItemPainter<TFontT, TColorT>::DrawCheckMark(TCanvas* canvas, const TRect& rect, TOwnerDrawState state) {
  if (!(state & odChecked)) return;
  TBitmap mark;
  // The mark is a system bitmap; when it cannot be loaded the item is simply drawn without one.
  if (!LoadSystemBitmap(OBM_CHECK, mark)) return;
  mark.TransparentMode = tmAuto;
  mark.Transparent = true;
  int x, y;
  MarkPosition(rect, mark.Width(), mark.Height(), x, y);
  canvas->Draw(x, y, mark);
}

template <class TFontT, class TColorT>
void TsgItemPainter<TFontT, TColorT>::DrawRadioMark(TCanvas* canvas, const TRect& rect, TOwnerDrawState state) {
  const TColorT text = TextColor(state);
  if (!(state & odChecked)) return;
  TBitmap mark;
  mark.SetSize(markWidth_, markHeight_);
  TCanvas* c = mark.Canvas();
  // The backdrop only has to differ from the dot, since it becomes the transparent colour: the dot
  // does not reach the corner pixel that tmAuto reads.
  c->Brush.Color = 0xFF00FF;
  c->FillRect(Rect(0, 0, mark.Width(), mark.Height()));
  c->Pen.Color = text;
  c->Brush.Color = text;
  const int w = mark.Width(), h = mark.Height();
  // The box is 6 pixels each way around the centre whatever the mark size; for a 13-pixel mark it
  // runs from 3 to 9.
  c->Ellipse(w / 2 - 3, h / 2 - 3, w / 2 + 3, h / 2 + 3);
  mark.TransparentMode = tmAuto;
  mark.Transparent = true;
  int x, y;
  MarkPosition(rect, w, h, x, y);
  canvas->Draw(x, y, mark);
}

// The normal colour is looked up first and replaced only for another state, so "text_normal"
// enters the table whatever is drawn.
template <class TFontT, class TColorT>
TColorT TsgItemPainter<TFontT, TColorT>::TextColor(TOwnerDrawState state) {
  TColorT color = LookupColor("text_normal", 0x000000);
  const TItemStateClass stateClass = StateClassOf(state);
  if (stateClass != TItemStateClass::Normal) {
    const std::string key = std::string("text_") + StateClassName(stateClass);
    color = LookupColor(key, PaintDefault(key));
  }
  return color;
}

template <class TFontT, class TColorT>
void TsgItemPainter<TFontT, TColorT>::DrawCaption(TCanvas* canvas, const TRect& rect, TOwnerDrawState state,
                                                  const std::wstring& text) {
  canvas->Font.Color = TextColor(state);
  TRect area = Rect(rect.Left + headerWidth_ + textMargin_, rect.Top, rect.Right, rect.Bottom);
  // DT_NOCLIP lets a caption that is too long run past the area instead of being cut off.
  DrawText(*canvas, text, area, DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
}

template <class TFontT, class TColorT>
void TsgItemPainter<TFontT, TColorT>::DrawShortcut(TCanvas* canvas, const TRect& rect, TOwnerDrawState state,
                                                   const std::wstring& text) {
  canvas->Font.Color = TextColor(state);
  // The texts start at a common left edge, so shortcuts line up when the items share a right edge.
  // A right edge of 200, a column of 60 and the margin of 15 give 125; FitShortcutWidth must have
  // seen the widest text before drawing.
  TRect area = Rect(rect.Right - shortcutColumn_ - rightMargin_, rect.Top, rect.Right, rect.Bottom);
  DrawText(*canvas, text, area, DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
}

template <class TFontT, class TColorT>
void TsgItemPainter<TFontT, TColorT>::DrawSubmenuArrow(TCanvas* canvas, const TRect& rect) {
  TBitmap arrow;
  if (!LoadSystemBitmap(OBM_MNARROW, arrow)) return;
  arrow.TransparentMode = tmAuto;
  arrow.Transparent = true;
  canvas->Draw(rect.Right - arrow.Width(), rect.Top, arrow);
}

// Uses the normal colours only, as a divider has no state. For a height of 10 the line lies 5
// pixels below the top and crosses the header stripe too.
template <class TFontT, class TColorT>
void TsgItemPainter<TFontT, TColorT>::DrawDivider(TCanvas* canvas, const TRect& rect) {
  const TColorT header = LookupColor("hdr_normal", 0x00FFFF);
  const TColorT base = LookupColor("base_normal", 0xFFFFFF);
  canvas->Brush.Color = base;
  canvas->FillRect(rect);
  canvas->Brush.Color = header;
  canvas->FillRect(Rect(rect.Left, rect.Top, headerWidth_, rect.Bottom));
  canvas->Pen.Color = clSilver;
  const int y = rect.Top + (rect.Bottom - rect.Top) / 2;
  canvas->MoveTo(rect.Left, y);
  canvas->LineTo(rect.Right, y);
}

// The member bodies are in this source file, so another font and colour pair needs its own
// instantiation here or its users will not link.
template class TsgItemPainter<TFont, TColor>;

void TVCLItemPainter::LoadColors(iWIDGET_RESOURCES* resources) {
  if (!resources) return;
  // Clearing also drops the fallbacks LookupColor has stored, which would otherwise survive for
  // keys not loaded here. "text_checked" is such a key: it has no GUI name and returns to its
  // painting default.
  colors_.clear();
  for (const auto& k : kColorKeys)
    if (k.guiName) colors_[k.key] = resources->GetColor(k.guiName, k.loadDefault);
}

}  // namespace app
