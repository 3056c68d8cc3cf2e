// One rectangle of a chooser grid painted on a paint box (`TCellRect`), and a grid cell whose
// colour follows its state (outside the matrix, in it, holding a window) and the pointer
// (`TMatrixCell`).
#pragma once

#include <string>

#include "platform/vcl/Classes.h"
#include "platform/vcl/Colors.h"

namespace app {

// Stores position and size apart, so moving an edge with SetTop or SetLeft shifts the rectangle
// without resizing it. It only keeps data: setting a colour or a bound paints nothing, and the
// caller has to repaint.
class TCellRect {
 public:
  TCellRect() = default;
  virtual void SetTop(int top) { top_ = top; }
  virtual void SetLeft(int left) { left_ = left; }
  virtual void SetWidth(int width) { width_ = width; }
  virtual void SetHeight(int height) { height_ = height; }
  virtual void SetName(const std::string& name) { name_ = name; }
  virtual TRect GetRect() const { return Rect(left_, top_, left_ + width_, top_ + height_); }
  // Takes edges and not a size: 10, 10, 50, 50 stores a width and height of 40. The edges are not
  // put in order, so right below left gives a negative width.
  virtual void SetRect(int left, int top, int right, int bottom) {
    left_ = left;
    top_ = top;
    width_ = right - left;
    height_ = bottom - top;
  }
  virtual void SetFillColor(TColor color) { color_ = color; }
  virtual TColor GetFillColor() const { return color_; }
  virtual ~TCellRect() = default;

  const std::string& Name() const { return name_; }

 private:
  int top_ = 0, left_ = 0, width_ = 0, height_ = 0;
  TColor color_ = 0xFFFFFF;
  std::string name_ = "CellRect";
};

// Adds state and highlight to a base that must offer SetName, SetFillColor and a virtual
// destructor.
template <class TBase>
class TMatrixCell : public TBase {
 public:
  TMatrixCell();
  ~TMatrixCell() override = default;
  virtual void SetState(bool inMatrix, bool filled);
  virtual void Highlight(bool on, bool asFilled);
  // Picks the highlight that fits the cell's own filled flag, where Highlight lets the caller
  // choose.
  virtual void HighlightByState(bool on) { Highlight(on, filled_); }
  virtual void SetColors(TColor empty, TColor matrix, TColor matrixFilled, TColor highlight, TColor filledHighlight);
  // Only stores the factors; a highlight already showing keeps its colour until the next Highlight
  // call.
  virtual void SetHighlightBlend(double highlight, double filledHighlight) {
    highlightBlend_ = highlight;
    filledHighlightBlend_ = filledHighlight;
  }
  virtual void SetPosition(int row, int column) {
    row_ = row;
    column_ = column;
  }
  virtual int GetRow() const { return row_; }
  virtual int GetColumn() const { return column_; }

  bool Filled() const { return filled_; }
  TColor StateColor() const;
  // s·(1 − x) + p·x per channel, truncated.
  static TColor Blend(TColor s, TColor p, double x);

 private:
  TColor empty_ = 0xFFFFFF;
  TColor matrixFilled_ = 0xC0A0A0;
  TColor matrix_ = 0xFFDCDC;
  TColor highlight_ = 0x000000;
  // Red, since the low byte of a TColor is the red channel.
  TColor filledHighlight_ = 0x0000FF;
  bool inMatrix_ = false;
  bool filled_ = false;
  double highlightBlend_ = 1.0;
  double filledHighlightBlend_ = 1.0;
  int row_ = 0;
  int column_ = 0;
};

// Tells including files not to instantiate the class themselves; MatrixCell.cpp holds the one
// instantiation.
extern template class TMatrixCell<TCellRect>;

}  // namespace app
