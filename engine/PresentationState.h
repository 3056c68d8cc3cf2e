// Grayscale Softcopy Presentation States: what the engine reads of a state file (the images
// and frames it references, its VOI, modality rescale, presentation LUT, spatial
// transformation, displayed area, shutters, overlays, graphic and text annotations) and where
// each part applies.
#pragma once

#include <string>
#include <vector>

#include "engine/Measurements.h"
#include "engine/OverlayPlane.h"
#include "engine/StackImage.h"

namespace ORN_engine {

// An image an item refers to: its SOP Instance UID and the frames (1-based) it names; no
// frames: every frame of the image.
struct PsImageRef {
  std::string Uid;
  std::vector<int32_t> Frames;
  bool Covers(const std::string& uid, int32_t frame) const;
};
// The images an item refers to; empty: every image of the state.
using PsImages = std::vector<PsImageRef>;

struct PsGraphic {
  enum Type { kPoint, kPolyline, kInterpolated, kCircle, kEllipse };
  Type Shape = kPolyline;
  bool Display = false;  // points in fractions of the displayed area, not image pixels
  std::vector<ImagePoint> Points;
};

struct PsText {
  std::string Text;
  bool HasBox = false, BoxDisplay = false;
  ImagePoint BoxTopLeft, BoxBottomRight;
  bool HasAnchor = false, AnchorDisplay = false, AnchorVisible = false;
  ImagePoint Anchor;
};

struct PsAnnotation {
  PsImages Images;
  std::string Layer;
  std::vector<PsText> Texts;
  std::vector<PsGraphic> Graphics;
};

struct PsVoi {
  PsImages Images;
  bool HasWindow = false;
  double Centre = 0, Width = 1;
  ORN_image::VoiFunction Function = ORN_image::VoiFunction::Linear;  // the item's VOI LUT Function
  LookupTable Lut;
};

struct PsArea {
  PsImages Images;
  double Left = 0, Top = 0, Right = 0, Bottom = 0;  // image coordinates, pixel edges
  std::string Mode;                                 // SCALE TO FIT, TRUE SIZE, MAGNIFY
  double Magnification = 1;
};

// The display shutters: an image pixel is shown when its centre lies inside every shape the
// state has; the others show the shutter's grey (a P-value of 16 bits).
struct PsShutter {
  bool Rectangular = false, Circular = false, Polygonal = false;
  double Left = 0, Right = 0, Upper = 0, Lower = 0;  // columns and rows, 1-based, inclusive
  double CentreRow = 0, CentreColumn = 0, Radius = 0;
  Measurement Polygon;  // the vertices as a polygon region: U column, V row, 1-based
  uint16_t PresentationValue = 0;
  bool Any() const { return Rectangular || Circular || Polygonal; }
  // Whether image pixel (column, row), 0-based, is hidden by the shutters.
  bool Hides(int32_t column, int32_t row) const;
};

// An overlay the state shows: the state's own plane of that group, else the image's.
struct PsOverlayActivation {
  uint16_t Group = 0x6000;
  std::string Layer;
};

struct PresentationState {
  std::string Path, Label;
  PsImages Images;  // every referenced image
  std::vector<PsVoi> Vois;
  bool HasRescale = false;
  double Slope = 1, Intercept = 0;
  int Shape = -1;  // presentation LUT shape: -1 none, 0 IDENTITY, 1 INVERSE
  LookupTable PresentationLut;  // a presentation LUT table instead of a shape
  PsShutter Shutter;
  std::vector<OverlayPlane> Overlays;  // the state's own planes (only those activated are shown)
  std::vector<PsOverlayActivation> ActiveOverlays;
  std::vector<std::pair<std::string, uint32_t>> LayerColours;  // recommended grey of a layer, as 0xAARRGGBB
  int Rotation = 0;  // quarter turns clockwise
  bool Flip = false;  // horizontal flip, applied before the rotation
  std::vector<PsArea> Areas;
  std::vector<PsAnnotation> Annotations;

  bool References(const std::string& sopInstanceUid, int32_t frame) const;
  // The first item that applies to a frame (0-based) of an image, or null.
  const PsVoi* VoiFor(const std::string& sopInstanceUid, int32_t frame) const;
  const PsArea* AreaFor(const std::string& sopInstanceUid, int32_t frame) const;
  // The colour of an overlay or annotation layer: its recommended grey, else white.
  uint32_t LayerColour(const std::string& layer) const;
};

bool Applies(const PsImages& images, const std::string& uid, int32_t frame);

// Reads a state file; false with `error` set when it is no grayscale softcopy presentation
// state or cannot be read.
bool ReadPresentationState(const std::string& path, PresentationState& out, std::string& error);

}  // namespace ORN_engine
