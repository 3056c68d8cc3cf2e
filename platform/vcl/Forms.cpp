/*
 * Gives a program its top-level windows, monitor and cursor lists, hints, message boxes and
 * application-wide key and wheel handlers, all on top of Qt. Forms register themselves with the
 * one screen object when made and leave it when destroyed, and the first one made becomes the main
 * form. A modal form runs a nested event loop that ends through SetModalResult, while closing a
 * main form that is not modal ends the application's loop. Monitor queries rebuild the monitor
 * list from Qt, so a monitor pointer lasts only until the next query. Cursors are made on first
 * use and then kept.
 */
#include "platform/vcl/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QEventLoop>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>

#include "platform/vcl/DesktopIcon.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/windows/Application.h"
#include "platform/vcl/PopupFocus.h"

namespace {

// The Application and Screen pointers below are plain addresses of these two objects, so they are
// set before any constructor in the program runs.
TApplication theApplication;
TScreen theScreen;

// Win32 rectangles exclude their right and bottom edges, while QRect::right() is left + width - 1.
// Adding the width gives the excluded edge: a 1920 wide screen at 0 has right() 1919 and gets
// Right 1920.
TRect FromQRect(const QRect& r) { return Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()); }

// A dialog stands whole within the work area of the monitor it was placed on: at a large scale
// on a small screen its designed size passes the screen, and centred it stood partly off it, its
// columns and buttons out of reach (the patient navigator at (-528,-68) at scale 2 on 1280 x 1024).
// Larger than the work area, it is made as large as the area; then it is moved onto it. Only
// dialogs: a main or tool window keeps the size it is given, larger than the screen or not.
void FitOnWorkArea(TCustomForm& form) {
  const TRect bounds = form.BoundsRect();
  // The centre of the form picks the monitor. A centre that lies on no monitor gives the nearest
  // one, and null comes back only when there are no monitors.
  TMonitor* monitor = Screen->MonitorFromPoint(Point(bounds.Left + bounds.Width() / 2, bounds.Top + bounds.Height() / 2));
  if (monitor == nullptr) return;
  const TRect area = monitor->WorkareaRect;
  if (area.Width() <= 0 || area.Height() <= 0) return;
  // The size is cut before the position is clamped, so area.Right - width is never less than
  // area.Left, which std::clamp requires. A dialog 1400 wide at -60 in an area from 0 to 1280
  // becomes 1280 wide, and its left is clamped between 0 and 0.
  const int width = std::min(bounds.Width(), area.Width());
  const int height = std::min(bounds.Height(), area.Height());
  const int left = std::clamp(bounds.Left, area.Left, area.Right - width);
  const int top = std::clamp(bounds.Top, area.Top, area.Bottom - height);
  if (left != bounds.Left || top != bounds.Top || width != bounds.Width() || height != bounds.Height())
    form.SetBounds(left, top, width, height);
}

}  // namespace

TApplication* Application = &theApplication;
TScreen* Screen = &theScreen;

// ---- TCustomForm ----

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner, new QWidget(nullptr, Qt::Window)) {
  SetVisible(false);
  // Hints come up over a window that is not the active one too: Qt asks for them only in the
  // active window otherwise, and a window shown without a window manager never becomes one.
  Widget()->setAttribute(Qt::WA_AlwaysShowToolTips);
  // Its menus and combo-box lists stay open when a window manager moves the focus.
  KeepPopupsThroughFocusMoves();
  Widget()->resize(320, 240);
  // GetParentForm finds forms through this list, so a form must be in it for as long as it has a
  // window.
  Screen->FForms.push_back(this);
  if (!Application->MainForm) Application->MainForm = this;
}

// OnDestroy runs first, while the form is still listed and its widget still exists. Clearing
// MainForm at the end keeps the application from holding a dead pointer; no other form takes its
// place.
TCustomForm::~TCustomForm() {
  if (OnDestroy) OnDestroy(this);
  if (FLoop) FLoop->quit();
  auto& forms = Screen->FForms;
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
  if (Application->MainForm == this) Application->MainForm = nullptr;
}

void TCustomForm::SetCaption(const System::WideString& caption) {
  TWinControl::SetCaption(caption);
  if (Widget()) Widget()->setWindowTitle(ToQString(caption));
  SetWindowTitle(caption);
}

// OnShow and OnHide run only on a real change. Showing a form that is already visible goes
// straight to the base class, without placing it again or running OnShow.
void TCustomForm::SetVisible(bool visible) {
  const bool was = Visible();
  if (visible && !was) {
    // As on the VCL, the show handler runs before the window is on the screen: what it shows
    // modally (a start-up question) comes first, and the form appears once it returns. The
    // form counts as visible meanwhile.
    PlaceByPosition();
    // A form shown modally is a dialog.
    if (Widget() && Widget()->windowModality() != Qt::NonModal) FitOnWorkArea(*this);
    // From here Visible() is true although nothing is on the screen yet. The test after OnShow
    // depends on this: it can then only be false if the handler hid the form.
    MarkVisible();
    // The children are laid out at the size settled above, before OnShow can look at them.
    AlignControls();
    if (OnShow) OnShow(this);
    // The handler hid the form again (or closed it): it stays off the screen.
    if (!Visible()) return;
    TWinControl::SetVisible(true);
    return;
  }
  TWinControl::SetVisible(visible);
  if (!visible && was && OnHide) OnHide(this);
}

// Runs each time a hidden form is shown, so a centred form that the user moved is centred again.
// Without a main form or owner to centre on, it falls back to the first monitor's work area: a 400
// x 300 form in 1920 x 1040 goes to (760, 370). Without a monitor it goes to (0, 0).
void TCustomForm::PlaceByPosition() {
  if (Position != poScreenCenter && Position != poMainFormCenter && Position != poOwnerFormCenter) return;
  TRect area = Screen->Monitors(0) ? Screen->Monitors(0)->WorkareaRect : Rect(0, 0, Width(), Height());
  auto* owner = dynamic_cast<TCustomForm*>(Owner());
  if (Position == poMainFormCenter && Application->MainForm && Application->MainForm != this)
    area = Application->MainForm->BoundsRect();
  if (Position == poOwnerFormCenter && owner) area = owner->BoundsRect();
  SetBounds(area.Left + (area.Width() - Width()) / 2, area.Top + (area.Height() - Height()) / 2, Width(), Height());
}

void TCustomForm::Show() {
  SetVisible(true);
  if (Widget()) {
    Widget()->raise();
    Widget()->activateWindow();
  }
}

void TCustomForm::Minimize() { Widget()->showMinimized(); }

void TCustomForm::Close() {
  // A handler called below may call Close again; the flag makes that inner call return at once
  // instead of asking the handlers a second time from within themselves.
  if (FClosing) return;
  FClosing = true;
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  if (canClose) {
    if (Modal()) {
      // SetModalResult runs OnClose and ends the loop for a modal form, so this branch does
      // neither. A result that is already set is kept.
      if (FModalResult == mrNone) SetModalResult(mrCancel);
    } else {
      TCloseAction action = caHide;
      if (OnClose) OnClose(this, action);
      if (action == caHide || action == caFree) SetVisible(false);
      if (action == caFree) {
        FClosing = false;
        QObject* guard = Widget();
        // The deletion is queued because Close is often called from one of the form's own event
        // handlers, which must return before the object goes. With the widget as context, Qt drops
        // the call if the widget is destroyed first.
        QMetaObject::invokeMethod(guard, [this] { delete this; }, Qt::QueuedConnection);
        return;
      }
      if (Application->MainForm == this && action != caNone) Application->Terminate();
    }
  }
  FClosing = false;
}

// The modality must be set before Show: SetVisible reads it to decide whether to fit the form on
// the work area. It is reset at the end so that a later plain Show does not treat the form as a
// dialog.
int TCustomForm::ShowModal() {
  QEventLoop loop;
  FModalResult = mrNone;
  if (Widget()) Widget()->setWindowModality(Qt::ApplicationModal);
  Show();
  // The loop is set only after Show, so a result given by OnShow is just stored and the loop below
  // is never entered. Up to this point Modal() is false.
  FLoop = &loop;
  if (FModalResult == mrNone) loop.exec();
  FLoop = nullptr;
  if (Widget()) {
    SetVisible(false);
    Widget()->setWindowModality(Qt::NonModal);
  }
  return FModalResult;
}

// Outside a modal loop this only stores the number. Inside one, a result other than mrNone asks
// OnCloseQuery; a refusal puts mrNone back and the loop goes on. Otherwise OnClose runs and
// ShowModal returns the result once the current event handler has finished.
void TCustomForm::SetModalResult(int result) {
  FModalResult = result;
  if (result != mrNone && FLoop) {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    if (!canClose) {
      FModalResult = mrNone;
      return;
    }
    TCloseAction action = caHide;
    if (OnClose) OnClose(this, action);
    FLoop->quit();
  }
}

void TCustomForm::SetBorderStyle(TBorderStyle style) {
  if (!Widget()) return;
  // The whole set of window flags is built anew and replaces the old one, so a stay-on-top flag
  // has to be set after the border style. Qt also hides a window whose flags change, so call this
  // before showing the form.
  Qt::WindowFlags flags = Qt::Window;
  if (style == bsNone) flags |= Qt::FramelessWindowHint;
  if (style == bsDialog || style == bsSingle) flags |= Qt::MSWindowsFixedSizeDialogHint;
  if (style == bsToolWindow || style == bsSizeToolWin) flags = Qt::Tool;
  Widget()->setWindowFlags(flags);
}

void TCustomForm::SetFormStyle(TFormStyle style) {
  if (Widget()) Widget()->setWindowFlag(Qt::WindowStaysOnTopHint, style == fsStayOnTop);
}

bool TCustomForm::WidgetEvent(QEvent* event) {
  if (event->type() == QEvent::Close) {
    // Ignoring the event keeps Qt from hiding the window itself. Close then decides, so the
    // window's close button passes through the same handlers as a call from the program.
    event->ignore();
    Close();
    return true;
  }
  if (event->type() == QEvent::WindowActivate && OnActivate) OnActivate(this);
  return TWinControl::WidgetEvent(event);
}

namespace {

constexpr uint16_t kVkReturn = 0x0D, kVkEscape = 0x1B;

// The first control below `parent`, depth first in the order of the controls, that `match` takes.
template <typename Match>
TControl* FindControl(const TWinControl* parent, const Match& match) {
  // A container is tested before its children, and its children before its next sibling. Controls
  // that are not TWinControl have no children to search.
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* control = parent->Controls(i);
    if (match(control)) return control;
    if (auto* nested = dynamic_cast<const TWinControl*>(control))
      if (TControl* found = FindControl(nested, match)) return found;
  }
  return nullptr;
}

// The control and every parent up to the form are visible and enabled (the VCL's CanFocus).
bool CanFocus(const TControl* control, const TCustomForm* form) {
  // The form itself is tested too, so nothing on a hidden or disabled form passes. A chain of
  // parents that ends without meeting the form gives false.
  for (const TControl* c = control; c; c = c->Parent()) {
    if (!c->Visible() || !c->Enabled()) return false;
    if (c == form) return true;
  }
  return false;
}

}  // namespace

TCustomForm* GetParentForm(const TControl* control) {
  // Goes by Qt's top-level window instead of the chain of Parent() calls. A null control, one
  // without a widget, or one in a window that belongs to no listed form gives null.
  QWidget* window = control && control->Widget() ? control->Widget()->window() : nullptr;
  if (!window) return nullptr;
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (Screen->Forms(i)->Widget() == window) return Screen->Forms(i);
  return nullptr;
}

bool TCustomForm::DialogKey(uint16_t key, TShiftState shift) {
  if ((key != kVkReturn && key != kVkEscape) || (shift & (ssShift | ssCtrl | ssAlt)) || !Widget()) return false;
  QWidget* focus = Widget()->focusWidget();
  // A control may be built from several Qt widgets with the focus on an inner one, so a widget
  // below the control's own counts as well.
  auto holdsFocus = [focus](const TControl* c) {
    return focus && c->Widget() && (c->Widget() == focus || c->Widget()->isAncestorOf(focus));
  };
  TButton* button = nullptr;
  if (key == kVkReturn) {
    if (FindControl(this, [&](TControl* c) { return dynamic_cast<TMemo*>(c) && holdsFocus(c); })) return false;
    // The focused button wins over the Default one. It is found here without the CanFocus test,
    // which is why that test is repeated before the click.
    button = dynamic_cast<TButton*>(FindControl(this, [&](TControl* c) { return dynamic_cast<TButton*>(c) && holdsFocus(c); }));
    if (!button)
      button = dynamic_cast<TButton*>(FindControl(this, [&](TControl* c) {
        auto* b = dynamic_cast<TButton*>(c);
        return b && b->Default && CanFocus(b, this);
      }));
  } else {
    button = dynamic_cast<TButton*>(FindControl(this, [&](TControl* c) {
      auto* b = dynamic_cast<TButton*>(c);
      return b && b->Cancel && CanFocus(b, this);
    }));
  }
  if (!button || !CanFocus(button, this)) return false;
  button->Click();
  return true;
}

TFrame::TFrame(TComponent* AOwner) : TWinControl(AOwner, new QWidget) { Widget()->resize(320, 240); }

// ---- TScreen ----

void TScreen::Refresh() {
  // The list is rebuilt on each query, so changes of the screen layout are seen at once. Pointers
  // returned by Monitors and MonitorFromPoint become invalid with the next query; copy the
  // rectangles needed.
  FMonitors.clear();
  if (const std::vector<TRect>& standIns = screen_detail::StandInMonitors(); !standIns.empty()) {
    for (size_t i = 0; i < standIns.size(); ++i)
      FMonitors.push_back(TMonitor{static_cast<int>(i), standIns[i], standIns[i], i == 0, {}});
    Number();
    return;
  }
  if (!qApp) return;
  const QList<QScreen*> screens = QGuiApplication::screens();
  for (qsizetype i = 0; i < screens.size(); ++i)
    FMonitors.push_back(TMonitor{static_cast<int>(i), FromQRect(screens[i]->geometry()),
                                 FromQRect(screens[i]->availableGeometry()),
                                 screens[i] == QGuiApplication::primaryScreen(), {}});
  // The primary monitor comes first, as Win32 lists it.
  std::stable_partition(FMonitors.begin(), FMonitors.end(), [](const TMonitor& m) { return m.Primary; });
  Number();
}

void TScreen::Number() {
  // Runs after the primary monitor has been moved to the front, so the numbers follow the final
  // order. A primary screen that Qt lists second is first stored with number 1 and ends up as
  // number 0, with the name ending in DISPLAY1.
  for (size_t i = 0; i < FMonitors.size(); ++i) {
    FMonitors[i].MonitorNum = static_cast<int>(i);
    FMonitors[i].DeviceName = L"\\\\.\\DISPLAY" + std::to_wstring(i + 1);
  }
}

int GetSystemMetrics(int index) {
  // The desktop is taken before the primary monitor because both calls rebuild the list; the other
  // way round, `primary` would point into the old one.
  const TRect desktop = Screen->DesktopRect();
  TMonitor* primary = Screen->Monitors(0);
  switch (index) {
    case SM_CXSCREEN: return primary ? primary->Width() : 0;
    case SM_CYSCREEN: return primary ? primary->Height() : 0;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return 13;
    case SM_XVIRTUALSCREEN: return desktop.Left;
    case SM_YVIRTUALSCREEN: return desktop.Top;
    case SM_CXVIRTUALSCREEN: return desktop.Width();
    case SM_CYVIRTUALSCREEN: return desktop.Height();
    case SM_CMONITORS: return Screen->MonitorCount();
    default: return 0;
  }
}

int TScreen::MonitorCount() {
  Refresh();
  return static_cast<int>(FMonitors.size());
}

TMonitor* TScreen::Monitors(int index) {
  Refresh();
  return index >= 0 && index < static_cast<int>(FMonitors.size()) ? &FMonitors[static_cast<size_t>(index)] : nullptr;
}

TMonitor* TScreen::MonitorFromPoint(const TPoint& point) {
  Refresh();
  TMonitor* best = nullptr;
  long bestDistance = 0;
  for (auto& m : FMonitors) {
    if (PtInRect(m.BoundsRect, point)) return &m;
    // The distance on an axis is 0 between the edges. The right edge is excluded, hence the + 1:
    // for a monitor from 0 to 1920, x = 1920 is 1 pixel away and x = -5 is 5 away. Squares are
    // compared, and on a tie the earlier monitor stays.
    const long dx = point.x < m.BoundsRect.Left ? m.BoundsRect.Left - point.x
                    : point.x >= m.BoundsRect.Right ? point.x - m.BoundsRect.Right + 1 : 0;
    const long dy = point.y < m.BoundsRect.Top ? m.BoundsRect.Top - point.y
                    : point.y >= m.BoundsRect.Bottom ? point.y - m.BoundsRect.Bottom + 1 : 0;
    if (!best || dx * dx + dy * dy < bestDistance) {
      best = &m;
      bestDistance = dx * dx + dy * dy;
    }
  }
  return best;
}

TRect TScreen::DesktopRect() {
  Refresh();
  if (FMonitors.empty()) return {};
  // Starts from a real monitor, since an empty rectangle would always draw (0, 0) into the union.
  // A 1920 wide primary at 0 with a 1280 wide monitor to its left gives Left -1280 and width 3200.
  TRect r = FMonitors[0].BoundsRect;
  for (const auto& m : FMonitors) {
    r.Left = std::min(r.Left, m.BoundsRect.Left);
    r.Top = std::min(r.Top, m.BoundsRect.Top);
    r.Right = std::max(r.Right, m.BoundsRect.Right);
    r.Bottom = std::max(r.Bottom, m.BoundsRect.Bottom);
  }
  return r;
}

std::vector<TRect>& screen_detail::StandInMonitors() {
  static std::vector<TRect> monitors;
  return monitors;
}

void TScreen::SetCursorSource(TCursor index, std::function<std::shared_ptr<QCursor>()> make) {
  if (index <= 0) return;
  // The cursor already made is dropped, so the next CursorFor uses the new source. An empty `make`
  // removes the source as well, and the number then shows the arrow.
  FCursors.erase(index);
  if (make) FCursorSources[index] = std::move(make);
  else FCursorSources.erase(index);
}

void TScreen::MakePendingCursor(TCursor index) const {
  auto source = FCursorSources.find(index);
  if (source == FCursorSources.end()) return;
  // The source is taken out of the map before it runs, so it runs at most once: a failed one is
  // not tried again, and a nested request for the same number finds nothing pending.
  const auto make = std::move(source->second);
  FCursorSources.erase(source);
  if (std::shared_ptr<QCursor> cursor = make()) FCursors[index] = std::move(cursor);
}

// Making a cursor removes its source from the map even when it fails, so the loop below comes to
// an end.
void TScreen::MakePendingCursors() {
  if (!qApp) FCursorSources.clear();  // no cursor can be made without the application any more
  while (!FCursorSources.empty()) MakePendingCursor(FCursorSources.begin()->first);
}

QCursor TScreen::CursorFor(TCursor index) const {
  switch (index) {
    case crNone: return QCursor(Qt::BlankCursor);
    case crCross: return QCursor(Qt::CrossCursor);
    case crIBeam: return QCursor(Qt::IBeamCursor);
    case crSizeNESW: return QCursor(Qt::SizeBDiagCursor);
    case crSizeNS: return QCursor(Qt::SizeVerCursor);
    case crSizeNWSE: return QCursor(Qt::SizeFDiagCursor);
    case crSizeWE: return QCursor(Qt::SizeHorCursor);
    case crUpArrow: return QCursor(Qt::UpArrowCursor);
    case crHourGlass: return QCursor(Qt::WaitCursor);
    case crDrag: return QCursor(Qt::DragCopyCursor);
    case crNoDrop:
    case crNo: return QCursor(Qt::ForbiddenCursor);
    case crHSplit: return QCursor(Qt::SplitHCursor);
    case crVSplit: return QCursor(Qt::SplitVCursor);
    case crAppStart: return QCursor(Qt::BusyCursor);
    case crHelp: return QCursor(Qt::WhatsThisCursor);
    case crHandPoint: return QCursor(Qt::PointingHandCursor);
    case crSizeAll: return QCursor(Qt::SizeAllCursor);
    default: break;
  }
  // Only numbers outside the standard list get here. A pending cursor is made now and found in the
  // map just after.
  MakePendingCursor(index);
  auto it = FCursors.find(index);
  return it != FCursors.end() ? *it->second : QCursor(Qt::ArrowCursor);
}

std::shared_ptr<QCursor> LoadCursorResource(platform::ResourceModuleHandle module, const System::WideString& name) {
  platform::ResourceHandle resource = platform::FindResource(module, name, platform::rt::Cursor);
  if (!resource) return nullptr;
  const auto* data = static_cast<const uint8_t*>(platform::LoadResource(module, resource));
  const uint32_t size = platform::SizeofResource(module, resource);
  // A .cur file: the icon directory with type 2, whose entry holds the hot spot.
  if (size < 22 || data[0] || data[1] || data[2] != 2 || data[3] || (data[4] | data[5]) == 0) return nullptr;
  // The check above ensures the 6-byte header and the first 16-byte entry are there. The hot spot
  // is two little-endian words: bytes 0x10, 0x00 give 16. It must be read here, because a decoded
  // icon image does not carry it.
  const int hotX = data[10] | (data[11] << 8), hotY = data[12] | (data[13] << 8);
  // The byte array is a copy, so changing the type below leaves the module's data as it was.
  QByteArray icon(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  icon[2] = 1;  // read as an icon file, which has the same layout
  QImage image;
  if (!image.loadFromData(icon, "ICO")) return nullptr;
  return std::make_shared<QCursor>(QPixmap::fromImage(image), hotX, hotY);
}

bool DrawSmallFileIcon(const System::AnsiString& path, int index, int width, int height, TBitmap* bitmap) {
  if (path.empty() || index < 0) return false;
  QImage icon;
  platform::ResourceModuleHandle module = platform::LoadResourceModule(path);
  if (!module) module = platform::LoadResourceModule(path + ".res");
  if (module) {
    int at = 0;
    platform::EnumResourceNames(module, platform::rt::Icon,
                                [&](platform::ResourceModuleHandle m, const platform::ResourceId&,
                                    const platform::ResourceId& name) {
                                  // Returning true goes on to the next icon and false stops. For
                                  // index 2 the first two icons are counted and passed over, and
                                  // the third is decoded.
                                  if (at++ != index) return true;
                                  platform::ResourceHandle r = platform::FindResource(m, name, platform::rt::Icon);
                                  const auto* data = static_cast<const char*>(platform::LoadResource(m, r));
                                  QByteArray bytes(data, static_cast<qsizetype>(platform::SizeofResource(m, r)));
                                  // Decoding happens inside the callback, while the module is
                                  // still loaded; the image no longer needs it afterwards.
                                  icon.loadFromData(bytes, "ICO");
                                  return false;
                                });
    platform::FreeResourceModule(module);
  }
  // A Linux program carries no icon of its own: the desktop's icon for it, the first one only.
  if (icon.isNull() && index == 0) icon = DesktopProgramIcon(path, 16);
  // Nothing has touched the bitmap up to here, which keeps it unchanged on failure.
  if (icon.isNull() || !bitmap) return false;
  // The small size: 16 x 16, as the shell's small icons.
  const QImage small = icon.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // The bitmap takes the size asked for, but the icon stays 16 x 16 in its top left corner: in a
  // 20 x 20 bitmap, 4 pixels at the right and bottom are not drawn on.
  bitmap->SetSize(width, height);
  bitmap->SetPixelFormat(pf32bit);
  QPainter painter(&bitmap->Image());
  painter.drawImage(0, 0, small);
  return true;
}

// ---- TApplication ----

void TApplication::Initialize() { platform::Application::AwaitFontConfiguration(); }

void TApplication::Run() {
  if (MainForm) MainForm->Show();
  // Showing the main form may already have called Terminate. Qt forgets a quit() made before
  // exec() starts, so without the flag the loop would run on.
  if (!FTerminated) QApplication::exec();
}

void TApplication::Terminate() {
  FTerminated = true;
  if (qApp) QCoreApplication::quit();
}

void TApplication::ProcessMessages() {
  if (!qApp) return;
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

namespace {
// A count and not a flag, so scopes can nest: with two open, the end of the inner one leaves 1 and
// Active() stays true.
int teardownDepth = 0;  // GUI thread only
}

TTeardownMessages::TTeardownMessages() { ++teardownDepth; }
TTeardownMessages::~TTeardownMessages() { --teardownDepth; }
bool TTeardownMessages::Active() { return teardownDepth > 0; }

void TApplication::ActivateHint(TControl* control, int x, int y) {
  if (!ShowHint || !control) return;
  if (!FHint) {
    // The hint window goes before the application object does.
    qAddPostRoutine([] { Application->ReleaseHintWindow(); });
    // Made at the first hint and reused until ReleaseHintWindow frees it, so a HintWindowClass set
    // after that moment has no effect before then.
    FHint.reset(HintWindowClass ? HintWindowClass(nullptr) : new THintWindow(nullptr));
    FHintTimer = std::make_unique<QTimer>();
    FHintTimer->setSingleShot(true);
    QObject::connect(FHintTimer.get(), &QTimer::timeout, FHintTimer.get(), [this] { CancelHint(); });
  }
  FHintControl = control;
  // The window receives the 8-bit text, as WM_SETTEXT hands it over.
  const System::AnsiString text = ToQString(control->Hint()).toUtf8().toStdString();
  TRect r = FHint->CalcHintRect(300, text);
  // Puts the hint below the mouse point instead of under the cursor. At (100, 200), a text of 80 x
  // 16 gets the rectangle (100, 220, 180, 236).
  const int dy = 20;
  FHint->ActivateHint(Rect(x, y + dy, x + r.Width(), y + dy + r.Height()), text);
  // Starting a running timer restarts it, so a hint that replaces another gets its full pause.
  FHintTimer->start(HintHidePause);
}

void TApplication::ReleaseHintWindow() {
  FHintTimer.reset();
  FHint.reset();
  FHintControl = nullptr;
}

void TApplication::CancelHint(TControl* control) {
  // A given control hides the hint only if the hint is its own, so a late call for the control the
  // mouse has left does not remove the next one's hint. Without a control, whatever hint is up
  // goes.
  if (!FHint || (control && control != FHintControl)) return;
  FHint->ReleaseHandle();
  FHintControl = nullptr;
}

void TApplication::BringToFront() {
  if (MainForm && MainForm->Widget()) {
    MainForm->Widget()->raise();
    MainForm->Widget()->activateWindow();
  }
}

message_box_detail::Answers& message_box_detail::Given() {
  static Answers answers;
  return answers;
}

void AttachTitleDrag(TCustomForm* form, TControl* bar, std::initializer_list<TControl*> parts) {
  // Shared by both handlers and kept alive by them. The form is held as a bare pointer, so it must
  // live as long as the bar can receive mouse moves.
  auto origin = std::make_shared<TPoint>();
  bar->OnMouseDown = [bar, origin](TObject*, TMouseButton button, TShiftState, int x, int y) {
    if (button == mbLeft) *origin = bar->ClientToScreen({x, y});
  };
  bar->OnMouseMove = [form, bar, origin](TObject*, TShiftState shift, int x, int y) {
    if (!(shift & ssLeft)) return;
    // Screen coordinates are needed because the bar moves along with the form. From an origin of
    // (500, 300), a cursor now at (507, 298) moves the form by +7, -2, and that position becomes
    // the origin for the next move.
    const TPoint now = bar->ClientToScreen({x, y});
    form->SetBounds(form->Left() + now.x - origin->x, form->Top() + now.y - origin->y, form->Width(), form->Height());
    *origin = now;
    form->Repaint();
  };
  for (TControl* part : parts)
    if (part->Widget()) part->Widget()->setAttribute(Qt::WA_TransparentForMouseEvents);
}

int TApplication::MessageBox(const System::WideString& text, const System::WideString& caption, uint32_t flags,
                             std::function<void()>* end) {
  // A prepared answer is used up from the front of the queue, and no box is made; `end` is then
  // left untouched.
  if (message_box_detail::Answers& given = message_box_detail::Given(); !given.results.empty()) {
    const int answer = given.results.front();
    given.results.pop_front();
    given.flags.push_back(flags);
    return answer;
  }
  QMessageBox box;
  box.setWindowTitle(ToQString(caption.empty() ? Title : caption));
  box.setText(ToQString(text));
  // The icon is a number in its own four bits, not a set of flags: 0x30 (warning) contains the
  // bits of 0x10 and 0x20, so the whole value is compared. Flags 0x134 mean the warning icon,
  // button set 4 (Yes and No) and the second button as default.
  const uint32_t icon = flags & 0xF0;
  box.setIcon(icon == MB_ICONERROR ? QMessageBox::Critical : icon == MB_ICONQUESTION ? QMessageBox::Question
              : icon == MB_ICONWARNING ? QMessageBox::Warning : icon == MB_ICONINFORMATION ? QMessageBox::Information
              : QMessageBox::NoIcon);
  std::vector<std::pair<QMessageBox::StandardButton, int>> buttons;
  switch (flags & 0xF) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE:
      buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
      break;
    case MB_YESNOCANCEL: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
  }
  QMessageBox::StandardButtons set;
  for (auto& b : buttons) set |= b.first;
  box.setStandardButtons(set);
  if ((flags & MB_DEFBUTTON2) && buttons.size() > 1) box.setDefaultButton(buttons[1].first);
  bool ended = false;
  if (end != nullptr)
    *end = [&box, &ended] {
      ended = true;
      box.done(QMessageBox::NoButton);
    };
  const int chosen = box.exec();
  if (end != nullptr) *end = nullptr;
  if (ended) return IDCANCEL;
  for (auto& b : buttons)
    if (b.first == chosen) return b.second;
  // No listed button matches the result: a box with a single button counts as confirmed, others as
  // cancelled.
  return buttons.size() == 1 ? IDOK : IDCANCEL;
}

// ---- TApplicationEvents ----

namespace {

// Installed on the application, so it sees events before the widget they are meant for; returning
// true stops them there. Keys and wheel turns are remembered separately, so one does not disturb
// the recognition of the other.
class ShortCutFilter : public QObject {
 public:
  explicit ShortCutFilter(TApplicationEvents* owner) : owner_(owner) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Wheel && watched->isWidgetType()) return Wheel(static_cast<QWidget*>(watched), event);
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    // A key the focused widget ignores travels on to its parents: see it once. A new key press
    // may reuse the last one's address, so its time tells them apart.
    auto* widget = static_cast<QWidget*>(watched);
    auto* e = static_cast<QKeyEvent*>(event);
    // An ignored key in an edit on a panel comes first for the edit, then for the panel, which is
    // an ancestor of the last widget and is skipped. The last widget is updated at each step, so
    // the panel's parent is recognised too. If that widget is destroyed, its pointer turns null.
    const bool propagated =
        event == last_ && e->timestamp() == last_time_ && last_widget_ && widget->isAncestorOf(last_widget_);
    last_ = event;
    last_time_ = e->timestamp();
    last_widget_ = widget;
    if (propagated) return false;
    const uint16_t key = VirtualKeyFromQtKey(e->key());
    return key != 0 && owner_->ShortCut(key, ShiftOfQt(e->modifiers()));
  }

 private:
  // A wheel turn reaches OnMessage once as WM_MOUSEWHEEL: wParam's high word the delta,
  // lParam the screen point (x low, y high); a handled turn goes no further.
  bool Wheel(QWidget* widget, QEvent* event) {
    auto* e = static_cast<QWheelEvent*>(event);
    const bool propagated = event == last_wheel_ && e->timestamp() == last_wheel_time_ && last_wheel_widget_ &&
                            widget->isAncestorOf(last_wheel_widget_);
    last_wheel_ = event;
    last_wheel_time_ = e->timestamp();
    last_wheel_widget_ = widget;
    if (propagated || !owner_->OnMessage) return false;
    const QPoint p = e->globalPosition().toPoint();
    // Going through 16 bits keeps the sign within the high word: a turn of -120 becomes 0xFF88 and
    // wParam 0xFF880000.
    const auto delta = static_cast<uint16_t>(static_cast<int16_t>(e->angleDelta().y()));
    const auto wParam = static_cast<platform::WParam>(static_cast<uint32_t>(delta) << 16);
    // Each coordinate is cut to 16 bits first, or a negative x would overwrite the y half. Point
    // (100, -20) gives 0xFFEC0064, so a handler must read both halves as signed.
    const auto lParam = static_cast<platform::LParam>((static_cast<uint32_t>(static_cast<uint16_t>(p.y())) << 16) |
                                                      static_cast<uint16_t>(p.x()));
    bool handled = false;
    owner_->OnMessage(0x020A, wParam, lParam, handled);
    return handled;
  }

  TApplicationEvents* owner_;
  const QEvent* last_ = nullptr;
  quint64 last_time_ = 0;
  QPointer<QWidget> last_widget_;
  const QEvent* last_wheel_ = nullptr;
  quint64 last_wheel_time_ = 0;
  QPointer<QWidget> last_wheel_widget_;
};

}  // namespace

TApplicationEvents::TApplicationEvents(TComponent* AOwner) : TComponent(AOwner), FFilter(new ShortCutFilter(this)) {
  // Without an application object no filter is installed, and only direct calls of ShortCut reach
  // the handler.
  if (qApp) qApp->installEventFilter(FFilter);
}

// Qt takes an event filter off the application when the filter object is destroyed, so it needs no
// removal here.
TApplicationEvents::~TApplicationEvents() { delete FFilter; }

bool TApplicationEvents::ShortCut(uint16_t key, TShiftState shift) {
  bool handled = false;
  if (OnShortCut) OnShortCut(key, shift, handled);
  return handled;
}

void TCustomForm::SetAlphaBlend(bool on) {
  FAlphaBlend = on;
  Widget()->setWindowOpacity(on ? FAlphaBlendValue / 255.0 : 1.0);
}

void TCustomForm::SetAlphaBlendValue(int value) {
  // The value is clamped and kept even while blending is off, and SetAlphaBlend(true) applies it
  // later: 300 is stored as 255, and 128 gives an opacity of about 0.5.
  FAlphaBlendValue = std::clamp(value, 0, 255);
  if (FAlphaBlend) Widget()->setWindowOpacity(FAlphaBlendValue / 255.0);
}
