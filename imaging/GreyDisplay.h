// The display steps of a grey image that the engine's picture takes: the VOI window's function
// (VOI LUT Function), the window's grey level, and the polarity that Photometric
// Interpretation and Presentation LUT Shape give together (the icon takes it too).
#pragma once

#include <string>

namespace ORN_image {

// VOI LUT Function (0028,1056): LINEAR (also when absent or unknown), LINEAR_EXACT, SIGMOID.
enum class VoiFunction { Linear, LinearExact, Sigmoid };
VoiFunction VoiFunctionOf(const std::string& text);

// The grey level 0..255 of a modality value under a window of the function, not rounded: the
// standard's formulas with the output range 0 to 255. A window too narrow for its function
// (LINEAR below 1, the others 0 or less) is a threshold at the centre.
double WindowLevel(double x, double centre, double width, VoiFunction function);

// Whether the grey levels are shown inverted (white for the lowest). A Presentation LUT Shape
// (2050,0020) makes the VOI's output P-values: INVERSE inverts, IDENTITY does not, whatever
// the Photometric Interpretation (MONOCHROME1 goes with INVERSE: the two name one inversion).
// Without a shape, MONOCHROME1 inverts.
bool ShownInverted(const std::string& photometric, const std::string& presentationLutShape);

}  // namespace ORN_image
