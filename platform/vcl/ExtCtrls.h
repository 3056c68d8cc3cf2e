// Panels, splitters, scroll boxes, paint boxes, images and timers.
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"

class QTimer;

enum TBevelCut { bvNone, bvLowered, bvRaised };

class TPanel : public TWinControl {
 public:
  explicit TPanel(TComponent* AOwner);
  TBevelCut BevelOuter = bvRaised;
  TBevelCut BevelInner = bvNone;
  TAlignment Alignment = taCenter;
  // bsSingle draws a one-pixel frame in the window-frame colour around the bevels.
  TBorderStyle BorderStyle = bsNone;
  void SetCaption(const System::WideString& caption) override;
  // True: the panel paints no background of its own, so its parent's colour shows.
  void SetParentColor(bool parentColor);
  bool ParentColor() const { return FParentColor; }
  bool WidgetEvent(QEvent* event) override;

 private:
  bool FParentColor = false;
};
using TTntPanel = TPanel;

// A panel without bevel in parent, in the colour, aligned: one that takes the top or bottom
// (left or right) is size high (wide).
TPanel* NewFlatPanel(TComponent* owner, TWinControl* parent, TAlign align, int size, TColor color);

// Dragging the splitter resizes the aligned control it sits against.
// Asked before a drag resizes the neighbour: may change the new size, or refuse the move.
using TCanResizeEvent = std::function<void(TObject* Sender, int& NewSize, bool& Accept)>;

class TSplitter : public TControl {
 public:
  explicit TSplitter(TComponent* AOwner);
  int MinSize = 30;
  TCanResizeEvent OnCanResize;
  TNotifyEvent OnMoved;
  // Moves the splitter by `delta` pixels, as a drag does.
  void MoveBy(int delta);
  bool WidgetEvent(QEvent* event) override;

 private:
  TControl* Neighbour() const;
  int FDragStart = -1;
};

// A bevel: here only its spacer shape, an empty control that takes room among aligned ones.
class TBevel : public TControl {
 public:
  explicit TBevel(TComponent* AOwner);
};

class TScrollBox : public TWinControl {
 public:
  explicit TScrollBox(TComponent* AOwner);
  void AlignControls() override;
  // A wheel turn over the box's visible area that no child took (delta 120 a notch away from
  // the user): when set, the handler scrolls and the box does no scrolling of its own.
  std::function<void(TObject* Sender, int WheelDelta)> OnMouseWheel;
  // The vertical scroll bar: position (clamped to its range), whether it shows, its width.
  int VertPosition() const;
  void SetVertPosition(int position);
  bool VertScrollBarVisible() const;
  int VertScrollBarSize() const;
  void SetVertScrollBarSize(int size);
  // bsSingle (the start): a sunken frame around the visible area; bsNone: none, the children
  // have the box's whole width and height.
  void SetBorderStyle(TBorderStyle style);

 private:
  QWidget* ChildHost() const override;
};

class TPaintBox : public TControl {
 public:
  explicit TPaintBox(TComponent* AOwner);
  // Valid while OnPaint runs.
  TCanvas* Canvas() { return &FCanvas; }
  TNotifyEvent OnPaint;
  bool WidgetEvent(QEvent* event) override;

 private:
  TCanvas FCanvas;
};

class TImage : public TControl {
 public:
  explicit TImage(TComponent* AOwner);
  TBitmap* Picture() { return &FPicture; }
  bool Stretch = false;
  bool Center = false;
  bool Transparent = false;
  bool WidgetEvent(QEvent* event) override;

 private:
  TBitmap FPicture;
};

// Runs OnTimer every Interval milliseconds on the GUI thread while Enabled (also inside modal
// loops).
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled);
  int Interval() const { return FInterval; }
  void SetInterval(int interval);
  TNotifyEvent OnTimer;

 private:
  void Update();
  QTimer* FTimer;
  bool FEnabled = true;
  int FInterval = 1000;
};
