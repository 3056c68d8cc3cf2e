/*
 * Derives a cell's fill colour from its state and, while highlighted, mixes in a highlight colour.
 * SetState, SetColors and Highlight all start from StateColor and write the result to the base
 * class, so repeated highlighting does not build up.
 */
#include "gui/widgets/MatrixCell.h"

namespace app {

namespace {
int nextCellNumber = 1;  // process-wide, as the cells' names count up
}

template <class TBase>
TMatrixCell<TBase>::TMatrixCell() {
  this->SetName("Cell" + std::to_string(nextCellNumber++));
}

template <class TBase>
TColor TMatrixCell<TBase>::StateColor() const {
  if (!inMatrix_) return empty_;
  return filled_ ? matrixFilled_ : matrix_;
}

// Half way from 0xFFDCDC to black gives 0x7F6E6E: 255 becomes 127 and 220 becomes 110. Keep x
// within 0 to 1, as the mask wraps larger results instead of limiting them.
template <class TBase>
TColor TMatrixCell<TBase>::Blend(TColor s, TColor p, double x) {
  TColor result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int a = (s >> shift) & 0xFF, b = (p >> shift) & 0xFF;
    const int c = static_cast<int>(a * (1.0 - x) + b * x);
    result |= (c & 0xFF) << shift;
  }
  return result;
}

template <class TBase>
void TMatrixCell<TBase>::SetState(bool inMatrix, bool filled) {
  inMatrix_ = inMatrix;
  // A cell outside the matrix cannot be filled, so SetState(false, true) stores false.
  filled_ = inMatrix && filled;
  this->SetFillColor(StateColor());
}

template <class TBase>
void TMatrixCell<TBase>::Highlight(bool on, bool asFilled) {
  if (!on) {
    this->SetFillColor(StateColor());
    return;
  }
  const TColor p = asFilled ? filledHighlight_ : highlight_;
  const double x = asFilled ? filledHighlightBlend_ : highlightBlend_;
  this->SetFillColor(Blend(StateColor(), p, x));
}

template <class TBase>
void TMatrixCell<TBase>::SetColors(TColor empty, TColor matrix, TColor matrixFilled, TColor highlight,
                                   TColor filledHighlight) {
  empty_ = empty;
  matrix_ = matrix;
  matrixFilled_ = matrixFilled;
  highlight_ = highlight;
  filledHighlight_ = filledHighlight;
  // Reapplies the state so that the new palette shows at once; this also removes a highlight.
  SetState(inMatrix_, filled_);
}

template class TMatrixCell<TCellRect>;

}  // namespace app
