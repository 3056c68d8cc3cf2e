#include "platform/vcl/PaintAtOnce.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QSysInfo>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_connection_t* XConnection() {
  if (QGuiApplication::platformName() != "xcb") return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
  return connection != nullptr && xcb_connection_has_error(connection) == 0 ? connection : nullptr;
}

// True when the window's pixels are the 32-bit words 0x..RRGGBB of QImage::Format_RGB32 in
// the client's byte order: a 24-bit true-colour window of 32 bits a pixel.
bool TakesRgb32(xcb_connection_t* connection, xcb_window_t window) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  if (QSysInfo::ByteOrder != QSysInfo::LittleEndian || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
    return false;
  const Reply<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr), &std::free);
  const Reply<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr), &std::free);
  if (!attributes || !geometry || geometry->depth != 24) return false;
  bool pixels32 = false;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f))
    if (f.data->depth == 24) pixels32 = f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
  if (!pixels32) return false;
  for (auto s = xcb_setup_roots_iterator(setup); s.rem > 0; xcb_screen_next(&s))
    for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem > 0; xcb_depth_next(&d))
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v))
        if (v.data->visual_id == attributes->visual)
          return d.data->depth == 24 && v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                 v.data->red_mask == 0xFF0000 && v.data->green_mask == 0xFF00 && v.data->blue_mask == 0xFF;
  return false;
}

// The last window painted into: whether it takes the image as it is, asked once (a round
// trip), and a graphics context for it.
struct TargetWindow {
  xcb_window_t window = 0;
  bool rgb32 = false;
  xcb_gcontext_t context = 0;
};

// What the last put left on the screen: the control's area and its pixels. The next put of the
// same control sends only the columns that differ, since a new file name mostly differs from
// the last in its end. It is trusted only while nothing else has painted the control: a paint
// of the control by the backing store (an expose, a later flush) or of another area forgets it.
class ShownArea : public QObject {
 public:
  // The image shown at `at` in the window for this control, or null when not known.
  const QImage* Known(QWidget* control, xcb_window_t window, const QPoint& at) const {
    return control_ == control && window_ == window && at_ == at && !image_.isNull() ? &image_ : nullptr;
  }
  void Remember(QWidget* control, xcb_window_t window, const QPoint& at, const QImage& image) {
    if (control_ != control) {
      if (control_) control_->removeEventFilter(this);
      control_ = control;
      control_->installEventFilter(this);
    }
    window_ = window;
    at_ = at;
    image_ = image;
  }
  // The control's paint events while it is rendered for a put are the put's own.
  bool rendering = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched == control_ && !rendering) image_ = QImage();
    return false;
  }

 private:
  QPointer<QWidget> control_;
  xcb_window_t window_ = 0;
  QPoint at_;
  QImage image_;
};

ShownArea& Shown() {
  static ShownArea* shown = new ShownArea;  // lives as long as the program, as the controls it watches
  return *shown;
}

// The columns from the first to the last where the two images (of one size) differ; empty
// when they are the same.
QRect ChangedColumns(const QImage& now, const QImage& before) {
  int first = now.width(), last = -1;
  for (int y = 0; y < now.height(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(now.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(before.constScanLine(y));
    int x = 0;
    while (x < first && a[x] == b[x]) ++x;
    first = std::min(first, x);
    int z = now.width() - 1;
    while (z > last && a[z] == b[z]) --z;
    last = std::max(last, z);
  }
  return last < first ? QRect() : QRect(first, 0, last - first + 1, now.height());
}

TargetWindow& Target(xcb_connection_t* connection, xcb_window_t window) {
  static TargetWindow target;
  if (target.window == window) return target;
  if (target.context != 0) xcb_free_gc(connection, target.context);
  target = TargetWindow{window, TakesRgb32(connection, window), 0};
  if (target.rgb32) {
    target.context = xcb_generate_id(connection);
    const uint32_t noExposures = 0;
    xcb_create_gc(connection, target.context, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  }
  return target;
}

// The image's rows into the window at `at`, in requests the server takes, then sent.
void PutImage(xcb_connection_t* connection, const TargetWindow& target, const QImage& image, const QPoint& at) {
  const uint32_t maxBytes = xcb_get_maximum_request_length(connection) * 4u - sizeof(xcb_put_image_request_t);
  const auto stride = static_cast<uint32_t>(image.bytesPerLine());
  const int rowsPerPut = std::max(1, static_cast<int>(maxBytes / stride));
  for (int y = 0; y < image.height(); y += rowsPerPut) {
    const int rows = std::min(rowsPerPut, image.height() - y);
    xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, target.window, target.context,
                  static_cast<uint16_t>(image.width()), static_cast<uint16_t>(rows), static_cast<int16_t>(at.x()),
                  static_cast<int16_t>(at.y() + y), 0, 24, stride * static_cast<uint32_t>(rows), image.constScanLine(y));
  }
  xcb_flush(connection);
}

}  // namespace

void RepaintAtOnce(TControl* control) {
  QWidget* widget = control != nullptr ? control->Widget() : nullptr;
  if (widget == nullptr || !widget->isVisible() || !widget->updatesEnabled()) return;
  QWidget* top = widget->window();
  QWindow* handle = top->windowHandle();
  xcb_connection_t* connection = XConnection();
  // The window whole, or the part of the control that other controls leave seen (its own
  // children painted over it).
  const QRegion visible = widget == top ? QRegion(top->rect()) : widget->visibleRegion();
  // A control in a native child window, or seen only in parts, takes the ordinary repaint.
  if (connection == nullptr || handle == nullptr || !handle->isExposed() || top->devicePixelRatioF() != 1.0 ||
      (widget != top && widget->nativeParentWidget() != top) || visible.rectCount() != 1) {
    widget->repaint();
    return;
  }
  const TargetWindow& target = Target(connection, static_cast<xcb_window_t>(top->winId()));
  if (!target.rgb32) {
    widget->repaint();
    return;
  }
  const QRect area(widget->mapTo(top, visible.boundingRect().topLeft()), visible.boundingRect().size());
  QImage image(area.size(), QImage::Format_RGB32);
  ShownArea& shown = Shown();
  shown.rendering = true;
  top->render(&image, QPoint(), QRegion(area), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  shown.rendering = false;
  const QImage* before = shown.Known(widget, target.window, area.topLeft());
  if (before == nullptr || before->size() != image.size()) {
    PutImage(connection, target, image, area.topLeft());
  } else if (const QRect changed = ChangedColumns(image, *before); !changed.isEmpty()) {
    PutImage(connection, target, image.copy(changed), area.topLeft() + changed.topLeft());
  }
  shown.Remember(widget, target.window, area.topLeft(), image);
  // The backing store still holds the area as it was: painted again at its next paint, so that
  // a later flush of the window shows the same.
  widget->update();
}
