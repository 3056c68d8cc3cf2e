// The magnifier's lens on a reconstructed plane: the plane's picture under the lens enlarged
// by the lens's factor over the picture's own zoom, sampled afresh from the volume (the slab
// and projection of the view), with the stack lens's shape, size and white rim.
#pragma once

#include <cstdint>

#include "engine/Renderer.h"
#include "engine/mpr/Slab.h"

namespace ORN_engine::mpr {

// Draws the lens centred on the cell-relative point (lens.X, lens.Y) of a cell of `width` x
// `height` at the top left of `out` (`stride` pixels a row) showing `view`. With `Optimized`
// the window spans the values under the lens; otherwise it is the view's.
void DrawPlaneLens(const Volume& volume, const SlabView& view, uint32_t* out, int stride, int width, int height,
                   const Lens& lens);

}  // namespace ORN_engine::mpr
