/*
 * Shows one projection's picture and, when built with a line, a dotted centre line with two
 * boundaries the user can drag. The mouse handlers pick a boundary, Drag moves it through
 * TanCanvasLine and OnRange passes on the new total, in pixels. Painting and RenderTo share
 * DrawTo, so the screen and a bitmap get the same drawing.
 */
#include "derived/mpr/TanCanvasPanel.h"

#include <cmath>
#include <cstring>

namespace vistrel {

namespace {
constexpr double kHitDistance = 4.0;
constexpr TColor kBoundaryColour = TColor(0x00FF00);
}  // namespace

TanCanvasPanel::TanCanvasPanel(TComponent* owner, int32_t width, int32_t height, const uint8_t* picture)
    : TPanel(owner) {
  MakeSurface(width, height, picture);
}

TanCanvasPanel::TanCanvasPanel(TComponent* owner, double x1, double y1, double x2, double y2, double firstFar,
                               double secondFar, int32_t width, int32_t height, const uint8_t* picture)
    : TPanel(owner) {
  FCentre = {x1, y1, x2, y2, 0, 0, 0};
  // Each boundary starts on the centre line with its far limit already set, and MoveBy then
  // carries it out to that limit.
  FFirst = {x1, y1, x2, y2, 0, 0, firstFar};
  FFirst.MoveBy(firstFar);
  FSecond = {x1, y1, x2, y2, 0, 0, secondFar};
  FSecond.MoveBy(secondFar);
  // Must be set before MakeSurface, which attaches the mouse handlers just for a panel with lines.
  FHasLines = true;
  FHitDistance = kHitDistance;
  MakeSurface(width, height, picture);
}

void TanCanvasPanel::MakeSurface(int32_t width, int32_t height, const uint8_t* picture) {
  BevelOuter = bvNone;
  SetColor(clBlack);
  SetBounds(0, 0, std::max(width, 0), std::max(height, 0));
  if (width > 0 && height > 0 && picture != nullptr) {
    // The engine's first row is the bottom one; the bitmap's rows run from the top, B, G, R.
    FPicture.SetPixelFormat(pf24bit);
    FPicture.SetSize(width, height);
    for (int32_t row = 0; row < height; ++row) {
      const uint8_t* from = picture + size_t(row) * size_t(width) * 3;
      // Fetched row by row because 24-bit bitmap rows are padded to a multiple of four bytes: 5
      // pixels take 15 bytes in a row of 16.
      uint8_t* to = FPicture.ScanLine(height - 1 - row);
      for (int32_t x = 0; x < width; ++x) {
        to[3 * x] = from[3 * x + 2];
        to[3 * x + 1] = from[3 * x + 1];
        to[3 * x + 2] = from[3 * x];
      }
    }
  }
  FBox = new TPaintBox(this);
  FBox->SetParent(this);
  FBox->SetBounds(0, 0, std::max(width, 0), std::max(height, 0));
  FBox->OnPaint = [this](TObject*) { Paint(); };
  if (!FHasLines) return;  // the oblique preview ignores the mouse
  FBox->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState, int x, int y) {
    if (b == mbLeft) MouseDown(x, y);
  };
  FBox->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState, int, int) {
    if (b == mbLeft) MouseUp();
  };
  FBox->OnMouseMove = [this](TObject*, TShiftState, int x, int y) { MouseMove(x, y); };
}

// The first offset is zero or negative and the second zero or positive, hence the absolute values:
// -60 and 90 make 150.
double TanCanvasPanel::GetRange() const { return std::fabs(FFirst.offset) + std::fabs(FSecond.offset); }
double TanCanvasPanel::GetFirstOffset() const { return std::fabs(FFirst.offset); }
double TanCanvasPanel::GetSecondOffset() const { return std::fabs(FSecond.offset); }

void TanCanvasPanel::MouseDown(int x, int y) {
  if (!FHasLines) return;
  // Where both boundaries are within reach the first one wins, so one is dragged at a time.
  FDraggingFirst = FFirst.HitTest(x, y, FHitDistance);
  FDraggingSecond = !FDraggingFirst && FSecond.HitTest(x, y, FHitDistance);
  if (FDraggingFirst || FDraggingSecond) {
    FReplacedCursor = FBox->Cursor();
    FBox->SetCursor(crNone);
    FLastPoint = {x, y};
  }
  FBox->Repaint();
}

void TanCanvasPanel::MouseUp() {
  if (!FHasLines) return;
  const bool dragged = FDraggingFirst || FDraggingSecond;
  FDraggingFirst = FDraggingSecond = false;
  // FReplacedCursor is fresh just after a drag; a plain click leaves the cursor alone.
  if (dragged) FBox->SetCursor(FReplacedCursor);
  FBox->Repaint();
}

void TanCanvasPanel::MouseMove(int x, int y) {
  if (!FHasLines) return;
  if (FDraggingFirst) {
    Drag(FFirst, x, y);
  } else if (FDraggingSecond) {
    Drag(FSecond, x, y);
  } else {
    // The cursor is chosen just while nothing is dragged, which keeps it hidden during a drag.
    const bool over = FFirst.HitTest(x, y, FHitDistance) || FSecond.HitTest(x, y, FHitDistance);
    FBox->SetCursor(over ? crHandPoint : crDefault);
  }
  FBox->Repaint();
}

void TanCanvasPanel::Drag(TanCanvasLine& line, int x, int y) {
  const double before = std::fabs(line.offset);
  line.MoveThrough(x, y);
  // An unchanged distance means the move was refused, so the cursor goes back to the last point
  // that did move the line. OnRange is called after the move and reads the new offsets.
  if (std::fabs(line.offset) != before) {
    FLastPoint = {x, y};
    if (OnRange) OnRange(GetRange());
  } else {
    // At a limit (or moved along the line): the boundary holds the cursor.
    const TPoint screen = FBox->ClientToScreen(FLastPoint);
    SetCursorPos(screen.x, screen.y);
  }
}

void TanCanvasPanel::DrawLine(TCanvas& canvas, const TanCanvasLine& line, TColor colour, TPenStyle style,
                              int width) {
  int ax = 0, ay = 0, bx = 0, by = 0;
  if (!CanvasLineEnds(line, FPicture.Width(), ax, ay, bx, by)) return;
  canvas.Pen.Color = colour;
  canvas.Pen.Style = style;
  canvas.Pen.Width = width;
  canvas.MoveTo(ax, ay);
  canvas.LineTo(bx, by);
}

void TanCanvasPanel::Paint() { DrawTo(*FBox->Canvas()); }

void TanCanvasPanel::RenderTo(TBitmap& target) {
  target.SetPixelFormat(pf24bit);
  target.SetSize(FPicture.Width(), FPicture.Height());
  DrawTo(*target.Canvas());
}

void TanCanvasPanel::DrawTo(TCanvas& canvas) {
  if (FPicture.Empty()) return;  // no picture: nothing drawn, lines included
  canvas.Draw(0, 0, FPicture);
  // Drawn first, so a boundary lying on the centre line covers it. Its width stays 1 because a
  // plain GDI pen shows dots at that width alone.
  DrawLine(canvas, FCentre, clBlack, psDot, 1);
  DrawLine(canvas, FFirst, kBoundaryColour, psSolid, FDraggingFirst ? 2 : 1);
  DrawLine(canvas, FSecond, kBoundaryColour, psSolid, FDraggingSecond ? 2 : 1);
}

}  // namespace vistrel
