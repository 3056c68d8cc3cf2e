// The reconstruction previews' guide lines and the settings page's numbers: limits of the
// boundary lines, hit tests, the drawn segment (a vertical line reaches the bottom edge, not
// the width), the range, spacing and count kept consistent, a count of one, and
// fractions typed with either separator.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "derived/mpr/MprSliceSettings.h"
#include "derived/mpr/TanCanvasLine.h"
#include "platform/vcl/SysUtils.h"

using namespace vistrel;

namespace {

// A boundary as the preview makes it: the centre line's points, moved to its far limit.
TanCanvasLine Boundary(double x1, double y1, double x2, double y2, double farLimit) {
  TanCanvasLine l{x1, y1, x2, y2, 0, 0, farLimit};
  l.MoveBy(farLimit);
  return l;
}

TEST(MprCanvasLine, BoundariesStartAtTheDataAndStopAtTheCentreAndTheEdge) {
  TanCanvasLine first = Boundary(0, 100, 200, 100, -80), second = Boundary(0, 100, 200, 100, 60);
  EXPECT_DOUBLE_EQ(first.y1, 20);
  EXPECT_DOUBLE_EQ(second.y1, 160);
  first.MoveThrough(50, 10);  // beyond the edge of the data
  EXPECT_DOUBLE_EQ(first.y1, 20);
  EXPECT_DOUBLE_EQ(first.offset, -80);
  first.MoveThrough(50, 120);  // across the centre line
  EXPECT_DOUBLE_EQ(first.y1, 100);
  EXPECT_DOUBLE_EQ(first.offset, 0);
  first.MoveThrough(50, 70);
  EXPECT_DOUBLE_EQ(first.offset, -30);

  TanCanvasLine b = Boundary(0, 100, 200, 100, -80);
  EXPECT_DOUBLE_EQ(b.SetOffset(45), 80);
  EXPECT_DOUBLE_EQ(b.offset, -45);
  EXPECT_DOUBLE_EQ(b.SetOffset(100), 45);
  EXPECT_DOUBLE_EQ(b.offset, -80);
}

TEST(MprCanvasLine, ASlopingLineKeepsItsSlopeAndLengthWhenMoved) {
  TanCanvasLine l = Boundary(0, 0, 100, 100, 30);
  EXPECT_NEAR(l.GetLength(), std::hypot(100, 100), 1e-9);
  EXPECT_NEAR((l.y2 - l.y1) / (l.x2 - l.x1), 1.0, 1e-9);
  // 30 pixels along the normal (-sin, cos) of a 45 degree line.
  EXPECT_NEAR(l.x1, -30 / std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(l.y1, 30 / std::sqrt(2.0), 1e-9);
  l.MoveThrough(0, 0);
  EXPECT_NEAR(l.offset, 0, 1e-9);
}

TEST(MprCanvasLine, HitTestsTruncateTheDistance) {
  const TanCanvasLine flat{0, 100, 200, 100}, upright{50, 0, 50, 200}, sloping{0, 0, 100, 100};
  struct Case {
    const TanCanvasLine* line;
    double px, py;
    bool hit;
  } cases[] = {
      {&flat, 30, 104, true},  {&flat, 30, 105, false}, {&flat, 30, 95.5, true},
      {&upright, 46, 9, true}, {&upright, 44.9, 9, false},
      // 4.9 pixels from the sloping line still grabs it.
      {&sloping, 50 + 4.9 / std::sqrt(2.0), 50 - 4.9 / std::sqrt(2.0), true},
      {&sloping, 50 + 5.1 / std::sqrt(2.0), 50 - 5.1 / std::sqrt(2.0), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.line->HitTest(c.px, c.py, 4.0), c.hit) << c.px << "," << c.py;
  const TanCanvasLine point{5, 5, 5, 5};
  EXPECT_TRUE(point.HitTest(5, 5, 4.0));
  EXPECT_FALSE(point.HitTest(6, 5, 4.0));
}

TEST(MprCanvasLine, DrawnSegmentsCrossTheWholePreview) {
  int ax = 0, ay = 0, bx = 0, by = 0;
  // A vertical line ends at y = the preview's width, whatever its height.
  ASSERT_TRUE(CanvasLineEnds({50.4, 0, 50.4, 10}, 300, ax, ay, bx, by));
  EXPECT_EQ((std::vector<int>{ax, ay, bx, by}), (std::vector<int>{50, 0, 50, 300}));
  ASSERT_TRUE(CanvasLineEnds({50.4, 0, 50.4, 10}, 100, ax, ay, bx, by));
  EXPECT_EQ(by, 100);
  ASSERT_TRUE(CanvasLineEnds({50.45, 0, 50.45, 10}, 300, ax, ay, bx, by));
  EXPECT_EQ(ax, 51);
  ASSERT_TRUE(CanvasLineEnds({0, 40.2, 10, 40.2}, 300, ax, ay, bx, by));
  EXPECT_EQ((std::vector<int>{ax, ay, bx, by}), (std::vector<int>{0, 40, 300, 40}));
  ASSERT_TRUE(CanvasLineEnds({10, 10, 20, 20}, 300, ax, ay, bx, by));
  EXPECT_EQ((std::vector<int>{ax, ay, bx, by}), (std::vector<int>{0, 0, 300, 300}));
  EXPECT_FALSE(CanvasLineEnds({0, 0, 0, 0}, 300, ax, ay, bx, by));  // a preview without lines
}

TEST(MprSliceSettingsTest, RangeSpacingAndCountStayConsistent) {
  MprSliceSettings s;
  s.Fill(90, 3.0);  // boundaries of 45 mm each side
  EXPECT_EQ(s.NumberOfSlices(), 31);
  EXPECT_DOUBLE_EQ(s.SliceSpacing(), 3.0);
  EXPECT_EQ(s.Maximum(), 901);

  s.TypeSpacing(10);  // trunc(9 + 1.5) = 10 slices
  EXPECT_EQ(s.NumberOfSlices(), 10);
  EXPECT_DOUBLE_EQ(s.SliceSpacing(), 10);
  s.TypeSpacing(0);
  s.TypeSpacing(-2);
  EXPECT_EQ(s.NumberOfSlices(), 10);

  s.ChooseCount(46);
  EXPECT_DOUBLE_EQ(s.SliceSpacing(), 2);
  s.ChooseCount(5000);  // clamped to the control's maximum
  EXPECT_EQ(s.NumberOfSlices(), 901);
  s.ChooseCount(31);
  s.SetRange(60);  // a boundary dragged: the spacing stays, the count follows
  EXPECT_EQ(s.NumberOfSlices(), 21);
}

// A count of 1, chosen or from a spacing wider than the range, leaves the stored spacing as
// it was: the count reported is still the one that spacing gives.
TEST(MprSliceSettingsTest, ACountOfOneLeavesTheSpacing) {
  MprSliceSettings s;
  s.Fill(90, 3.0);
  s.ChooseCount(1);
  EXPECT_EQ(s.NumberOfSlices(), 31);
  EXPECT_DOUBLE_EQ(s.SliceSpacing(), 3.0);
  s.SetRange(40);  // a boundary moved: the spacing decides
  EXPECT_EQ(s.NumberOfSlices(), 14);
  s.ChooseCount(0);  // clamped up to one
  EXPECT_EQ(s.NumberOfSlices(), 14);
  s.ChooseCount(5);
  EXPECT_EQ(s.NumberOfSlices(), 5);
  EXPECT_DOUBLE_EQ(s.SliceSpacing(), 10);
  EXPECT_EQ(s.TypeSpacing(100), 1);  // wider than the range: a count of 1 to show
  EXPECT_EQ(s.NumberOfSlices(), 5);
  EXPECT_DOUBLE_EQ(s.SliceSpacing(), 10);
  s.SetRange(5);  // narrower than the spacing: one slice
  EXPECT_EQ(s.NumberOfSlices(), 1);
}

TEST(MprSliceSettingsTest, FractionsTakeEitherSeparator) {
  const char saved = FormatSettings.DecimalSeparator;
  for (char separator : {'.', ','}) {
    FormatSettings.DecimalSeparator = separator;
    struct Case {
      std::wstring text;
      bool ok;
      double value;
    } cases[] = {{L"2.5", true, 2.5}, {L"2,5", separator == ',', 2.5}, {L"4.", true, 4}, {L"4", true, 4},
                 {L"", false, 0},     {L"a", false, 0},                {L"1.2.3", false, 0}};
    for (const Case& c : cases) {
      double v = -1;
      EXPECT_EQ(ParseMprDecimal(c.text, v), c.ok) << separator << " " << std::string(c.text.begin(), c.text.end());
      if (c.ok) {
        EXPECT_DOUBLE_EQ(v, c.value);
      }
    }
    const std::wstring sep(1, wchar_t(separator));
    EXPECT_EQ(FormatMprFixed(3.0), L"3" + sep + L"0");
    EXPECT_EQ(FormatMprFixed(2.123456), L"2" + sep + L"12346");
    EXPECT_EQ(FormatMprGeneral(90), L"90");
    EXPECT_EQ(FormatMprGeneral(2.25), L"2" + sep + L"25");
  }
  FormatSettings.DecimalSeparator = saved;
}

}  // namespace
