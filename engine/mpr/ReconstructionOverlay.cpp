/*
 * Builds the corner texts and edge letters for a reconstructed plane and maps a click back to a
 * plane title. MakeReconstructionOverlay starts from the slices' overlay, puts the title row first
 * at the top right and replaces the bottom texts. PlaneTitleAt later splits that row, as drawn, at
 * the gap PlaneTitles joined it with, so the two must agree on title order and separator. No state
 * is kept between calls.
 */
#include "engine/mpr/ReconstructionOverlay.h"

#include <cmath>
#include <cstdio>

#include "engine/ScreenCapture.h"
#include "engine/TextDrawing.h"
#include "platform/text/CForm.h"

namespace ORN_engine::mpr {
namespace {

// Indexed by PlaneKind's value, and PlaneTitleAt casts the index back, so the order must follow
// the enum.
constexpr const char* kTitles[] = {"AXIAL", "CORONAL", "SAGITTAL", "OBLIQUE"};
constexpr const char* kProjections[] = {"AVG", "W.AVG", "MIP", "W.MIP"};
// Also the separator PlaneTitleAt searches for: no title may contain two spaces in a row.
constexpr const char* kTitleGap = "  ";
// The overlay's place of the titles: the first line of the top right corner.
constexpr const char* kTitlePlace = "TR";
constexpr const char* kHint = "Click a title to show its plane";

// Drops the sign of a value that rounds to zero: -0.004 with "%.2f" gives "0.00".
std::string Number(const char* format, double v) {
  std::string out = platform::FormatC(format, v);
  return out == "-0.00" || out == "-0.0" ? out.substr(1) : out;
}

std::string Letters(Vec3 v) {
  const double d[3] = {v.X, v.Y, v.Z};
  return DirectionLetters(d);
}

}  // namespace

std::string PlaneTitles(PlaneKind shown) {
  std::string out;
  for (int k = 0; k < 4; ++k) {
    if (k > 0) out += kTitleGap;
    out += k == int(shown) ? std::string("[") + kTitles[k] + "]" : kTitles[k];
  }
  return out;
}

double PlanePositionMm(const SlabView& view, Vec3 volumeCentre) {
  Vec3 n = Normalised(view.Normal());
  // The normal's largest component decides its sign; on a tie X goes before Y, and Y before Z.
  const double strongest = std::abs(n.X) >= std::abs(n.Y) && std::abs(n.X) >= std::abs(n.Z) ? n.X
                           : std::abs(n.Y) >= std::abs(n.Z)                                 ? n.Y
                                                                                            : n.Z;
  if (strongest < 0) n = -1.0 * n;
  const double along = Dot(volumeCentre, n);
  // Position counts along the view's own normal, so a flipped n subtracts it: normal (0, 0, -1),
  // centre z 100 and Position 5 give 95.
  return along + view.Position * Dot(Normalised(view.Normal()), n);
}

InformationOverlay MakeReconstructionOverlay(const ImageHeader& header, PlaneKind kind, const SlabView& view,
                                             Vec3 volumeCentre, double zoom) {
  // The patient's and the study's texts as on the slices; the image's own lines do not apply.
  OverlayFacts facts;
  InformationOverlay o = MakeInformationOverlay(header, facts);
  o.TopRight.insert(o.TopRight.begin(), {PlaneTitles(kind), kHint});

  o.BottomLeft.clear();
  if (!header.SeriesNumber.empty()) o.BottomLeft.push_back("Se: " + header.SeriesNumber);
  o.BottomLeft.push_back("Loc: " + Number("%.2f", PlanePositionMm(view, volumeCentre)) + " mm");
  o.BottomLeft.push_back("Slab: " + Number("%.1f", view.Thickness) + " mm " + kProjections[int(view.Kind)]);

  o.BottomRight = {"W: " + Number("%.0f", view.Width) + " C: " + Number("%.0f", view.Centre),
                   "Zoom: " + Number("%.2f", zoom)};

  o.Right = Letters(view.Right);
  o.Left = Letters(-1.0 * view.Right);
  o.Bottom = Letters(view.Down);
  o.Top = Letters(-1.0 * view.Down);
  return o;
}

std::optional<PlaneKind> PlaneTitleAt(const std::vector<PlacedOverlayText>& drawn, int x, int y) {
  for (const PlacedOverlayText& p : drawn) {
    if (p.Place != kTitlePlace || p.Line != 0 || y < p.Y || y >= p.Y + p.Height) continue;
    // Each title's stretch of the text as drawn (a shortened row keeps its first titles).
    size_t start = 0;
    for (int k = 0; k < 4 && start < p.Text.size(); ++k) {
      size_t end = p.Text.find(kTitleGap, start);
      if (end == std::string::npos) end = p.Text.size();
      const int from = p.X + TextLineWidth(p.Text.substr(0, start));
      const int to = p.X + TextLineWidth(p.Text.substr(0, end));
      if (x >= from && x < to) return PlaneKind(k);
      // Skips the gap, so a click between two titles hits neither: after "AXIAL" ends at 5, the
      // next title starts at 7.
      start = end + std::string(kTitleGap).size();
    }
  }
  return std::nullopt;
}

}  // namespace ORN_engine::mpr
