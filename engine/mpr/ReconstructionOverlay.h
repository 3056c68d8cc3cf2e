// The information overlay of the reconstructed picture: the patient's and the study's corner
// texts as on the slices, the row of plane titles (the one shown in brackets; a click on a
// title shows that plane), the plane's position in mm, the slab's thickness and projection,
// window and zoom, and the patient directions of the plane's edges. It is laid out by the
// slices' overlay layout, so no text is drawn over another.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/Overlay.h"
#include "engine/mpr/ReconstructionMode.h"

namespace ORN_engine::mpr {

// The plane titles, "AXIAL  [CORONAL]  SAGITTAL  OBLIQUE" with `shown` in brackets.
std::string PlaneTitles(PlaneKind shown);

// The plane's position in mm: the patient coordinate of its centre along its normal, the normal
// taken towards the patient's left, back or head (so the axial position is the z of the slices,
// the coronal one y, the sagittal one x).
double PlanePositionMm(const SlabView& view, Vec3 volumeCentre);

// `header`: the stack's first image (the patient, the study and the series).
InformationOverlay MakeReconstructionOverlay(const ImageHeader& header, PlaneKind kind, const SlabView& view,
                                             Vec3 volumeCentre, double zoom);

// The plane whose title is drawn at the cell point (x, y) in the overlay as drawn; none when
// the point is on no title.
std::optional<PlaneKind> PlaneTitleAt(const std::vector<PlacedOverlayText>& drawn, int x, int y);

}  // namespace ORN_engine::mpr
