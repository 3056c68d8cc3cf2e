// The information overlay of the shown image: four corners of texts from the image's own data
// (patient; institution and study; series, image, slice and frame; window, zoom and lossy
// compression) and the patient directions on the four edges, drawn in the platform's font
// with a dark outline so that they read on bright anatomy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/StackImage.h"

namespace ORN_engine {

// What the overlay shows beyond the image's header: where the image stands in the stack, the
// window and zoom in force, and how screen directions lie in the image (the image vector of one
// screen pixel to the right and one down, after the view's flips and turns).
struct OverlayFacts {
  int Position = 0, Count = 0;  // 0-based position of the shown image, images shown
  bool WindowShown = false;
  double Centre = 0, Width = 0;
  double Zoom = 1;
  double RightU = 1, RightV = 0, DownU = 0, DownV = 1;
};

struct InformationOverlay {
  std::vector<std::string> TopLeft, TopRight, BottomLeft, BottomRight;
  // Patient directions: from the plane, else from Patient Orientation; empty without either.
  std::string Left, Top, Right, Bottom;
};

InformationOverlay MakeInformationOverlay(const ImageHeader& header, const OverlayFacts& facts);

// One text of the overlay as it is drawn: its corner or edge ("TL", "TR", "BL", "BR", "L", "T",
// "R", "B") with its line there, its box in the cell and the text shown.
struct PlacedOverlayText {
  std::string Place;
  int Line = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
  std::string Text;
};

// Where the texts go in a cell of width x height so that none is drawn over another: the
// top-left corner (the patient) first, whole unless wider than the cell; then the markers at
// the middle of the edges (the top and bottom ones step inwards past a patient line that
// reaches the middle); then the other corners row by row, a row's left and right texts sharing
// the width. A text that does not fit is shortened with an ellipsis; one with no room left
// (not even for a character and the ellipsis, or below the cell's height) is left out.
std::vector<PlacedOverlayText> LayOutInformationOverlay(const InformationOverlay& overlay, int width, int height);

// The overlay over a cell (left, top, width x height of a surface of `stride` pixels per row),
// laid out as above; returns what it drew.
std::vector<PlacedOverlayText> DrawInformationOverlay(uint32_t* pixels, int stride, int left, int top, int width,
                                                      int height, const InformationOverlay& overlay);

// What the debug dump writes of a drawn overlay: the texts shown, as lines "TL: text" (TR, BL,
// BR; each corner top to bottom), then "L: ", "T: ", "R: ", "B: " for the markers (empty when
// none is drawn), then one line per drawn text with its box, "at TL 4 4 66 13: text".
std::string OverlayDumpText(const std::vector<PlacedOverlayText>& drawn);

// Pieces of the texts, shown for tests: a person name with its components joined ("Family,
// Given Middle"), a date "YYYY-MM-DD", a time "HH:MM:SS" and a slice location rounded to two
// decimals, "-77.20" (other forms as they are).
std::string PersonNameText(const std::string& name);
std::string DateText(const std::string& date);
std::string TimeText(const std::string& time);
std::string LocationText(const std::string& location);

}  // namespace ORN_engine
