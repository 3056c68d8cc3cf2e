// One preview of the reconstruction-series dialog: the engine's RGB picture (first row at the
// bottom) with the plane's dotted centre line and the two green slab boundaries on top, which
// the user drags, each on its own side of the centre and only up to the data's edge; after a
// move the owner hears the new range. A panel made without lines only shows the picture.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "derived/mpr/TanCanvasLine.h"
#include "platform/vcl/ExtCtrls.h"

namespace vistrel {

class TanCanvasPanel : public TPanel {
 public:
  // Without lines (the oblique preview). The picture is width x height x 3 bytes or null.
  TanCanvasPanel(TComponent* owner, int32_t width, int32_t height, const uint8_t* picture);
  // With the centre line (x1, y1, x2, y2) and the boundaries' far limits (first < 0 < second);
  // both boundaries start at their far limits.
  TanCanvasPanel(TComponent* owner, double x1, double y1, double x2, double y2, double firstFar, double secondFar,
                 int32_t width, int32_t height, const uint8_t* picture);

  double GetRange() const;
  double GetFirstOffset() const;
  double GetSecondOffset() const;
  // Neither redraws nor reports the range.
  void SetFirstOffset(double v) { FFirst.SetOffset(v); }
  void SetSecondOffset(double v) { FSecond.SetOffset(v); }
  std::function<void(double range)> OnRange;

  // The mouse in panel coordinates, as its left button and moves deliver it.
  void MouseDown(int x, int y);
  void MouseUp();
  void MouseMove(int x, int y);
  bool DraggingFirst() const { return FDraggingFirst; }
  bool DraggingSecond() const { return FDraggingSecond; }
  const TanCanvasLine& FirstBoundary() const { return FFirst; }
  const TanCanvasLine& SecondBoundary() const { return FSecond; }
  const TanCanvasLine& CentreLine() const { return FCentre; }
  // What the panel shows, drawn into `target` (made the picture's size, 24 bits).
  void RenderTo(TBitmap& target);

 private:
  void MakeSurface(int32_t width, int32_t height, const uint8_t* picture);
  void Paint();
  void DrawTo(TCanvas& canvas);
  void DrawLine(TCanvas& canvas, const TanCanvasLine& line, TColor colour, TPenStyle style, int width);
  void Drag(TanCanvasLine& line, int x, int y);

  TPaintBox* FBox = nullptr;
  TBitmap FPicture;  // empty: no picture, nothing drawn
  TanCanvasLine FCentre, FFirst, FSecond;
  bool FHasLines = false;
  double FHitDistance = 0;
  bool FDraggingFirst = false, FDraggingSecond = false;
  TPoint FLastPoint{0, 0};
  TCursor FReplacedCursor = crDefault;
};

}  // namespace vistrel
