/*
 * Turns shown windows into PNG files or lists of pixels. The savers share one path: on xcb they
 * read the primary screen, and when that leaves the picture null they have the widgets render
 * themselves, so the same call works on both platforms. The comparison takes both its sides from
 * the same area of the top-level window and strips them to plain colour words first. Callers wait
 * for exposure beforehand, since an earlier grab may catch a window not yet painted.
 */
#include "platform/vcl/tests/Screenshot.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QApplication>
#include <QWidget>
#include <QWindow>

#include "platform/vcl/tests/DibPng.h"
#include "platform/vcl/tests/ShownMenus.h"

std::string ScreenPlatformName() { return QGuiApplication::platformName().toStdString(); }

// The timeout bounds only the wait for exposure; the settling rounds come on top of it. A timeout
// of zero returns false without serving an event.
bool WaitUntilExposed(TControl* window, int timeoutMs) {
  QWidget* widget = window ? window->Widget() : nullptr;
  if (!widget) return false;
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < timeoutMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The handle is null for a widget without a native window, so a plain child control runs into
    // the timeout.
    if (widget->windowHandle() && widget->windowHandle()->isExposed()) {
      // One more round so the first paint has landed.
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      QThread::msleep(50);
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      return true;
    }
    // Serving events returns at once when none are queued; the sleep keeps the loop from spinning.
    QThread::msleep(10);
  }
  return false;
}

bool SaveScreenshot(TControl* control, const std::string& path, int margin) {
  QWidget* widget = control ? control->Widget() : nullptr;
  if (!widget) return false;
  QImage picture;
  QScreen* screen = QGuiApplication::primaryScreen();
  if (QGuiApplication::platformName() == "xcb" && screen) {
    // Window id 0 grabs the screen itself, so the origin must be global. A 100 x 50 control with a
    // margin of 10 gives a 120 x 70 picture.
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    picture = screen
                  ->grabWindow(0, origin.x() - margin, origin.y() - margin, widget->width() + 2 * margin,
                               widget->height() + 2 * margin)
                  .toImage();
  }
  if (picture.isNull()) picture = widget->grab().toImage();
  return platform::SaveImageAsPng(picture, path);
}

namespace {

// The control's area in its window, cut where the window ends; empty without a control.
QRect AreaInWindow(QWidget* widget) {
  if (!widget) return QRect();
  QWidget* top = widget->window();
  // A control 50 wide at x 80 in a window 100 wide is cut to a width of 20.
  return QRect(widget->mapTo(top, QPoint(0, 0)), widget->size()) & top->rect();
}

// The pixels as 0xRRGGBB words, row by row.
std::vector<uint32_t> Pixels(const QImage& image) {
  std::vector<uint32_t> pixels;
  if (image.isNull()) return pixels;
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  pixels.reserve(static_cast<size_t>(rgb.width()) * static_cast<size_t>(rgb.height()));
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    // The top byte is no colour: 0xFF0000DC becomes 0x0000DC.
    for (int x = 0; x < rgb.width(); ++x) pixels.push_back(row[x] & 0xFFFFFFu);
  }
  return pixels;
}

}  // namespace

std::vector<uint32_t> ScreenPixels(TControl* control) {
  QWidget* widget = control ? control->Widget() : nullptr;
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = AreaInWindow(widget);
  if (!screen || area.isEmpty()) return {};
  // The top-level window is grabbed because asking a child for its winId would force a native
  // window on it.
  return Pixels(screen->grabWindow(widget->window()->winId(), area.x(), area.y(), area.width(), area.height())
                    .toImage());
}

std::vector<uint32_t> PaintedPixels(TControl* control) {
  QWidget* widget = control ? control->Widget() : nullptr;
  const QRect area = AreaInWindow(widget);
  if (area.isEmpty()) return {};
  return Pixels(widget->window()->grab(area).toImage());
}

bool ScreenShowsAsPainted(TControl* control) {
  // The screen is read first, since PaintedPixels makes the widgets paint. Two empty lists would
  // compare equal, hence the check for emptiness.
  const std::vector<uint32_t> shown = ScreenPixels(control);
  return !shown.empty() && shown == PaintedPixels(control);
}

bool SaveMenuScreenshot(TPopupMenu* menu, TControl* background, const std::string& path) {
  const std::vector<QMenu*> menus = menu ? ShownMenus(menu) : std::vector<QMenu*>();
  QWidget* back = background ? background->Widget() : nullptr;
  if (menus.empty()) return false;
  QRect all;
  if (back) all = back->window()->frameGeometry();
  for (QMenu* m : menus) all = all.united(m->geometry());
  all.adjust(-10, -10, 10, 10);
  QImage picture;
  QScreen* screen = QGuiApplication::primaryScreen();
  if (QGuiApplication::platformName() == "xcb" && screen)
    picture = screen->grabWindow(0, all.x(), all.y(), all.width(), all.height()).toImage();
  if (picture.isNull()) {
    // No screen to read: the windows' own renderings, placed where they stand.
    picture = QImage(all.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and the windows need not cover all of it.
    picture.fill(QColor(90, 100, 110));
    QPainter painter(&picture);
    if (back) painter.drawPixmap(back->window()->geometry().topLeft() - all.topLeft(), back->window()->grab());
    // ShownMenus lists a menu before its submenus, so these are drawn over it.
    for (QMenu* m : menus) painter.drawPixmap(m->geometry().topLeft() - all.topLeft(), m->grab());
  }
  return platform::SaveImageAsPng(picture, path);
}

bool SaveScreenImage(const std::string& path, const TRect& area) {
  const QRect rect(area.Left, area.Top, area.Width(), area.Height());
  // An empty area fails before a file is touched.
  if (rect.isEmpty()) return false;
  QImage picture;
  if (QGuiApplication::platformName() == "xcb")
    if (QScreen* screen = QGuiApplication::primaryScreen())
      picture = screen->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height()).toImage();
  if (picture.isNull()) {
    picture = QImage(rect.size(), QImage::Format_RGB32);
    picture.fill(QColor(90, 100, 110));
    QPainter p(&picture);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) p.drawPixmap(w->geometry().topLeft() - rect.topLeft(), w->grab());
  }
  return platform::SaveImageAsPng(picture, path);
}
