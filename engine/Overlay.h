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
  std::string Left, Top, Right, Bottom;  // patient directions, empty without a plane
};

InformationOverlay MakeInformationOverlay(const ImageHeader& header, const OverlayFacts& facts);

// The overlay over a cell (left, top, width x height of a surface of `stride` pixels per row).
void DrawInformationOverlay(uint32_t* pixels, int stride, int left, int top, int width, int height,
                            const InformationOverlay& overlay);

// The overlay's texts as lines "TL: text" (TR, BL, BR; corners top to bottom) and "L: ", "T: ",
// "R: ", "B: " for the markers: what the debug dump writes.
std::string OverlayDumpText(const InformationOverlay& overlay);

// Pieces of the texts, shown for tests: a person name with its components joined ("Family,
// Given Middle"), a date "YYYY-MM-DD", a time "HH:MM:SS" and a slice location rounded to two
// decimals, "-77.20" (other forms as they are).
std::string PersonNameText(const std::string& name);
std::string DateText(const std::string& date);
std::string TimeText(const std::string& time);
std::string LocationText(const std::string& location);

}  // namespace ORN_engine
