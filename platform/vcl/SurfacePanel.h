// A panel that another process draws into, with its input delivered as Win32 messages:
// the panel paints the shared surface (platform/windows SharedSurface) of its own window
// handle, and its widget events reach `PanelProc` as the messages Win32 would deliver
// (WM_MOUSEMOVE, button downs, ups and double clicks, WM_MOUSEWHEEL with screen
// coordinates, WM_SIZE, WM_PAINT), just as messages other windows send or post to it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/vcl/ExtCtrls.h"

namespace platform {
class SharedSurface;
}

class TSurfacePanel : public TPanel {
 public:
  explicit TSurfacePanel(TComponent* AOwner);
  ~TSurfacePanel() override;

  // The window procedure of the panel: every message, whether from a widget event or from
  // another window. The default handles nothing (0).
  virtual platform::LResult PanelProc(uint32_t message, platform::WParam wParam, platform::LParam lParam);

  uint64_t FramesTaken() const { return FFramesTaken; }
  // The surface whose last whole frame the panel shows; null before the first frame was taken.
  const platform::SharedSurface* TakenSurface() const;
  // Mouse capture as SetCapture and ReleaseCapture: the panel keeps the mouse while set.
  void SetMouseCapture(bool capture);
  bool MouseCaptured() const { return FCaptured; }

  bool WidgetEvent(QEvent* event) override;

 private:
  void TakeFrame(uint64_t generation);
  void PaintFrame();
  struct Surface;
  std::unique_ptr<Surface> FSurface;
  uint64_t FFramesTaken = 0;
  bool FCaptured = false;
  bool FPaintingFrame = false;  // a repaint for a new frame is no WM_PAINT of the system
};
