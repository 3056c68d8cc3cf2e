/*
 * Shows frames from a shared surface and turns Qt events into Win32-style messages. A
 * surface-changed message carries a generation number; it makes the panel open that surface if
 * needed, note the newest frame and repaint at once. Painting then reads the pixels straight from
 * the shared memory, and until a first frame is taken the ordinary panel painting is used. Mouse,
 * wheel, resize and paint events go to the overridable `PanelProc`.
 */
#include "platform/vcl/SurfacePanel.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>

#include "platform/windows/SharedSurface.h"

namespace {
constexpr uint32_t kWmSize = 0x0005, kWmMouseMove = 0x0200, kWmLButtonDown = 0x0201, kWmLButtonUp = 0x0202,
                   kWmLButtonDblClk = 0x0203, kWmRButtonDown = 0x0204, kWmRButtonUp = 0x0205,
                   kWmRButtonDblClk = 0x0206, kWmMButtonDown = 0x0207, kWmMButtonUp = 0x0208,
                   kWmMButtonDblClk = 0x0209, kWmMouseWheel = 0x020A;
constexpr uint32_t kMkLButton = 0x0001, kMkRButton = 0x0002, kMkShift = 0x0004, kMkControl = 0x0008,
                   kMkMButton = 0x0010;

// Qt leaves the button being released out of `buttons`, so an up message carries only the buttons
// still held.
platform::WParam KeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  platform::WParam w = 0;
  if (buttons & Qt::LeftButton) w |= kMkLButton;
  if (buttons & Qt::RightButton) w |= kMkRButton;
  if (buttons & Qt::MiddleButton) w |= kMkMButton;
  if (modifiers & Qt::ShiftModifier) w |= kMkShift;
  if (modifiers & Qt::ControlModifier) w |= kMkControl;
  return w;
}

// Both values are cut to 16 bits before joining, so a negative x cannot spill into y: (-1, 2)
// becomes 0x0002FFFF.
platform::LParam PackedPoint(int x, int y) { return platform::LParam((uint32_t(uint16_t(y)) << 16) | uint16_t(x)); }
}  // namespace

struct TSurfacePanel::Surface {
  std::unique_ptr<platform::SharedSurface> Shared;
  uint32_t Taken = 0;  // the surface's frame number shown (of TakenGeneration)
  // Frame numbers are compared together with the generation, since the same number on another
  // surface is a different frame.
  uint64_t TakenGeneration = 0;
};

TSurfacePanel::TSurfacePanel(TComponent* AOwner) : TPanel(AOwner), FSurface(std::make_unique<Surface>()) {
  // Without tracking, Qt reports moves only while a button is held.
  Widget()->setMouseTracking(true);
  WindowProc = [this](uint32_t m, platform::WParam w, platform::LParam l) -> platform::LResult {
    // Frame notices are consumed here and do not go on to `PanelProc`.
    if (m == platform::kWmSurfaceChanged) {
      TakeFrame(uint64_t(w));
      return 1;
    }
    return PanelProc(m, w, l);
  };
}

// Defined here, where `Surface` is complete, as unique_ptr needs for deleting it.
TSurfacePanel::~TSurfacePanel() = default;

platform::LResult TSurfacePanel::PanelProc(uint32_t, platform::WParam, platform::LParam) { return 0; }

void TSurfacePanel::TakeFrame(uint64_t generation) {
  Surface& s = *FSurface;
  if (!s.Shared || s.Shared->Generation() != generation) {
    auto opened = platform::SharedSurface::Open(Handle(), generation);
    // A failed open leaves the surface and frame already held as they were.
    if (!opened) return;
    s.Shared = std::move(opened);
  }
  // Notices queue up while the window paints; the frame they announce may be taken already.
  const uint32_t published = s.Shared->Published();
  if (published == 0 || (published == s.Taken && s.TakenGeneration == generation)) return;
  s.Taken = published;
  s.TakenGeneration = generation;
  ++FFramesTaken;
  // From the first frame on the panel paints every pixel itself: no background fill first.
  if (Widget() != nullptr) Widget()->setAttribute(Qt::WA_OpaquePaintEvent);
  if (Widget() != nullptr && Widget()->isVisible()) {
    // repaint() paints before it returns, so the flag covers exactly this paint and keeps
    // `WidgetEvent` from sending a paint message for it.
    FPaintingFrame = true;
    Widget()->repaint();
    FPaintingFrame = false;
  }
}

const platform::SharedSurface* TSurfacePanel::TakenSurface() const {
  return FSurface->Taken != 0 ? FSurface->Shared.get() : nullptr;
}

void TSurfacePanel::PaintFrame() {
  // The caller must have checked that a frame was taken; a null surface would be dereferenced
  // here.
  const platform::SharedSurface& shared = *TakenSurface();
  const int width = shared.Width(), height = shared.Height();
  QPainter painter(Widget());
  const QRect all = Widget()->rect();
  // Black only where the frame does not reach (the panel resized, the next frame not drawn yet).
  if (width < all.width()) painter.fillRect(QRect(width, 0, all.width() - width, all.height()), Qt::black);
  if (height < all.height())
    painter.fillRect(QRect(0, height, std::min(width, all.width()), all.height() - height), Qt::black);
  // The frame is drawn from the surface itself (the drawer's pixels are opaque: as RGB32 they
  // reach the screen by copies alone); a frame the drawer overtook meanwhile is drawn again
  // from the newer one.
  for (int attempt = 0; attempt < 3; ++attempt) {
    uint32_t frame = 0;
    const uint32_t* pixels = shared.PublishedPixels(frame);
    // This QImage constructor wraps the memory without copying it, so the surface must stay open
    // while drawing. Each row is taken as exactly `width` 4-byte pixels.
    const QImage image(reinterpret_cast<const uchar*>(pixels), width, height, width * 4, QImage::Format_RGB32);
    painter.drawImage(0, 0, image);
    // The check comes after drawing because the pixels can change during it. After three tries the
    // last picture stays.
    if (shared.StillWhole(frame)) break;
  }
}

void TSurfacePanel::SetMouseCapture(bool capture) { FCaptured = capture; }

bool TSurfacePanel::WidgetEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::Paint: {
      if (TakenSurface() == nullptr) TPanel::WidgetEvent(event);
      else PaintFrame();
      if (!FPaintingFrame) PanelProc(platform::kWmPaint, 0, 0);
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      const QPoint p = e->position().toPoint();
      const platform::WParam keys = KeyState(e->buttons(), e->modifiers());
      uint32_t m = kWmMouseMove;
      const bool press = event->type() == QEvent::MouseButtonPress, dbl = event->type() == QEvent::MouseButtonDblClick;
      // A move has no single button in Qt and would end in the default branch below, which
      // swallows the event.
      if (event->type() != QEvent::MouseMove) {
        switch (e->button()) {
          case Qt::LeftButton: m = dbl ? kWmLButtonDblClk : press ? kWmLButtonDown : kWmLButtonUp; break;
          case Qt::RightButton: m = dbl ? kWmRButtonDblClk : press ? kWmRButtonDown : kWmRButtonUp; break;
          case Qt::MiddleButton: m = dbl ? kWmMButtonDblClk : press ? kWmMButtonDown : kWmMButtonUp; break;
          default: return true;
        }
      }
      PanelProc(m, keys, PackedPoint(p.x(), p.y()));
      return true;
    }
    case QEvent::Wheel: {
      auto* e = static_cast<QWheelEvent*>(event);
      const QPoint g = e->globalPosition().toPoint();
      const int delta = e->angleDelta().y();
      // The signed delta goes through 16 bits into the high word: -120 becomes 0xFF88 there, with
      // the key flags in the low word.
      const platform::WParam w =
          (platform::WParam(uint16_t(int16_t(delta))) << 16) | KeyState(e->buttons(), e->modifiers());
      PanelProc(kWmMouseWheel, w, PackedPoint(g.x(), g.y()));
      return true;
    }
    case QEvent::Resize: {
      // The base class handles the resize before `PanelProc` hears of it.
      const bool handled = TPanel::WidgetEvent(event);
      PanelProc(kWmSize, 0, PackedPoint(Width(), Height()));
      return handled;
    }
    default:
      return TPanel::WidgetEvent(event);
  }
}
