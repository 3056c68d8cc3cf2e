// One reconstructed picture: a plane through the volume in patient coordinates, sampled
// trilinearly at the centre of every screen pixel, and a slab of some thickness around it
// projected onto the plane.
#pragma once

#include <cstdint>

#include "engine/mpr/Volume.h"

namespace ORN_engine::mpr {

enum class Projection { Average, WeightedAverage, Maximum, WeightedMaximum };

struct SlabView {
  Vec3 Right{1, 0, 0}, Down{0, 1, 0};  // unit directions of the picture's rows and columns
  double Position = 0;                 // mm along Right x Down from the volume's centre
  double Thickness = 0;                // mm; 0 is the plane alone
  Projection Kind = Projection::Maximum;
  bool ZoomFits = true;
  double Zoom = 1;        // screen pixels per in-plane source pixel (the smaller pixel spacing)
  double PanX = 0, PanY = 0;  // screen pixels
  double Centre = 40, Width = 400;
  bool Inverse = false;

  Vec3 Normal() const { return Cross(Right, Down); }
};

// The centre of the box of voxel centres.
Vec3 CentreOf(const Volume& volume);
// How far the box reaches from its centre along a direction (half its extent).
double ReachOf(const Volume& volume, Vec3 direction);
// Screen pixels per mm: the zoom's, or the scale at which the volume's box fits the cell.
double ScaleOf(const Volume& volume, const SlabView& view, int width, int height);
// The patient point under a continuous screen point (a pixel's centre at +0.5) of a cell of
// width x height showing the view's plane, and the screen point of a patient point (projected
// onto the plane).
Vec3 PatientPointOf(const Volume& volume, const SlabView& view, int width, int height, double sx, double sy);
void ScreenPointOf(const Volume& volume, const SlabView& view, int width, int height, Vec3 p, double& sx, double& sy);
// The slab's samples along the normal: their count and offsets (mm) and weights; at most
// kMostSlabSamples of them in a picture.
constexpr int kMostSlabSamples = 1024;
int SlabSamples(const Volume& volume, double thickness, double* offsets, double* weights, int most);

// A view's plane, moved to `position` mm along its normal from the volume's centre, as an
// image: the rectangle of the plane that covers the volume's box along the view's right and
// down, in square pixels of the smallest in-plane pixel spacing (at most 4096 a side).
struct PlaneImage {
  Vec3 Centre;    // of the rectangle
  Vec3 Position;  // the centre of its first pixel
  int Columns = 0, Rows = 0;
  double PixelMm = 1;
};
PlaneImage PlaneImageOf(const Volume& volume, const SlabView& view, double position);
// The same rectangle in square pixels of pixelMm (above 0) a side.
PlaneImage PlaneImageOf(const Volume& volume, const SlabView& view, double position, double pixelMm);

// A grid of points in patient space: point (x, y) is Origin + x StepX + y StepY (mm).
struct SlabGrid {
  Vec3 Origin, StepX, StepY;
  int Width = 0, Height = 0;
};
// The slab's projected modality value at every point of the grid (rows top-down); NaN where
// the slab misses the volume.
void ProjectSlab(const Volume& volume, const SlabGrid& grid, Vec3 normal, double thickness, Projection kind,
                 float* values);

// Draws the slab into a cell of `width` x `height` screen pixels of `out` (`stride` pixels a
// row) under the view's window and inverse; pixels whose slab misses the volume are black.
// `moving` (a drag under way): a slab whose plane follows no voxel axis is drawn from its
// projection on the voxel grid (ShearWarpSlab), a picture owed its exact one once the moves
// stop; true when the picture drawn is such a one.
bool RenderSlab(const Volume& volume, const SlabView& view, uint32_t* out, int stride, int left, int top, int width,
                int height, bool moving = false);

}  // namespace ORN_engine::mpr
