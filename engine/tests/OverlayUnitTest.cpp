// The information overlay's texts from an image's header, and its orientation markers for the
// three planes and after flips and turns of the view.
#include <gtest/gtest.h>

#include "engine/Overlay.h"
#include "engine/Renderer.h"

namespace ORN_engine {
namespace {

ImageHeader Plane(double rx, double ry, double rz, double cx, double cy, double cz) {
  ImageHeader h;
  h.Columns = h.Rows = 64;
  h.Samples = 1;
  h.HasPlane = true;
  const double o[6] = {rx, ry, rz, cx, cy, cz};
  for (int k = 0; k < 6; ++k) h.Orientation[k] = o[k];
  return h;
}

// The markers of a 64 x 64 image in a 64 x 64 cell under a view, as "left top right bottom".
std::string Markers(const ImageHeader& h, const ViewState& view) {
  const CellMapping m = MappingOf(64, 64, h.Columns, h.Rows, view);
  double u0, v0, u1, v1, u2, v2;
  m.ToImage(0, 0, u0, v0);
  m.ToImage(1, 0, u1, v1);
  m.ToImage(0, 1, u2, v2);
  OverlayFacts f;
  f.RightU = u1 - u0, f.RightV = v1 - v0, f.DownU = u2 - u0, f.DownV = v2 - v0;
  const InformationOverlay o = MakeInformationOverlay(h, f);
  return o.Left + " " + o.Top + " " + o.Right + " " + o.Bottom;
}

TEST(InformationOverlay, MarkersFollowThePlaneFlipsAndTurns) {
  const ImageHeader axial = Plane(1, 0, 0, 0, 1, 0), coronal = Plane(1, 0, 0, 0, 0, -1),
                    sagittal = Plane(0, 1, 0, 0, 0, -1), oblique = Plane(0.8, 0.6, 0, 0, 0, -1);
  ViewState plain, flippedH, flippedV, right, left, turnedAndMirrored;
  flippedH.FlipHorizontal = true;
  flippedV.FlipVertical = true;
  right.Rotation = 1;
  left.Rotation = 3;
  // A turn and a flip together: the picture turned right, then mirrored on the screen.
  turnedAndMirrored.FlipHorizontal = true;
  turnedAndMirrored.Rotation = 1;
  struct {
    const ImageHeader* Header;
    const ViewState* View;
    const char* Expected;  // left top right bottom
  } cases[] = {
      {&axial, &plain, "R A L P"},          {&coronal, &plain, "R H L F"},   {&sagittal, &plain, "A H P F"},
      {&axial, &flippedH, "L A R P"},       {&axial, &flippedV, "R P L A"},  {&axial, &right, "P R A L"},
      {&axial, &left, "A L P R"},           {&sagittal, &right, "F A H P"},  {&coronal, &turnedAndMirrored, "H R F L"},
      {&oblique, &plain, "RA H LP F"},
  };
  for (const auto& c : cases) EXPECT_EQ(Markers(*c.Header, *c.View), c.Expected) << c.Expected;
  ImageHeader none;
  none.Samples = 1;
  EXPECT_EQ(Markers(none, plain), "   ") << "no plane, no markers";
}

TEST(InformationOverlay, CornersFromTheHeader) {
  ImageHeader h = Plane(1, 0, 0, 0, 1, 0);
  h.PatientName = "Doe^Jane^M^^";
  h.PatientId = "12345";
  h.BirthDate = "19700131";
  h.Sex = "F";
  h.Institution = "General";
  h.StudyDate = "20240102";
  h.StudyTime = "134501.25";
  h.StudyDescription = "Head";
  h.SeriesDescription = "Axial 5mm";
  h.SeriesNumber = "3";
  h.SliceLocation = "-12.5";
  h.SliceThickness = 5;
  h.Frames = 4;
  h.Frame = 2;
  h.Lossy = true;
  h.LossyRatio = "10.5";
  OverlayFacts f;
  f.Position = 6;
  f.Count = 20;
  f.WindowShown = true;
  f.Width = 80;
  f.Centre = 40;
  f.Zoom = 1.5;
  const InformationOverlay o = MakeInformationOverlay(h, f);
  EXPECT_EQ(o.TopLeft, (std::vector<std::string>{"Doe, Jane M", "ID: 12345", "DOB: 1970-01-31  Sex: F"}));
  EXPECT_EQ(o.TopRight, (std::vector<std::string>{"General", "2024-01-02  13:45:01", "Head", "Axial 5mm"}));
  EXPECT_EQ(o.BottomLeft, (std::vector<std::string>{"Se: 3", "Im: 7/20", "Loc: -12.50 mm  Th: 5 mm", "Fr: 3/4"}));
  EXPECT_EQ(o.BottomRight, (std::vector<std::string>{"W: 80 C: 40", "Zoom: 1.50", "Lossy 10.5:1"}));

  // What the file does not give is left out, not shown as an empty label; colour images show no window.
  ImageHeader bare;
  bare.Samples = 3;
  const InformationOverlay b = MakeInformationOverlay(bare, f);
  EXPECT_TRUE(b.TopLeft.empty());
  EXPECT_TRUE(b.TopRight.empty());
  EXPECT_EQ(b.BottomLeft, std::vector<std::string>{"Im: 7/20"});
  EXPECT_EQ(b.BottomRight, std::vector<std::string>{"Zoom: 1.50"});
}

TEST(InformationOverlay, NamesDatesTimesAndLocations) {
  struct {
    const char* In;
    const char* Out;
  } names[] = {{"Doe^John", "Doe, John"}, {"Doe", "Doe"}, {"^John", "John"}, {"Yamada^Tarou=山田^太郎", "Yamada, Tarou"},
               {"", ""}, {"A^B^C^Dr^Jr", "A, B C Dr Jr"}};
  for (const auto& n : names) EXPECT_EQ(PersonNameText(n.In), n.Out) << n.In;
  EXPECT_EQ(DateText("20240102"), "2024-01-02");
  EXPECT_EQ(DateText("2024.01.02"), "2024.01.02") << "an old form stays as it is";
  EXPECT_EQ(TimeText("0705"), "07:05");
  EXPECT_EQ(TimeText("070501.123"), "07:05:01");
  EXPECT_EQ(TimeText("7"), "7");

  // A location to two decimals, whatever number of digits the file gives; a text that is no
  // number stays as it is.
  struct {
    const char* In;
    const char* Out;
  } locations[] = {{"-77.2040634155", "-77.20"}, {"12.746182", "12.75"}, {"0.0000", "0.00"}, {"-50", "-50.00"},
                   {"+3.5", "3.50"},           {".5", "0.50"},           {"1e2", "100.00"},   {"-0.001", "0.00"},
                   {"abc", "abc"},             {"1.5\\2.5", "1.5\\2.5"}, {"12 mm", "12 mm"}, {"nan", "nan"},
                   {"inf", "inf"},             {"+-1", "+-1"},           {"+", "+"},          {"-", "-"}};
  for (const auto& l : locations) EXPECT_EQ(LocationText(l.In), l.Out) << l.In;
}

TEST(InformationOverlay, DumpNamesEachCorner) {
  InformationOverlay o;
  o.TopLeft = {"a", "b"};
  o.BottomRight = {"c"};
  o.Left = "R";
  EXPECT_EQ(OverlayDumpText(o), "TL: a\nTL: b\nBR: c\nL: R\nT: \nR: \nB: \n");
}

}  // namespace
}  // namespace ORN_engine
