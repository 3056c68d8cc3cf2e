/*
 * Puts VCL-style controls on top of Qt widgets. A ControlFilter on each control's widget sends Qt
 * events to the virtual WidgetEvent: THintWindow paints itself there, TWinControl adds layout and
 * keys, and TControl runs the mouse, hint and popup menu handlers. Changes of parent, bounds,
 * alignment, visibility or child order lead to AlignControls, which places the children in
 * FControls order. FWidget turns null when Qt destroys the widget before the control, so methods
 * test it before use. The rest translates strings, keys and shift states and offers Win32-like
 * calls for cursor, key state and update locking.
 */
#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHelpEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/windows/Messages.h"

// Reads each wide character as one 32-bit code point, so it relies on a four-byte character type
// in WideString.
QString ToQString(const System::WideString& text) {
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(text.data()), static_cast<qsizetype>(text.size()));
}

// Goes through UCS-4, so a character that QString holds as a surrogate pair becomes a single
// element; the result can be shorter than text.size().
System::WideString FromQString(const QString& text) {
  const QList<uint> units = text.toUcs4();
  return System::WideString(units.begin(), units.end());
}

// Hands the widget's events to its control and tells the control when Qt has destroyed the
// widget (with a parent widget) before the control.
class ControlFilter : public QObject {
 public:
  // The widget is the filter's QObject parent and deletes it, so the control must not delete its
  // FFilter. That ownership is also what makes the destructor below a notice of the widget's end.
  ControlFilter(TControl* control, QWidget* widget) : QObject(widget), control_(control) {
    widget->installEventFilter(this);
  }
  ~ControlFilter() override {
    if (control_) control_->FWidget = nullptr;
  }
  // Called by the control's destructor before it deletes the widget, so that the filter neither
  // forwards late events nor writes to a control that is going away.
  void Detach() { control_ = nullptr; }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (control_ && watched == control_->FWidget) return control_->WidgetEvent(event);
    return false;
  }

 private:
  TControl* control_;
};

// Gives the Windows virtual-key code for a Qt key, or 0 for a key not listed here.
uint16_t VirtualKeyFromQtKey(int key) {
  // Qt's codes for digits and capital letters are their ASCII values, which are the Windows codes
  // too: Key_A is 0x41 in both.
  if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) return static_cast<uint16_t>(key);
  // The function keys are consecutive in both sets, so the offset from F1 carries over: F5 is 0x70
  // + 4 = 0x74.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<uint16_t>(0x70 + key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab: return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Plus: return 0xBB;
    case Qt::Key_Comma: return 0xBC;
    case Qt::Key_Minus: return 0xBD;
    case Qt::Key_Period: return 0xBE;
    default: return 0;
  }
}

TShiftState ShiftOfQt(int modifiers) {
  TShiftState s = 0;
  if (modifiers & Qt::ShiftModifier) s |= ssShift;
  if (modifiers & Qt::ControlModifier) s |= ssCtrl;
  if (modifiers & Qt::AltModifier) s |= ssAlt;
  return s;
}

namespace {

TShiftState ShiftOf(Qt::KeyboardModifiers m) {
  TShiftState s = 0;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  if (m & Qt::AltModifier) s |= ssAlt;
  return s;
}

// Adds the held mouse buttons to the keyboard state. Press and move events use this form; a
// release passes only the keyboard modifiers.
TShiftState ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons buttons) {
  TShiftState s = ShiftOf(m);
  if (buttons & Qt::LeftButton) s |= ssLeft;
  if (buttons & Qt::RightButton) s |= ssRight;
  if (buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

// Buttons other than right and middle, side buttons included, are reported as mbLeft. The click
// test in WidgetEvent therefore compares with Qt's own button value.
TMouseButton ButtonOf(Qt::MouseButton b) {
  return b == Qt::RightButton ? mbRight : b == Qt::MiddleButton ? mbMiddle : mbLeft;
}

}  // namespace

TControl::TControl(TComponent* AOwner, QWidget* widget) : TComponent(AOwner), FWidget(widget) {
  FFilter = new ControlFilter(this, widget);
  // OnMouseMove runs whenever the pointer moves over the control, a button held or not.
  if (widget) widget->setMouseTracking(true);
}

TControl::~TControl() {
  // Leaves the parent's list so that a later AlignControls there does not reach a destroyed
  // control. The parent is not laid out again here.
  if (FParent) {
    auto& list = FParent->FControls;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  if (FWidget) {
    // The order matters: the filter is detached while it still exists, since deleting the widget
    // deletes it too. Widgets of child controls go in the same delete, and their own filters then
    // set those controls' FWidget to null.
    FFilter->Detach();
    QWidget* widget = FWidget;
    FWidget = nullptr;
    delete widget;
  }
}

// Moves the control from one parent's child list and host widget to another's. A null parent takes
// it out without putting it in a new list; the same parent again does nothing.
void TControl::SetParent(TWinControl* parent) {
  if (parent == FParent) return;
  if (FParent) {
    auto& list = FParent->FControls;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // The control is already off the list, so the old parent's layout closes the gap it leaves.
    FParent->AlignControls();
  }
  FParent = parent;
  if (!FWidget) return;
  // QWidget::setParent moves the widget to (0, 0) and hides it, so the geometry is saved here and
  // set again, and the visibility is restored from FVisible below.
  const QRect geometry = FWidget->geometry();
  FWidget->setParent(parent ? parent->ChildHost() : nullptr);
  FWidget->setGeometry(geometry);
  if (parent) {
    // The control joins at the end of the list, so among siblings of the same alignment it is
    // placed last, nearest the middle. It must be on the list before the layout that follows.
    parent->FControls.push_back(this);
    FWidget->setVisible(FVisible);
    parent->AlignControls();
  }
}

int TControl::Left() const { return FWidget ? FWidget->x() : 0; }
int TControl::Top() const { return FWidget ? FWidget->y() : 0; }
int TControl::Width() const { return FWidget ? FWidget->width() : 0; }
int TControl::Height() const { return FWidget ? FWidget->height() : 0; }

void TControl::SetBounds(int left, int top, int width, int height) {
  if (!FWidget) return;
  // Minimums win over the size asked for and negative sizes become 0: with MinWidth 50, a width of
  // 30 gives 50; with no minimum, -5 gives 0.
  width = std::max({width, Constraints.MinWidth, 0});
  height = std::max({height, Constraints.MinHeight, 0});
  FWidget->setGeometry(left, top, width, height);
  // A hidden widget gets its resize event only when shown: place the children now.
  if (auto* self = dynamic_cast<TWinControl*>(this)) self->AlignControls();
  // For an aligned visible control the parent's layout has the last word: an alTop control keeps
  // the height set here, while its position and width come from the parent.
  if (FParent && FAlign != alNone) FParent->AlignControls();
}

TPoint TControl::ClientToScreen(const TPoint& p) const {
  if (!FWidget) return p;
  const QPoint g = FWidget->mapToGlobal(QPoint(p.x, p.y));
  return {g.x(), g.y()};
}

TPoint TControl::ScreenToClient(const TPoint& p) const {
  if (!FWidget) return p;
  const QPoint l = FWidget->mapFromGlobal(QPoint(p.x, p.y));
  return {l.x(), l.y()};
}

void TControl::SetAlign(TAlign align) {
  FAlign = align;
  if (FParent) FParent->AlignControls();
}

void TControl::SetVisible(bool visible) {
  FVisible = visible;
  if (FWidget && (FParent || FWidget->isWindow())) FWidget->setVisible(visible);
  // AlignControls skips invisible aligned controls, so hiding one frees its strip for the siblings
  // and showing it takes the strip back.
  if (FParent) FParent->AlignControls();
}

void TControl::SetEnabled(bool enabled) {
  FEnabled = enabled;
  if (FWidget) FWidget->setEnabled(enabled);
}

void TControl::SetCaption(const System::WideString& caption) {
  FCaption = caption;
  if (FWidget) FWidget->update();
}

void TControl::SetHint(const System::WideString& hint) { FHint = hint; }

void TControl::SetColor(TColor color) {
  FColor = color;
  if (!FWidget) return;
  QPalette palette = FWidget->palette();
  // Red is in the lowest byte and blue in the third, the reverse of Qt's usual order: 0xFF8040 is
  // red 0x40, green 0x80, blue 0xFF.
  const uint32_t rgb = ColorToRGB(color);
  palette.setColor(QPalette::Window, QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF));
  FWidget->setPalette(palette);
  FWidget->setAutoFillBackground(true);
}

void TControl::FontChanged() {
  if (!FWidget) return;
  FWidget->setFont(Font.ToQFont());
  QPalette palette = FWidget->palette();
  const uint32_t rgb = ColorToRGB(Font.Color);
  // Both text roles are set because Qt widgets differ in which one they draw with: labels use
  // WindowText, push buttons ButtonText.
  palette.setColor(QPalette::WindowText, QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF));
  palette.setColor(QPalette::ButtonText, QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF));
  FWidget->setPalette(palette);
  // An auto-sized label fits its text in the new font, as it does for a new caption.
  if (auto* label = dynamic_cast<TLabel*>(this); label && label->AutoSize) label->SetCaption(label->Caption());
}

void TControl::SetCursor(TCursor cursor) {
  FCursor = cursor;
  if (FWidget) FWidget->setCursor(Screen->CursorFor(cursor));
}

void TControl::Invalidate() {
  if (FWidget) FWidget->update();
}

void TControl::Repaint() {
  if (FWidget) FWidget->repaint();
}

void TControl::BringToFront() {
  if (FWidget) FWidget->raise();
}

void TControl::SendToBack() {
  if (FWidget) FWidget->lower();
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

// Runs the handler that belongs to the event. False lets the widget handle the event itself as
// well; true ends it here, as for a shown hint or popup menu.
bool TControl::WidgetEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::Resize:
      if (OnResize) OnResize(this);
      return false;
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (OnMouseDown)
        OnMouseDown(this, ButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()), e->position().toPoint().x(),
                    e->position().toPoint().y());
      return false;
    }
    case QEvent::MouseButtonRelease: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (OnMouseUp)
        OnMouseUp(this, ButtonOf(e->button()), ShiftOf(e->modifiers()), e->position().toPoint().x(),
                  e->position().toPoint().y());
      // A click counts only if the left button is released inside the widget; Qt sends the release
      // to the pressed widget even when the pointer has left it. FWidget is tested here, after
      // OnMouseUp has run.
      if (FClickFromMouse && e->button() == Qt::LeftButton && FEnabled && FWidget &&
          FWidget->rect().contains(e->position().toPoint()))
        Click();
      return false;
    }
    // Qt sends this in place of the second press, so OnMouseDown does not run for it. The release
    // that follows still comes through the case above and can run Click a second time.
    case QEvent::MouseButtonDblClick:
      if (OnDblClick) OnDblClick(this);
      return false;
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (OnMouseMove)
        OnMouseMove(this, ShiftOf(e->modifiers(), e->buttons()), e->position().toPoint().x(), e->position().toPoint().y());
      return false;
    }
    case QEvent::ToolTip:
      if (ShowHint && !FHint.empty()) {
        Application->ActivateHint(this, static_cast<QHelpEvent*>(event)->globalPos().x(),
                                  static_cast<QHelpEvent*>(event)->globalPos().y());
        // Keeps Qt from going on to its own tool tip handling, now that Application has been given
        // the hint.
        return true;
      }
      return false;
    case QEvent::Leave:
      Application->CancelHint(this);
      return false;
    case QEvent::ContextMenu:
      if (PopupMenu) {
        auto* e = static_cast<QContextMenuEvent*>(event);
        // Set before the menu opens, so that its handlers can tell which control it was opened
        // for.
        PopupMenu->PopupComponent = this;
        PopupMenu->Popup(e->globalPos().x(), e->globalPos().y());
        return true;
      }
      return false;
    default:
      return false;
  }
}

// Runs before ~TControl deletes the widget. Clearing each child's FParent keeps a child destroyed
// later from looking for itself in a list that is gone.
TWinControl::~TWinControl() {
  // Children lose their parent; their widgets go with this control's widget.
  for (TControl* child : FControls) child->FParent = nullptr;
  FControls.clear();
}

// Lays out the children in three steps: anchored ones follow the change in size since the last
// pass, aligned ones take strips off the client area, and then nested controls whose host size is
// out of date are laid out.
void TWinControl::AlignControls() {
  QWidget* host = ChildHost();
  if (!host) return;
  const int width = host->width(), height = host->height();
  // Anchors: keep the distance to the right and bottom edges of the old client area.
  if (FLastWidth >= 0) {
    // When the host grows from 200 to 250, dw is 50: a control anchored left and right grows from
    // 80 to 130, one anchored only right moves from x 100 to 150, and one anchored only left
    // stays.
    const int dw = width - FLastWidth, dh = height - FLastHeight;
    for (TControl* c : FControls) {
      if (c->Align() != alNone || !c->Widget() || (dw == 0 && dh == 0)) continue;
      QRect g = c->Widget()->geometry();
      if (c->Anchors & akRight) {
        if (c->Anchors & akLeft) g.setWidth(std::max(0, g.width() + dw));
        else g.moveLeft(g.left() + dw);
      }
      if (c->Anchors & akBottom) {
        if (c->Anchors & akTop) g.setHeight(std::max(0, g.height() + dh));
        else g.moveTop(g.top() + dh);
      }
      c->Widget()->setGeometry(g);
    }
  }
  // Stored before the aligned controls are placed: a resize handler can start this method again,
  // and that inner pass then finds no difference and does not move anchored controls twice.
  FLastWidth = width;
  FLastHeight = height;

  // The area still free. Each strip placed shrinks it, so the first control of an alignment in
  // FControls order lies outermost.
  QRect client(0, 0, width, height);
  auto place = [&](TAlign align) {
    for (TControl* c : FControls) {
      QWidget* w = c->Widget();
      if (c->Align() != align || !c->Visible() || !w) continue;
      switch (align) {
        case alTop:
          w->setGeometry(client.left(), client.top(), client.width(), w->height());
          // The height is read again after setGeometry, because Qt may have changed it to fit the
          // widget's minimum or maximum size.
          client.setTop(client.top() + w->height());
          break;
        case alBottom:
          // QRect's bottom() and right() are the last pixel inside, hence the + 1: in a height of
          // 100 bottom() is 99, so a 20-pixel bar goes to y 80 and the new bottom is 79.
          w->setGeometry(client.left(), client.bottom() + 1 - w->height(), client.width(), w->height());
          client.setBottom(client.bottom() - w->height());
          break;
        case alLeft:
          w->setGeometry(client.left(), client.top(), w->width(), std::max(0, client.height()));
          client.setLeft(client.left() + w->width());
          break;
        case alRight:
          w->setGeometry(client.right() + 1 - w->width(), client.top(), w->width(), std::max(0, client.height()));
          client.setRight(client.right() - w->width());
          break;
        // The free area is not reduced here, so several alClient controls get the same rectangle
        // and overlap.
        case alClient:
          w->setGeometry(client.left(), client.top(), std::max(0, client.width()), std::max(0, client.height()));
          break;
        default:
          break;
      }
      // Nested controls are placed at once too: a hidden widget gets no resize event until
      // it is shown, and the VCL aligns synchronously.
      if (auto* nested = dynamic_cast<TWinControl*>(c)) nested->AlignControls();
    }
  };
  // The order decides who gets the corners: top and bottom bars span the full width, left and
  // right ones only the height between them, and alClient has to come last to get what remains.
  for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) place(a);
  // A hidden window gets no resize events: place the children's children now as well.
  for (TControl* c : FControls) {
    auto* child = dynamic_cast<TWinControl*>(c);
    QWidget* childHost = child ? child->ChildHost() : nullptr;
    // Children placed above have already stored their current size and are passed over, which
    // leaves those whose host changed in another way, such as by anchors.
    if (childHost && (childHost->width() != child->FLastWidth || childHost->height() != child->FLastHeight))
      child->AlignControls();
  }
}

// Makes the platform window on first use and returns the same handle afterwards. The control owns
// that window, whose callback holds a plain pointer to the control.
platform::WindowHandle TWinControl::Handle() {
  if (!FWindow) {
    const std::string title = ToQString(Caption()).toUtf8().toStdString();
    FWindow = std::make_unique<platform::Window>(
        [this](uint32_t message, platform::WParam w, platform::LParam l) -> platform::LResult {
          // Client-size questions are answered here and do not reach WindowProc; other messages
          // give 0 when no WindowProc is set.
          if (message == platform::kWmGetClientSize) return platform::ClientSizeAnswer(ClientWidth(), ClientHeight());
          return WindowProc ? WindowProc(message, w, l) : 0;
        },
        dynamic_cast<TCustomForm*>(this) ? title : std::string());
  }
  return FWindow->Handle();
}

// Does nothing until Handle has made the window; a form's window takes its first title from
// Caption at that moment.
void TWinControl::SetWindowTitle(const System::WideString& title) {
  if (FWindow) FWindow->SetTitle(ToQString(title).toUtf8().toStdString());
}

void TWinControl::SetFocus() {
  if (Widget()) Widget()->setFocus();
}

bool TWinControl::Focused() const { return Widget() && Widget()->hasFocus(); }

// The index counts positions after the child has been taken out: in A, B, C, moving A to 2 gives
// B, C, A. An index out of range is clamped, and a control that is not a child is ignored.
void TWinControl::SetChildIndex(TControl* child, int index) {
  auto it = std::find(FControls.begin(), FControls.end(), child);
  if (it == FControls.end()) return;
  FControls.erase(it);
  index = std::clamp(index, 0, static_cast<int>(FControls.size()));
  FControls.insert(FControls.begin() + index, child);
  AlignControls();
}

int TWinControl::ChildIndex(const TControl* child) const {
  auto it = std::find(FControls.begin(), FControls.end(), child);
  return it == FControls.end() ? -1 : static_cast<int>(it - FControls.begin());
}

bool TWinControl::WidgetEvent(QEvent* event) {
  // The children are placed first; OnResize runs later, in TControl::WidgetEvent, and so sees the
  // new layout.
  if (event->type() == QEvent::Resize) AlignControls();
  if (event->type() == QEvent::FocusIn && OnEnter) OnEnter(this);
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    auto* e = static_cast<QKeyEvent*>(event);
    uint16_t key = VirtualKeyFromQtKey(e->key());
    // Enter and Escape press the form's buttons before the control sees them.
    if (event->type() == QEvent::KeyPress)
      if (TCustomForm* form = GetParentForm(this); form && form->DialogKey(key, ShiftOf(e->modifiers()))) return true;
    auto& handler = event->type() == QEvent::KeyPress ? OnKeyDown : OnKeyUp;
    if (handler) {
      handler(this, key, ShiftOf(e->modifiers()));
      // A handler sets the key to 0 to use it up; neither OnKeyPress nor the widget sees the key
      // then.
      if (key == 0) return true;
    }
    if (event->type() == QEvent::KeyPress && OnKeyPress && !e->text().isEmpty()) {
      // OnKeyPress gets the first UTF-16 unit of the typed text; keys that produce no text do not
      // run it. As above, setting the character to 0 keeps it from the widget.
      wchar_t typed = static_cast<wchar_t>(e->text().at(0).unicode());
      OnKeyPress(this, typed);
      if (typed == 0) return true;
    }
  }
  return TControl::WidgetEvent(event);
}

namespace {
// The one widget whose painting LockWindowUpdate has stopped. QPointer becomes null when the
// widget is destroyed, so a lock cannot outlive its widget and block later ones.
QPointer<QWidget> lockedWindow;
}  // namespace

TPoint GetCursorPos() {
  const QPoint p = QCursor::pos();
  return {p.x(), p.y()};
}

void SetCursorPos(int x, int y) { QCursor::setPos(x, y); }

// Answers for Shift, Ctrl and Alt only, other keys giving 0. A held key gives -32768, just the
// high bit set, so callers can test for a negative value or for 0x8000.
int16_t GetKeyState(int virtualKey) {
  const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
  const Qt::KeyboardModifier modifier = virtualKey == 0x10   ? Qt::ShiftModifier
                                        : virtualKey == 0x11 ? Qt::ControlModifier
                                        : virtualKey == 0x12 ? Qt::AltModifier
                                                             : Qt::NoModifier;
  return modifier != Qt::NoModifier && held.testFlag(modifier) ? int16_t(-32768) : int16_t(0);
}

// Only one widget can be locked at a time: a second lock returns false until a null control
// releases the first. Releasing returns true even when nothing was locked.
bool LockWindowUpdate(TWinControl* control) {
  if (!control) {
    if (lockedWindow) {
      lockedWindow->setUpdatesEnabled(true);
      // Asks for a repaint to show what changed while updates were off.
      lockedWindow->update();
    }
    lockedWindow = nullptr;
    return true;
  }
  if (lockedWindow || !control->Widget()) return false;
  lockedWindow = control->Widget();
  lockedWindow->setUpdatesEnabled(false);
  return true;
}

THintWindow::THintWindow(TComponent* AOwner)
    : TWinControl(AOwner, new QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint)) {
  SetVisible(false);
  SetColor(clInfoBk);
}

// Takes the hint's bytes as UTF-8. FText keeps them as given, and the caption holds the decoded
// text that Paint draws.
void THintWindow::SetHintText(const System::AnsiString& text) {
  FText = text;
  TControl::SetCaption(FromQString(QString::fromUtf8(text.c_str())));
}

// Measures the text wrapped at maxWidth, then adds 6 pixels across and 2 down for the margins:
// text of 100 by 14 gives 106 by 16. The result can thus be wider than maxWidth.
TRect THintWindow::CalcHintRect(int maxWidth, const System::AnsiString& hint) {
  FCanvas.Font = Font;
  TRect r = Rect(0, 0, maxWidth, 0);
  DrawText(FCanvas, FromQString(QString::fromUtf8(hint.c_str())), r, DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK);
  r.Right += 6;
  r.Bottom += 2;
  return r;
}

void THintWindow::ActivateHint(const TRect& rect, const System::AnsiString& hint) {
  SetHintText(hint);
  if (!Widget()) return;
  // The size is kept to at least 1 by 1 for an empty rectangle. Resizing, moving and showing the
  // widget raise the events on which WidgetEvent calls KeepOnScreen.
  Widget()->setGeometry(rect.Left, rect.Top, std::max(rect.Width(), 1), std::max(rect.Height(), 1));
  Widget()->show();
  Widget()->update();
}

// Only hides the widget and keeps it, so ActivateHint can show the same window again.
void THintWindow::ReleaseHandle() {
  if (Widget()) Widget()->hide();
}

void THintWindow::Paint() {
  FCanvas.Brush.Color = Color();
  FCanvas.FillRect(ClientRect());
  FCanvas.Font = Font;
  FCanvas.Font.Color = clInfoText;
  TRect r = Rect(2, 0, Width(), Height());
  DrawText(FCanvas, Caption(), r, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
}

// Draws the frame after Paint has filled the window. The brush must be clear so that Rectangle
// does not cover the text, and is made solid again because Paint fills with the same canvas.
void THintWindow::NCPaint() {
  FCanvas.Pen.Color = clBlack;
  FCanvas.Brush.Style = bsClear;
  FCanvas.Rectangle(0, 0, Width(), Height());
  FCanvas.Brush.Style = bsSolid;
}

// A hint near the screen's right or bottom edge is moved inside: to the left, or above the
// pointer (not under it, where it would take the pointer from the control).
void THintWindow::KeepOnScreen() {
  QWidget* widget = Widget();
  if (!widget) return;
  const QRect at = widget->geometry();
  // No screen is found when the hint's corner lies outside them all, and the primary screen is
  // used instead.
  QScreen* screen = QGuiApplication::screenAt(at.topLeft());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->geometry();
  // On a screen with x from 0 to 1919, a 200-pixel hint at 1800 moves to 1919 + 1 - 200 = 1720.
  // The outer max keeps the left edge visible when the hint is wider than the screen.
  const int left = std::max(area.left(), std::min(at.left(), area.right() + 1 - at.width()));
  int top = at.top();
  // With the pointer at y 1070, a 20-pixel hint that would pass the bottom goes to 1070 - 20 - 4 =
  // 1046, which leaves a gap of 4 above the pointer.
  if (at.bottom() > area.bottom()) top = std::max(area.top(), QCursor::pos().y() - at.height() - 4);
  // Moving raises another Move event and so another call; moving only on a difference lets that
  // second call end the matter.
  if (left != at.left() || top != at.top()) widget->move(left, top);
}

bool THintWindow::WidgetEvent(QEvent* event) {
  if ((event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show) && Widget())
    KeepOnScreen();
  if (event->type() == QEvent::Paint && Widget()) {
    QPainter painter(Widget());
    // The canvas can use this painter only during the paint event, so it is unbound below before
    // the painter is destroyed at the end of the block.
    FCanvas.BindPainter(&painter);
    Paint();
    NCPaint();
    FCanvas.BindPainter(nullptr);
    return true;
  }
  return TWinControl::WidgetEvent(event);
}

