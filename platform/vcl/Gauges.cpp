/*
 * Keeps a bar's value inside its range and paints it. SetProgress clamps and then asks for a
 * repaint, and ShowPosition sets the range before going through it. The paint event reads
 * PercentDone for both the filled width and the text.
 */
#include "platform/vcl/Gauges.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>

TGauge::TGauge(TComponent* AOwner) : TControl(AOwner, new QWidget) { Widget()->resize(100, 20); }

void TGauge::SetProgress(int progress) {
  FProgress = std::clamp(progress, MinValue, std::max(MinValue, MaxValue));
  Invalidate();
}

void TGauge::ShowPosition(int minimum, int position, int maximum) {
  if (maximum >= 0) MaxValue = maximum;
  // The range must be final before SetProgress clamps to it: position 70 with maximum 50 raises
  // MaxValue to 70.
  MaxValue = std::max({MaxValue, minimum, position});
  MinValue = minimum;
  SetProgress(position);
}

int TGauge::PercentDone() const {
  const long range = static_cast<long>(MaxValue) - MinValue;
  // An empty range gives 0 instead of dividing by zero; 30 in 0..40 gives 75.
  return range <= 0 ? 0 : static_cast<int>((static_cast<long>(FProgress) - MinValue) * 100 / range);
}

bool TGauge::WidgetEvent(QEvent* event) {
  if (event->type() != QEvent::Paint || !Widget()) return TControl::WidgetEvent(event);
  QPainter painter(Widget());
  TCanvas canvas;
  canvas.BindPainter(&painter);
  const TRect r = ClientRect();
  canvas.Brush.Color = BackColor;
  canvas.FillRect(r);
  const int filled = r.Width() * PercentDone() / 100;
  canvas.Brush.Color = ForeColor;
  canvas.FillRect(Rect(0, 0, filled, r.Height()));
  canvas.Pen.Color = clGray;
  // With the brush clear, Rectangle draws only the frame and leaves the bar visible.
  canvas.Brush.Style = bsClear;
  canvas.Rectangle(0, 0, r.Width(), r.Height());
  if (ShowText) {
    canvas.Font = Font;
    canvas.Font.Color = PercentDone() >= 50 ? clWhite : clBlack;
    TRect box = r;
    DrawText(canvas, std::to_wstring(PercentDone()) + L"%", box, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  }
  canvas.BindPainter(nullptr);
  return true;
}
