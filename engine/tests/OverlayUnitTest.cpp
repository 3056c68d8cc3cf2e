// The information overlay's texts from an image's header, its orientation markers for the
// three planes and after flips and turns of the view, and where its texts go in a cell.
#include <gtest/gtest.h>

#include <map>

#include "engine/Overlay.h"
#include "engine/Renderer.h"
#include "engine/TextDrawing.h"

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

// Without a plane, Patient Orientation gives the markers: the rows' direction on the right, the
// columns' at the bottom, their opposites letter by letter on the left and top. Only human
// directions are taken; a plane wins.
TEST(InformationOverlay, MarkersOfAProjectionFromPatientOrientation) {
  auto projection = [](const char* rows, const char* columns) {
    ImageHeader h;
    h.Columns = h.Rows = 64;
    h.Samples = 1;
    h.RowDirection = rows;
    h.ColumnDirection = columns;
    return h;
  };
  const ImageHeader cr = projection("L", "F"), lateral = projection("A", "FR"), animal = projection("LE", "CD"),
                    half = projection("L", "");
  ImageHeader planeWins = projection("L", "F");
  planeWins.HasPlane = true;  // axial
  ViewState plain, flippedH, flippedV, right, left;
  flippedH.FlipHorizontal = true;
  flippedV.FlipVertical = true;
  right.Rotation = 1;
  left.Rotation = 3;
  struct {
    const ImageHeader* Header;
    const ViewState* View;
    const char* Expected;  // left top right bottom
  } cases[] = {
      {&cr, &plain, "R H L F"},      {&cr, &flippedH, "L H R F"},   {&cr, &flippedV, "R F L H"},
      {&cr, &right, "F R H L"},      {&cr, &left, "H L F R"},       {&lateral, &plain, "P HL A FR"},
      {&animal, &plain, "   "},      {&half, &plain, "   "},        {&planeWins, &plain, "R A L P"},
  };
  for (const auto& c : cases) EXPECT_EQ(Markers(*c.Header, *c.View), c.Expected) << c.Expected;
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

// Long texts in every corner with all four markers, as a study with long descriptions shows
// them; the unit tests estimate 6 pixels a character and 13 a line.
InformationOverlay LongTexts() {
  InformationOverlay o;
  o.TopLeft = {"Longfamilyname, Givenname Middlename", "ID: 0123456789ABCDEF", "DOB: 1969-01-01  Sex: M"};
  o.TopRight = {"University Hospital of Somewhere Far Away", "2024-01-02  13:45:01",
                "E11C_new_sequences^E11C_ResearchSequences", "t1_mprage_sag_p2_iso_1.0mm_long_series"};
  o.BottomLeft = {"Se: 1234567", "Im: 117/240", "Loc: -123.45 mm  Th: 0.625 mm", "Fr: 12/48"};
  o.BottomRight = {"W: 12345 C: -1234", "Zoom: 12.50", "Lossy 10.5:1 with a long ratio note"};
  o.Left = "RA";
  o.Top = "H";
  o.Right = "LP";
  o.Bottom = "F";
  return o;
}

const std::vector<std::string>& Lines(const InformationOverlay& o, const std::string& place) {
  static const std::vector<std::string> none;
  if (place == "TL") return o.TopLeft;
  if (place == "TR") return o.TopRight;
  if (place == "BL") return o.BottomLeft;
  if (place == "BR") return o.BottomRight;
  return none;
}

std::string FullText(const InformationOverlay& o, const PlacedOverlayText& p) {
  if (p.Place == "L") return o.Left;
  if (p.Place == "T") return o.Top;
  if (p.Place == "R") return o.Right;
  if (p.Place == "B") return o.Bottom;
  return Lines(o, p.Place).at(size_t(p.Line));
}

bool EndsWithEllipsis(const std::string& text) {
  return text.size() >= 3 && text.compare(text.size() - 3, 3, "\xE2\x80\xA6") == 0;
}

// What must hold at every size: each text inside the cell, none over another (their one-pixel
// outlines included), each shown whole or as a start of its text with an ellipsis, and the
// patient's lines whole when the cell is wide enough for them.
void ExpectSoundLayout(const InformationOverlay& o, int width, int height) {
  const std::vector<PlacedOverlayText> placed = LayOutInformationOverlay(o, width, height);
  const std::string at = std::to_string(width) + " x " + std::to_string(height);
  for (size_t i = 0; i < placed.size(); ++i) {
    const PlacedOverlayText& p = placed[i];
    EXPECT_TRUE(p.X >= 0 && p.Y >= 0 && p.X + p.Width <= width && p.Y + p.Height <= height) << at << " " << p.Text;
    EXPECT_EQ(p.Width, TextLineWidth(p.Text)) << at;
    const std::string full = FullText(o, p);
    if (p.Text != full) {
      ASSERT_TRUE(EndsWithEllipsis(p.Text)) << at << " " << p.Text;
      EXPECT_EQ(full.compare(0, p.Text.size() - 3, p.Text, 0, p.Text.size() - 3), 0) << at << " " << p.Text;
    }
    if (p.Place == "TL" && TextLineWidth(full) <= width - 8) {
      EXPECT_EQ(p.Text, full) << at;
    }
    for (size_t j = i + 1; j < placed.size(); ++j) {
      const PlacedOverlayText& q = placed[j];
      const bool apart = p.X + p.Width + 2 <= q.X || q.X + q.Width + 2 <= p.X || p.Y + p.Height <= q.Y ||
                         q.Y + q.Height <= p.Y;
      EXPECT_TRUE(apart) << at << ": \"" << p.Text << "\" and \"" << q.Text << "\"";
    }
  }
}

TEST(InformationOverlay, NoTextOverAnotherAtAnySize) {
  InformationOverlay longTexts = LongTexts();
  InformationOverlay leftOnly;  // nothing on the right: the left texts may take the whole width
  leftOnly.TopLeft = longTexts.TopLeft;
  leftOnly.BottomLeft = longTexts.BottomLeft;
  InformationOverlay rightOnly;
  rightOnly.TopRight = longTexts.TopRight;
  rightOnly.BottomRight = longTexts.BottomRight;
  rightOnly.Top = "A";
  for (const InformationOverlay* o : {&longTexts, &leftOnly, &rightOnly})
    for (int width : {0, 1, 8, 20, 47, 90, 150, 200, 257, 300, 360, 419, 512, 800})
      for (int height : {0, 5, 13, 30, 60, 100, 128, 200, 360, 700}) ExpectSoundLayout(*o, width, height);
}

TEST(InformationOverlay, ANarrowWindowShortensTheLongerTextOfARow) {
  // The stack window of about 360 pixels in which the birth date and a long study description
  // were drawn over each other.
  const InformationOverlay o = LongTexts();
  const std::vector<PlacedOverlayText> placed = LayOutInformationOverlay(o, 360, 400);
  std::map<std::string, std::string> shown;
  for (const auto& p : placed) shown[p.Place + std::to_string(p.Line)] = p.Text;
  // The patient whole; the study description in what the birth date leaves of its row.
  EXPECT_EQ(shown["TL0"], o.TopLeft[0]);
  EXPECT_EQ(shown["TL1"], o.TopLeft[1]);
  EXPECT_EQ(shown["TL2"], o.TopLeft[2]);
  EXPECT_EQ(shown["TR2"], "E11C_new_sequences^E11C_ResearchS\xE2\x80\xA6");
  // The bottom marker keeps its place; the row's right text gets what is right of it.
  EXPECT_EQ(shown["BL3"], o.BottomLeft[3]);
  EXPECT_EQ(shown["BR2"], "Lossy 10.5:1 with a long r\xE2\x80\xA6");
  EXPECT_EQ(shown["BR0"], o.BottomRight[0]);
  // The top marker steps below the patient's name that reaches the middle.
  for (const auto& p : placed)
    if (p.Place == "T") {
      EXPECT_EQ(p.Y, 4 + 13) << "one line down";
    }
  EXPECT_EQ(shown.count("T0"), 1u);

  // In a wide window everything is whole and the top marker stays on the edge.
  for (const auto& p : LayOutInformationOverlay(o, 900, 700)) {
    EXPECT_EQ(p.Text, FullText(o, p));
    if (p.Place == "T") {
      EXPECT_EQ(p.Y, 4);
    }
  }
  EXPECT_EQ(LayOutInformationOverlay(o, 900, 700).size(), 3u + 4 + 4 + 3 + 4);
}

TEST(InformationOverlay, TwoTextsOfARowShareItsWidth) {
  const std::string a(60, 'a'), b(60, 'b'), shortText = "Se: 3";
  const std::string dots = "\xE2\x80\xA6";
  // 360 pixels: 352 inside the margins, 8 between the texts; 6 pixels a character.
  const struct {
    std::string left, right, shownLeft, shownRight;
  } cases[] = {
      {a, b, std::string(27, 'a') + dots, std::string(27, 'b') + dots},  // half and half
      {shortText, b, shortText, std::string(51, 'b') + dots},              // the short one whole
      {a, shortText, std::string(51, 'a') + dots, shortText},
      {a, "", std::string(57, 'a') + dots, ""},                            // alone: the whole row
      {std::string(56, 'a') + " " + b, "", std::string(56, 'a') + dots, ""},  // no blank before the ellipsis
  };
  for (const auto& c : cases) {
    InformationOverlay o;
    o.BottomLeft = {c.left};
    if (!c.right.empty()) o.BottomRight = {c.right};
    std::map<std::string, std::string> shown;
    for (const auto& p : LayOutInformationOverlay(o, 360, 200)) shown[p.Place] = p.Text;
    EXPECT_EQ(shown["BL"], c.shownLeft) << c.left << " | " << c.right;
    EXPECT_EQ(shown["BR"], c.shownRight) << c.left << " | " << c.right;
  }
}

TEST(InformationOverlay, ALowWindowLeavesOutWhatHasNoRoom) {
  // Rows for the top and bottom corners in turn: a low window keeps the lines nearest the corners.
  const InformationOverlay o = LongTexts();
  std::map<std::string, std::string> shown;
  for (const auto& p : LayOutInformationOverlay(o, 900, 60)) shown[p.Place + std::to_string(p.Line)] = p.Text;
  EXPECT_EQ(shown["TL0"], o.TopLeft[0]);
  EXPECT_EQ(shown["BL3"], o.BottomLeft[3]);
  EXPECT_EQ(shown["BR2"], o.BottomRight[2]);
  EXPECT_EQ(shown.count("TL3"), 0u);
  EXPECT_TRUE(LayOutInformationOverlay(o, 0, 0).empty());
  EXPECT_TRUE(LayOutInformationOverlay(o, 3, 400).empty()) << "no room for a character and the ellipsis";
}

TEST(InformationOverlay, AHugeTextCostsWhatTheCellsWidthAllows) {
  // A file may carry a name of any length: only as many characters as the cell has pixels are
  // looked at when it is shortened.
  InformationOverlay o;
  o.TopLeft = {std::string(2'000'000, 'N')};
  o.TopRight = {"   " + std::string(300'000, ' ') + "x"};  // blanks only, as far as the cell reaches
  o.BottomRight = {std::string(1'000'000, 'W')};
  const std::vector<PlacedOverlayText> placed = LayOutInformationOverlay(o, 360, 200);
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0].Text, std::string(57, 'N') + "\xE2\x80\xA6");
  EXPECT_EQ(placed[1].Text, std::string(57, 'W') + "\xE2\x80\xA6");
}

TEST(InformationOverlay, DumpNamesEachTextWithItsBox) {
  std::vector<PlacedOverlayText> drawn = {{"BR", 0, 90, 80, 6, 13, "c"},
                                          {"TL", 1, 4, 17, 6, 13, "b"},
                                          {"L", 0, 4, 40, 6, 13, "R"},
                                          {"TL", 0, 4, 4, 12, 13, "a\xE2\x80\xA6"}};
  EXPECT_EQ(OverlayDumpText(drawn),
            "TL: a\xE2\x80\xA6\nTL: b\nBR: c\nL: R\nT: \nR: \nB: \n"
            "at TL 4 4 12 13: a\xE2\x80\xA6\nat TL 4 17 6 13: b\nat BR 90 80 6 13: c\nat L 4 40 6 13: R\n");
}

}  // namespace
}  // namespace ORN_engine
