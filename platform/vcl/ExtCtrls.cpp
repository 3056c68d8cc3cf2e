#include "platform/vcl/ExtCtrls.h"

#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QWheelEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <algorithm>

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner, new QFrame) {
  Widget()->resize(185, 41);
  SetColor(clBtnFace);
}

TPanel* NewFlatPanel(TComponent* owner, TWinControl* parent, TAlign align, int size, TColor color) {
  auto* panel = new TPanel(owner);
  panel->SetParent(parent);
  panel->BevelOuter = bvNone;
  panel->SetColor(color);
  if (align == alTop || align == alBottom) panel->SetHeight(size);
  if (align == alLeft || align == alRight) panel->SetWidth(size);
  panel->SetAlign(align);
  return panel;
}

TBevel::TBevel(TComponent* AOwner) : TControl(AOwner, new QWidget) { Widget()->resize(50, 50); }

void TPanel::SetCaption(const System::WideString& caption) {
  TWinControl::SetCaption(caption);
}

void TPanel::SetParentColor(bool parentColor) {
  FParentColor = parentColor;
  if (Widget()) Widget()->setAutoFillBackground(!parentColor);
}

bool TPanel::WidgetEvent(QEvent* event) {
  if (event->type() == QEvent::Paint && Widget()) {
    QPainter painter(Widget());
    TCanvas canvas;
    canvas.BindPainter(&painter);
    const TRect r = ClientRect();
    // The single border is the outermost line; the bevel lies inside it.
    const int e = BorderStyle == bsSingle ? 1 : 0;
    if (e != 0) {
      painter.setPen(QColor(0, 0, 0));
      painter.drawRect(0, 0, r.Right - 1, r.Bottom - 1);
    }
    if (BevelOuter != bvNone) {
      const QColor light(255, 255, 255), dark(160, 160, 160);
      painter.setPen(BevelOuter == bvRaised ? light : dark);
      painter.drawLine(e, e, r.Right - 1 - e, e);
      painter.drawLine(e, e, e, r.Bottom - 1 - e);
      painter.setPen(BevelOuter == bvRaised ? dark : light);
      painter.drawLine(r.Right - 1 - e, e, r.Right - 1 - e, r.Bottom - 1 - e);
      painter.drawLine(e, r.Bottom - 1 - e, r.Right - 1 - e, r.Bottom - 1 - e);
    }
    if (!Caption().empty()) {
      canvas.Font = Font;
      TRect box = r;
      const uint32_t align = Alignment == taCenter ? DT_CENTER : Alignment == taRightJustify ? DT_RIGHT : DT_LEFT;
      DrawText(canvas, Caption(), box, DT_SINGLELINE | DT_VCENTER | align);
    }
    canvas.BindPainter(nullptr);
    return true;
  }
  return TWinControl::WidgetEvent(event);
}

TSplitter::TSplitter(TComponent* AOwner) : TControl(AOwner, new QWidget) {
  Widget()->resize(3, 100);
  SetAlign(alLeft);
  SetCursor(crHSplit);
  FClickFromMouse = false;
}

TControl* TSplitter::Neighbour() const {
  // The last visible control of the same alignment placed before the splitter.
  if (!Parent()) return nullptr;
  TControl* found = nullptr;
  for (int i = 0; i < Parent()->ControlCount(); ++i) {
    TControl* c = Parent()->Controls(i);
    if (c == this) break;
    if (c->Align() == Align() && c->Visible()) found = c;
  }
  return found;
}

void TSplitter::MoveBy(int delta) {
  TControl* n = Neighbour();
  if (!n || delta == 0) return;
  int size = 0;
  switch (Align()) {
    case alLeft: size = n->Width() + delta; break;
    case alRight: size = n->Width() - delta; break;
    case alTop: size = n->Height() + delta; break;
    case alBottom: size = n->Height() - delta; break;
    default: return;
  }
  size = std::max(MinSize, size);
  if (OnCanResize) {
    bool accept = true;
    OnCanResize(this, size, accept);
    if (!accept) return;
  }
  if (Align() == alLeft || Align() == alRight)
    n->SetWidth(size);
  else
    n->SetHeight(size);
  if (Parent()) Parent()->AlignControls();
  if (OnMoved) OnMoved(this);
}

bool TSplitter::WidgetEvent(QEvent* event) {
  const bool horizontal = Align() == alTop || Align() == alBottom;
  if (event->type() == QEvent::MouseButtonPress) {
    const QPointF p = static_cast<QMouseEvent*>(event)->globalPosition();
    FDragStart = horizontal ? static_cast<int>(p.y()) : static_cast<int>(p.x());
  } else if (event->type() == QEvent::MouseMove && FDragStart >= 0) {
    const QPointF p = static_cast<QMouseEvent*>(event)->globalPosition();
    const int now = horizontal ? static_cast<int>(p.y()) : static_cast<int>(p.x());
    MoveBy(now - FDragStart);
    FDragStart = now;
  } else if (event->type() == QEvent::MouseButtonRelease) {
    FDragStart = -1;
  }
  return TControl::WidgetEvent(event);
}

namespace {

// Hands a wheel turn that reaches the scroll box's visible area to its OnMouseWheel, ahead of
// the area's own scrolling; and lays the aligned children out again when the visible area
// changes size without the box (its scroll bar came or went): they kept the width they had with
// the bar, and the right of each was left unshown.
class ScrollBoxWheelFilter : public QObject {
 public:
  ScrollBoxWheelFilter(TScrollBox* box, QWidget* viewport) : QObject(viewport), box_(box) {
    viewport->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      box_->AlignControls();
      return false;
    }
    if (event->type() != QEvent::Wheel || !box_->OnMouseWheel) return false;
    box_->OnMouseWheel(box_, static_cast<QWheelEvent*>(event)->angleDelta().y());
    return true;
  }

 private:
  TScrollBox* box_;
};

// The box's vertical bar: the area keeps its size hint's width for it, so a width given to the
// bar is its hint too (the style's hint alone left the bar part off the box, over its edge).
class ScrollBoxBar : public QScrollBar {
 public:
  ScrollBoxBar() : QScrollBar(Qt::Vertical) {}
  QSize sizeHint() const override {
    QSize hint = QScrollBar::sizeHint();
    if (minimumWidth() > 0 && minimumWidth() == maximumWidth()) hint.setWidth(minimumWidth());
    return hint;
  }
};

}  // namespace

TScrollBox::TScrollBox(TComponent* AOwner) : TWinControl(AOwner, new QScrollArea) {
  auto* area = static_cast<QScrollArea*>(Widget());
  area->setVerticalScrollBar(new ScrollBoxBar);
  area->setWidget(new QWidget);
  area->setWidgetResizable(false);
  new ScrollBoxWheelFilter(this, area->viewport());
  Widget()->resize(185, 41);
}

QWidget* TScrollBox::ChildHost() const {
  auto* area = static_cast<QScrollArea*>(Widget());
  return area ? area->widget() : nullptr;
}

void TScrollBox::AlignControls() {
  // The content grows to hold every child; aligned children use the visible width and height.
  QWidget* host = ChildHost();
  if (!host) return;
  auto* area = static_cast<QScrollArea*>(Widget());
  // Top- and bottom-aligned children stack up and widen the range as the VCL's auto range
  // counts them; left- and right-aligned ones likewise across.
  int right = 0, bottom = 0, stackedHeight = 0, stackedWidth = 0;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (!c->Visible()) continue;
    if (c->Align() == alNone) {
      right = std::max(right, c->Left() + c->Width());
      bottom = std::max(bottom, c->Top() + c->Height());
    } else if (c->Align() == alTop || c->Align() == alBottom) {
      stackedHeight += c->Height();
    } else if (c->Align() == alLeft || c->Align() == alRight) {
      stackedWidth += c->Width();
    }
  }
  bottom = std::max(bottom, stackedHeight);
  right = std::max(right, stackedWidth);
  // The vertical bar shows at once while the content is higher than the box, as the VCL's does.
  // Left to the area, it came or went only at the event loop's next turn, and until then the
  // children kept the width of the bar's last state: a box that was briefly low while its
  // content was made held its children a bar narrower than itself.
  QScrollBar* bar = area->verticalScrollBar();
  const int frame = area->frameWidth();
  const int visibleHeight = std::max(0, area->height() - 2 * frame);
  const bool barShown = bottom > visibleHeight;
  const int visibleWidth = std::max(0, area->width() - 2 * frame - (barShown ? bar->sizeHint().width() : 0));
  host->resize(std::max(right, visibleWidth), std::max(bottom, visibleHeight));
  const Qt::ScrollBarPolicy policy = barShown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
  // Lays the visible area out now; its resize comes back here and finds the bar as it is.
  if (area->verticalScrollBarPolicy() != policy) area->setVerticalScrollBarPolicy(policy);
  TWinControl::AlignControls();
}

int TScrollBox::VertPosition() const { return static_cast<QScrollArea*>(Widget())->verticalScrollBar()->value(); }

void TScrollBox::SetVertPosition(int position) {
  static_cast<QScrollArea*>(Widget())->verticalScrollBar()->setValue(position);
}

bool TScrollBox::VertScrollBarVisible() const {
  // The bar shows while the content is higher than the visible area.
  return static_cast<QScrollArea*>(Widget())->verticalScrollBar()->maximum() > 0;
}

int TScrollBox::VertScrollBarSize() const { return static_cast<QScrollArea*>(Widget())->verticalScrollBar()->width(); }

void TScrollBox::SetVertScrollBarSize(int size) {
  static_cast<QScrollArea*>(Widget())->verticalScrollBar()->setFixedWidth(size);
}

void TScrollBox::SetBorderStyle(TBorderStyle style) {
  auto* area = static_cast<QScrollArea*>(Widget());
  area->setFrameShape(style == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
  AlignControls();
}

TPaintBox::TPaintBox(TComponent* AOwner) : TControl(AOwner, new QWidget) { Widget()->resize(105, 105); }

bool TPaintBox::WidgetEvent(QEvent* event) {
  if (event->type() == QEvent::Paint && Widget()) {
    QPainter painter(Widget());
    FCanvas.BindPainter(&painter);
    if (OnPaint) OnPaint(this);
    FCanvas.BindPainter(nullptr);
    return true;
  }
  return TControl::WidgetEvent(event);
}

TImage::TImage(TComponent* AOwner) : TControl(AOwner, new QWidget) { Widget()->resize(105, 105); }

bool TImage::WidgetEvent(QEvent* event) {
  if (event->type() == QEvent::Paint && Widget()) {
    QPainter painter(Widget());
    TCanvas canvas;
    canvas.BindPainter(&painter);
    if (!FPicture.Empty()) {
      FPicture.Transparent = Transparent;
      if (Stretch) {
        canvas.StretchDraw(ClientRect(), FPicture);
      } else {
        const int x = Center ? (Width() - FPicture.Width()) / 2 : 0;
        const int y = Center ? (Height() - FPicture.Height()) / 2 : 0;
        canvas.Draw(x, y, FPicture);
      }
    }
    canvas.BindPainter(nullptr);
    return true;
  }
  return TControl::WidgetEvent(event);
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), FTimer(new QTimer) {
  QObject::connect(FTimer, &QTimer::timeout, FTimer, [this] {
    if (OnTimer) OnTimer(this);
  });
  Update();
}

TTimer::~TTimer() { delete FTimer; }

void TTimer::SetEnabled(bool enabled) {
  FEnabled = enabled;
  Update();
}

void TTimer::SetInterval(int interval) {
  FInterval = interval;
  Update();
}

void TTimer::Update() {
  FTimer->stop();
  if (FEnabled && FInterval > 0) FTimer->start(FInterval);
}
