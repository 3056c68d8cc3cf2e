#include "platform/vcl/ComCtrls.h"

#include <QFont>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/vcl/Menus.h"

// ---- TImageList ----

TImageList::TImageList(TComponent* AOwner) : TComponent(AOwner) {}

namespace {

// The pixels of a picture as QImage::pixel gives them, with its row's values read at once:
// the 32-bit formats as stored, a picture without alpha through one conversion, others
// pixel by pixel.
class TPixelRows {
 public:
  explicit TPixelRows(const QImage& image) : FImage(image) {
    const QImage::Format f = image.format();
    FDirect = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
    if (!FDirect && !image.hasAlphaChannel()) {
      FConverted = image.convertToFormat(QImage::Format_RGB32);
      FDirect = true;
    }
  }
  // Row y's pixels, RGB in the low 24 bits.
  const QRgb* Row(int y) {
    const QImage& source = FConverted.isNull() ? FImage : FConverted;
    if (FDirect) return reinterpret_cast<const QRgb*>(source.constScanLine(y));
    FRow.resize(size_t(FImage.width()));
    for (int x = 0; x < FImage.width(); ++x) FRow[size_t(x)] = FImage.pixel(x, y);
    return FRow.data();
  }

 private:
  const QImage& FImage;
  QImage FConverted;
  bool FDirect = false;
  std::vector<QRgb> FRow;
};

// A copy of the picture, 32-bit, with the pixels `clear` names made transparent and the
// others opaque.
template <typename Clear>
std::shared_ptr<TBitmap> OpaqueCopy(TBitmap* image, Clear clear) {
  auto copy = std::make_shared<TBitmap>();
  copy->Assign(*image);
  copy->SetPixelFormat(pf32bit);
  QImage& pixels = copy->Image();
  for (int y = 0; y < pixels.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(pixels.scanLine(y));
    for (int x = 0; x < pixels.width(); ++x) line[x] = clear(x, y) ? 0 : (line[x] | 0xFF000000u);
  }
  return copy;
}

// The same, clear where `clearColour` names the colour (RGB) of `source`'s pixel; beyond
// `source`'s size nothing is clear.
template <typename ClearColour>
std::shared_ptr<TBitmap> CopyClearing(TBitmap* image, const QImage& source, ClearColour clearColour) {
  TPixelRows rows(source);
  const QRgb* row = nullptr;
  int rowAt = -1;
  return OpaqueCopy(image, [&](int x, int y) {
    if (x >= source.width() || y >= source.height()) return false;
    if (y != rowAt) row = rows.Row(y), rowAt = y;
    return clearColour(row[x] & 0xFFFFFF);
  });
}

}  // namespace

int TImageList::Add(TBitmap* image, TBitmap* mask) {
  // White in the mask is clear.
  FImages.push_back(mask ? CopyClearing(image, mask->Image(), [](QRgb colour) { return colour == 0xFFFFFF; })
                         : OpaqueCopy(image, [](int, int) { return false; }));
  return Count() - 1;
}

int TImageList::AddMasked(TBitmap* image, TColor maskColor) {
  // The mask colour is clear: the mask is the picture itself.
  const uint32_t key = ColorToRGB(maskColor);
  const QRgb keyRgb = qRgb(key & 0xFF, (key >> 8) & 0xFF, (key >> 16) & 0xFF) & 0xFFFFFF;
  FImages.push_back(CopyClearing(image, image->Image(), [keyRgb](QRgb colour) { return colour == keyRgb; }));
  return Count() - 1;
}

std::shared_ptr<TBitmap> TImageList::Picture(int index) const {
  return index >= 0 && index < Count() ? FImages[static_cast<size_t>(index)] : nullptr;
}

int TImageList::AddPicture(std::shared_ptr<TBitmap> picture) {
  FImages.push_back(std::move(picture));
  return Count() - 1;
}

bool TImageList::ReplaceMasked(int index, TBitmap* image, TColor maskColor) {
  if (index < 0 || index >= Count() || !image) return false;
  const int added = AddMasked(image, maskColor);
  FImages[static_cast<size_t>(index)] = FImages[static_cast<size_t>(added)];
  FImages.pop_back();
  return true;
}

bool TImageList::GetBitmap(int index, TBitmap* bitmap) const {
  if (index < 0 || index >= Count() || !bitmap) return false;
  bitmap->Assign(*FImages[static_cast<size_t>(index)]);
  return true;
}

void TImageList::Draw(TCanvas* canvas, int x, int y, int index, bool enabled) const {
  if (index < 0 || index >= Count() || !canvas || !canvas->Painter()) return;
  QPainter* p = canvas->Painter();
  p->save();
  if (!enabled) p->setOpacity(0.4);
  p->drawImage(x, y, FImages[static_cast<size_t>(index)]->Image());
  p->restore();
}

// ---- TToolButton ----

namespace {

QToolButton* ButtonWidget(const TControl* c) { return static_cast<QToolButton*>(c->Widget()); }

QIcon IconOf(TImageList* images, int index) {
  TBitmap bitmap;
  if (!images || !images->GetBitmap(index, &bitmap)) return {};
  return QIcon(QPixmap::fromImage(bitmap.Image()));
}

// The normal picture, with the hot one for the mouse-over mode and the disabled one for the
// disabled mode when the bar has those lists.
QIcon ButtonIcon(const TToolBar* bar, int index) {
  if (!bar) return {};
  QIcon icon = IconOf(bar->Images, index);
  if (icon.isNull()) return icon;
  TBitmap bitmap;
  if (bar->HotImages && bar->HotImages->GetBitmap(index, &bitmap))
    icon.addPixmap(QPixmap::fromImage(bitmap.Image()), QIcon::Active);
  if (bar->DisabledImages && bar->DisabledImages->GetBitmap(index, &bitmap))
    icon.addPixmap(QPixmap::fromImage(bitmap.Image()), QIcon::Disabled);
  return icon;
}

// A tool button that lets its bar draw over it once it has painted itself, and whose
// drop-down arrow opens its menu (Qt's arrow does nothing without a QMenu of its own).
class BarToolButton : public QToolButton {
 public:
  std::function<void()> afterPaint;
  std::function<bool()> arrowPressed;  // true when it opened a menu

 protected:
  void paintEvent(QPaintEvent* event) override {
    QToolButton::paintEvent(event);
    if (afterPaint) afterPaint();
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && popupMode() == QToolButton::MenuButtonPopup && arrowPressed) {
      QStyleOptionToolButton option;
      initStyleOption(&option);
      const QRect arrow = style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu, this);
      if (arrow.contains(event->position().toPoint()) && arrowPressed()) {
        event->accept();
        return;
      }
    }
    QToolButton::mousePressEvent(event);
  }
};

}  // namespace

TToolButton::TToolButton(TComponent* AOwner) : TControl(AOwner, new BarToolButton) {
  FClickFromMouse = false;
  static_cast<BarToolButton*>(Widget())->afterPaint = [this] { PaintByBar(); };
  static_cast<BarToolButton*>(Widget())->arrowPressed = [this] {
    if (FStyle != tbsDropDown || !DropdownMenu || !Enabled()) return false;
    const TPoint p = ClientToScreen(Point(0, Height()));
    DropdownMenu->Popup(p.x, p.y);
    return true;
  };
  auto* button = ButtonWidget(this);
  button->setAutoRaise(true);
  button->setCheckable(true);
  QObject::connect(button, &QToolButton::clicked, button, [this] { Click(); });
}

TToolBar* TToolButton::Bar() const { return dynamic_cast<TToolBar*>(Parent()); }

void TToolButton::SetParent(TWinControl* parent) {
  TControl::SetParent(parent);
  UpdateLook();
}

void TToolButton::SetStyle(TToolButtonStyle style) {
  FStyle = style;
  if (TToolBar* bar = Bar()) bar->AlignControls();
  UpdateLook();
}

void TToolButton::SetCaption(const System::WideString& caption) {
  TControl::SetCaption(caption);
  UpdateLook();
}

void TToolButton::SetImageIndex(int index) {
  FImageIndex = index;
  UpdateLook();
}

void TToolButton::UpdateLook() {
  auto* button = ButtonWidget(this);
  if (!button) return;
  TToolBar* bar = Bar();
  const bool separator = FStyle == tbsSeparator || FStyle == tbsDivider;
  button->setEnabled(Enabled() && !separator);
  button->setIcon(separator ? QIcon() : ButtonIcon(bar, FImageIndex));
  if (bar && bar->Images) button->setIconSize(QSize(bar->Images->Width, bar->Images->Height));
  button->setText(separator ? QString() : ToQString(StripHotkey(Caption())));
  button->setToolButtonStyle(bar && bar->ShowCaptions ? Qt::ToolButtonTextUnderIcon
                             : button->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
  button->setPopupMode(FStyle == tbsDropDown ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
  button->setChecked(FDown);
}

void TToolButton::PaintByBar() {
  TToolBar* bar = Bar();
  auto* button = ButtonWidget(this);
  if (!bar || !button || !bar->OnAdvancedCustomDrawButton) return;
  TCustomDrawState state = 0;
  if (FDown || button->isDown()) state |= cdsSelected;
  if (FDown) state |= cdsChecked;
  if (button->underMouse()) state |= cdsHot;
  if (!Enabled()) state |= cdsDisabled;
  QPainter painter(button);
  // The bar's coordinates, as its canvas has them.
  painter.translate(-Left(), -Top());
  bar->Canvas()->BindPainter(&painter);
  TTBCustomDrawFlags flags = 0;
  bool defaultDraw = true;
  bar->OnAdvancedCustomDrawButton(bar, this, state, cdPostPaint, flags, defaultDraw);
  bar->Canvas()->BindPainter(nullptr);
}

std::vector<TToolButton*> TToolButton::Group() {
  // The adjacent grouped check buttons of the same bar, this one included.
  std::vector<TToolButton*> group;
  TToolBar* bar = Bar();
  if (!bar || !Grouped || FStyle != tbsCheck) return {this};
  std::vector<TToolButton*> buttons;
  for (int i = 0; i < bar->ButtonCount(); ++i) buttons.push_back(bar->Buttons(i));
  const auto at = std::find(buttons.begin(), buttons.end(), this) - buttons.begin();
  auto member = [](TToolButton* b) { return b->Grouped && b->Style() == tbsCheck; };
  long first = at, last = at;
  while (first > 0 && member(buttons[static_cast<size_t>(first - 1)])) --first;
  while (last + 1 < static_cast<long>(buttons.size()) && member(buttons[static_cast<size_t>(last + 1)])) ++last;
  for (long i = first; i <= last; ++i) group.push_back(buttons[static_cast<size_t>(i)]);
  return group;
}

void TToolButton::SetDown(bool down) {
  FDown = down;
  if (down)
    for (TToolButton* other : Group())
      if (other != this && other->FDown) {
        other->FDown = false;
        other->UpdateLook();
      }
  UpdateLook();
}

void TToolButton::Click() {
  if (!Enabled()) return;
  if (FStyle == tbsCheck) {
    const std::vector<TToolButton*> group = Group();
    if (!FDown) SetDown(true);
    else if (group.size() == 1 || AllowAllUp) SetDown(false);
  }
  UpdateLook();  // Qt flips its own check state; ours decides
  if (OnClick) OnClick(this);
  if (FStyle == tbsDropDown && DropdownMenu && Widget() && !OnClick) {
    const TPoint p = ClientToScreen(Point(0, Height()));
    DropdownMenu->Popup(p.x, p.y);
  }
}

// ---- TToolBar ----

TToolBar::TToolBar(TComponent* AOwner) : TWinControl(AOwner, new QWidget) {
  Widget()->resize(200, 29);
  SetAlign(alTop);
}

int TToolBar::ButtonCount() const {
  int n = 0;
  for (int i = 0; i < ControlCount(); ++i) n += dynamic_cast<TToolButton*>(Controls(i)) != nullptr;
  return n;
}

TToolButton* TToolBar::Buttons(int index) const {
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* b = dynamic_cast<TToolButton*>(Controls(i)); b && index-- == 0) return b;
  return nullptr;
}

namespace {

// The font and screen resolution part of a text width's key, made again only when they differ
// from the last: QFont::key formats every field of the font, which was much of a lay-out's
// time. Fonts that compare equal have the same key.
QString FontKey(const QFont& font, int dpi) {
  struct TLast {
    QFont font;
    int dpi = 0;
    QString key;
  };
  static auto* last = new TLast;  // the GUI thread's; kept until the process ends
  if (last->key.isEmpty() || last->dpi != dpi || !(last->font == font)) {
    last->font = font;
    last->dpi = dpi;
    last->key = font.key() + QChar(0) + QString::number(dpi) + QChar(0);
  }
  return last->key;
}

}  // namespace

int TToolBar::TextWidth(const QWidget* button) const {
  const auto* tool = static_cast<const QToolButton*>(button);
  const std::string key = (FontKey(tool->font(), tool->logicalDpiX()) + tool->text()).toStdString();
  auto found = FTextWidths.find(key);
  if (found != FTextWidths.end()) return found->second;
  if (FTextWidths.size() >= 256) FTextWidths.clear();  // texts that came and went
  const int width = tool->fontMetrics().horizontalAdvance(tool->text());
  FTextWidths.emplace(key, width);
  return width;
}

void TToolBar::AlignControls() {
  int x = 0;
  const int y = TopEdge ? 2 : 0;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (!c->Visible() || !c->Widget()) continue;
    auto* button = dynamic_cast<TToolButton*>(c);
    int width = c->Width();
    if (button) {
      const bool separator = button->Style() == tbsSeparator || button->Style() == tbsDivider;
      const int arrow = button->Style() == tbsDropDown ? 12 : 0;
      width = separator ? 8 : ButtonWidth + arrow;
      // Captions and texts standing in for missing pictures get the room their text needs
      // (narrower buttons would overlap and hide each other's texts). A text without a
      // picture takes its own width and a small margin rather than the style's wider padding,
      // so a bar of texts fits about where its pictures would.
      auto* tool = static_cast<QToolButton*>(c->Widget());
      const bool textOnly = tool->icon().isNull() && !tool->text().isEmpty();
      if (!separator && textOnly)
        width = std::max(width, TextWidth(tool) + 8 + arrow);
      else if (ShowCaptions && !separator)
        width = std::max(width, tool->sizeHint().width());
      c->Widget()->setGeometry(x, y, width, ButtonHeight);
    } else {
      c->Widget()->move(x, y);
    }
    x += width;
  }
  const TAlign align = Align();
  if (AutoSize && !FSizing && align != alTop && align != alBottom && align != alClient && Width() != x) {
    // The new width lays the bar (and the parent that aligns it) out again.
    FSizing = true;
    SetWidth(x);
    FSizing = false;
    return;
  }
  TWinControl::AlignControls();
}

// ---- TSpeedButton ----

TSpeedButton::TSpeedButton(TComponent* AOwner) : TControl(AOwner, new BarToolButton) {
  FClickFromMouse = false;
  auto* button = ButtonWidget(this);
  button->setCheckable(true);
  QObject::connect(button, &QToolButton::clicked, button, [this] { Click(); });
  static_cast<BarToolButton*>(button)->afterPaint = [this] { PaintPlacedGlyph(); };
  Widget()->resize(23, 22);
}

void TSpeedButton::SetDown(bool down) {
  if (GroupIndex == 0) down = false;
  FDown = down;
  if (down && Parent())
    for (int i = 0; i < Parent()->ControlCount(); ++i)
      if (auto* other = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
          other && other != this && other->GroupIndex == GroupIndex && other->FDown) {
        other->FDown = false;
        other->UpdateLook();
      }
  UpdateLook();
}

void TSpeedButton::GlyphChanged() { UpdateLook(); }

void TSpeedButton::SetCaption(const System::WideString& caption) {
  TControl::SetCaption(caption);
  UpdateLook();
}

namespace {
// The first of a glyph's NumGlyphs pictures, its transparent colour made clear.
QImage GlyphPicture(const TBitmap& glyph, int numGlyphs) {
  TBitmap shown;
  shown.Assign(glyph);
  shown.Transparent = true;
  QImage image(shown.Width() / std::max(numGlyphs, 1), shown.Height(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  TCanvas canvas;
  canvas.BindImage(&image);
  canvas.Draw(0, 0, shown);
  canvas.Release();
  return image;
}
}  // namespace

bool TSpeedButton::GlyphPlaced() const { return Margin >= 0 && Caption().empty() && !FGlyph.Empty(); }

void TSpeedButton::UpdateLook() {
  auto* button = ButtonWidget(this);
  if (!button) return;
  button->setAutoRaise(Flat);
  button->setChecked(FDown);
  button->setText(ToQString(StripHotkey(Caption())));
  if (GlyphPlaced()) {
    // The button centres its icon: a glyph at a margin is painted over the button instead.
    button->setIcon(QIcon());
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->update();
  } else if (!FGlyph.Empty()) {
    button->setIcon(QIcon(QPixmap::fromImage(GlyphPicture(FGlyph, NumGlyphs))));
    button->setToolButtonStyle(Caption().empty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
  }
}

void TSpeedButton::PaintPlacedGlyph() {
  if (!GlyphPlaced()) return;
  QWidget* widget = Widget();
  const QImage picture = GlyphPicture(FGlyph, NumGlyphs);
  // Greyed as an icon is when the button is disabled.
  const QPixmap pixmap = QIcon(QPixmap::fromImage(picture))
                             .pixmap(picture.size(), widget->isEnabled() ? QIcon::Normal : QIcon::Disabled);
  QPainter painter(widget);
  painter.drawPixmap(Margin, (widget->height() - picture.height()) / 2, pixmap);
}

void TSpeedButton::Click() {
  if (!Enabled()) return;
  if (GroupIndex != 0) {
    if (!FDown) SetDown(true);
    else if (AllowAllUp) {
      FDown = false;
    }
  }
  UpdateLook();
  if (OnClick) OnClick(this);
}

// ---- TTrackBar ----

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner, new QSlider(Qt::Horizontal)) {
  auto* slider = static_cast<QSlider*>(Widget());
  slider->setRange(FMin, FMax);
  ShowTicks();
  Widget()->resize(150, 45);
  QObject::connect(slider, &QSlider::valueChanged, slider, [this](int v) { Changed(v); });
}

void TTrackBar::Changed(int value) {
  if (value == FPosition) return;
  FPosition = value;
  if (OnChange) OnChange(this);
}

void TTrackBar::SetMin(int v) {
  FMin = v;
  FMax = std::max(FMax, v);
  if (auto* s = static_cast<QSlider*>(Widget())) s->setRange(FMin, FMax);
  ShowTicks();
  SetPosition(FPosition);
}

void TTrackBar::SetMax(int v) {
  FMax = v;
  FMin = std::min(FMin, v);
  if (auto* s = static_cast<QSlider*>(Widget())) s->setRange(FMin, FMax);
  ShowTicks();
  SetPosition(FPosition);
}

void TTrackBar::SetPosition(int v) {
  v = std::clamp(v, FMin, FMax);
  if (auto* s = static_cast<QSlider*>(Widget())) {
    const QSignalBlocker block(s);
    s->setValue(v);
  }
  ShowTicks();  // Frequency may have changed since
  Changed(v);
}

void TTrackBar::SetTickStyle(TTickStyle style) {
  FTickStyle = style;
  ShowTicks();
}

void TTrackBar::ShowTicks() {
  auto* slider = static_cast<QSlider*>(Widget());
  if (slider == nullptr) return;
  slider->setTickPosition(FTickStyle == tsNone ? QSlider::NoTicks : QSlider::TicksBelow);
  // Manual ticks: one interval from the first position to the last marks only the two ends.
  slider->setTickInterval(FTickStyle == tsManual ? std::max(1, FMax - FMin) : Frequency);
  slider->update();
}

void TTrackBar::SetOrientation(TTrackBarOrientation orientation) {
  if (auto* s = static_cast<QSlider*>(Widget())) s->setOrientation(orientation == trVertical ? Qt::Vertical : Qt::Horizontal);
}

// ---- TUpDown ----

TUpDown::TUpDown(TComponent* AOwner) : TWinControl(AOwner, new QWidget) {
  auto* up = new QToolButton(Widget());
  auto* down = new QToolButton(Widget());
  up->setArrowType(Qt::UpArrow);
  down->setArrowType(Qt::DownArrow);
  auto* layout = new QVBoxLayout(Widget());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(up);
  layout->addWidget(down);
  QObject::connect(up, &QToolButton::clicked, up, [this] { Press(btNext); });
  QObject::connect(down, &QToolButton::clicked, down, [this] { Press(btPrev); });
  Widget()->resize(17, 22);
}

void TUpDown::Press(TUDBtnType button) {
  int next = FPosition + (button == btNext ? Increment : -Increment);
  if (next > Max) next = Wrap ? Min : Max;
  if (next < Min) next = Wrap ? Max : Min;
  bool allow = true;
  if (OnChangingEx) OnChangingEx(this, allow, next, button == btNext ? updUp : updDown);
  if (allow) FPosition = next;
  if (OnClick) OnClick(this, button);
}

// ---- TPageScroller ----

namespace {

// A page scroller as on Windows: a control wider than the scroller scrolls with arrow buttons at
// both ends, never with a scroll bar that would lie over it. Like the Windows pager, a click
// turns about a page: the visible width, less an overlap that keeps a button cut at the edge
// whole on the next page (a step of a button's width took many clicks to reach a bar's end).
class PageScrollArea : public QScrollArea {
 public:
  static constexpr int kArrowWidth = 12;
  static constexpr int kStep = 24;
  static constexpr int kOverlap = 2 * kStep;

  PageScrollArea() {
    setWidget(new QWidget);
    setWidgetResizable(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    back_ = MakeArrow(Qt::LeftArrow, -1);
    forward_ = MakeArrow(Qt::RightArrow, 1);
    widget()->installEventFilter(this);
    Relayout();
  }
  // Arrows and margins for the control's width now.
  void Relayout() {
    const bool overflow = widget() && widget()->width() > width();
    const int margin = overflow ? kArrowWidth : 0;
    setViewportMargins(margin, 0, margin, 0);
    back_->setVisible(overflow);
    forward_->setVisible(overflow);
    back_->setGeometry(0, 0, kArrowWidth, height());
    forward_->setGeometry(width() - kArrowWidth, 0, kArrowWidth, height());
    back_->raise();
    forward_->raise();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QScrollArea::resizeEvent(event);
    Relayout();
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget() && event->type() == QEvent::Resize) Relayout();
    return QScrollArea::eventFilter(watched, event);
  }

 private:
  int Page() const { return std::max(kStep, viewport()->width() - kOverlap); }
  QToolButton* MakeArrow(Qt::ArrowType type, int direction) {
    auto* arrow = new QToolButton(this);
    arrow->setArrowType(type);
    arrow->setAutoRepeat(true);
    arrow->setFocusPolicy(Qt::NoFocus);
    QObject::connect(arrow, &QToolButton::clicked, arrow, [this, direction] {
      horizontalScrollBar()->setValue(horizontalScrollBar()->value() + direction * Page());
    });
    return arrow;
  }

  QToolButton* back_ = nullptr;
  QToolButton* forward_ = nullptr;
};

}  // namespace

TPageScroller::TPageScroller(TComponent* AOwner) : TWinControl(AOwner, new PageScrollArea) {}

QWidget* TPageScroller::ChildHost() const {
  auto* area = static_cast<QScrollArea*>(Widget());
  return area ? area->widget() : nullptr;
}

void TPageScroller::SetControl(TControl* control) {
  FControl = control;
  if (!control || !ChildHost()) return;
  if (control->Parent() != this) control->SetParent(this);
  ChildHost()->resize(std::max(control->Width(), 1), std::max(control->Height(), Height()));
}

// ---- TPageControl ----

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner, new QWidget) {}

void TPageControl::SetActivePage(TTabSheet* page) {
  FActive = page;
  for (TTabSheet* p : FPages) p->SetVisible(p == page);
}

void TPageControl::AlignControls() {
  for (TTabSheet* p : FPages)
    if (p->Widget()) p->Widget()->setGeometry(0, 0, Width(), Height());
  TWinControl::AlignControls();
}

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner, new QWidget) {}

TTabSheet::~TTabSheet() { SetPageControl(nullptr); }

void TTabSheet::SetPageControl(TPageControl* control) {
  if (FPageControl) {
    auto& pages = FPageControl->FPages;
    pages.erase(std::remove(pages.begin(), pages.end(), this), pages.end());
    if (FPageControl->FActive == this) FPageControl->FActive = nullptr;
  }
  FPageControl = control;
  if (!control) return;
  control->FPages.push_back(this);
  SetParent(control);
  if (!control->FActive) control->SetActivePage(this);
  else SetVisible(false);
  control->AlignControls();
}
