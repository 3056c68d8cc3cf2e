// The engine's tools through its window protocol, with real engines: measurements against
// numpy over the same pixels (measure_check.py), the measurement state reports, editing,
// locks and calibration; the magnifier, edge enhancement, marks, key images, reference lines
// between two real engines, and presentation states made by dcmpsmk against numpy renderings
// (ps_check.py). Pictures a person should look at go to out/screenshots/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/Renderer.h"
#include "engine/StackImage.h"
#include "engine/tests/EngineHarness.h"
#include "engine/tests/EngineScreenshot.h"
#include "engine/tests/TestStacks.h"
#include "platform/text/CForm.h"
#include "platform/vcl/tests/DibPng.h"

namespace ORN_engine::testing {
namespace {

using platform::LParam;
using platform::WParam;

struct Pt {
  int X, Y;
};

std::string Geom(const std::string& name = "geom") { return Stacks() + "/geom/" + name + ".dcm"; }
std::vector<std::string> Ct() { return {Stacks() + "/ct/ct000.dcm", Stacks() + "/ct/ct001.dcm", Stacks() + "/ct/ct002.dcm"}; }

// Mouse input as the panel forwards it.
void Down(EngineHarness& e, Pt p) { platform::PostMessage(e.Engine(), msg::kWmLButtonDown, msg::kMkLButton, msg::PackPoint(p.X, p.Y)); }
bool Up(EngineHarness& e, Pt p) { return e.Request(msg::kWmLButtonUp, 0, msg::PackPoint(p.X, p.Y)); }
bool Move(EngineHarness& e, Pt p, bool button = false) {
  return e.Request(msg::kWmMouseMove, button ? msg::kMkLButton : 0, msg::PackPoint(p.X, p.Y));
}
bool DragLine(EngineHarness& e, Pt a, Pt b) {
  Down(e, a);
  platform::PostMessage(e.Engine(), msg::kWmMouseMove, msg::kMkLButton, msg::PackPoint((a.X + b.X) / 2, (a.Y + b.Y) / 2));
  platform::PostMessage(e.Engine(), msg::kWmMouseMove, msg::kMkLButton, msg::PackPoint(b.X, b.Y));
  return Up(e, b);
}
bool Click(EngineHarness& e, Pt p) {
  Down(e, p);
  return Up(e, p);
}

// Draws a measurement of a kind with the gestures a user makes for it.
bool DrawMeasurement(EngineHarness& e, int kind, const std::vector<Pt>& p) {
  if (!e.Request(msg::kMeasurementKind, 0, kind)) return false;
  switch (kind) {
    case 3:  // drag the first arm, then click the end of the second
      return DragLine(e, p[0], p[1]) && Move(e, p[2]) && Click(e, p[2]);
    case 4:  // two drags
      return DragLine(e, p[0], p[1]) && DragLine(e, p[2], p[3]);
    case 6:
    case 8:
      return Click(e, p[0]);
    case 10: {  // a click per corner, ended as a double click ends it
      for (const Pt& q : p)
        if (!Click(e, q) || !Move(e, {q.X + 1, q.Y})) return false;
      return e.Request(msg::kResetTool, 1, 1);
    }
    default:
      return DragLine(e, p[0], p[1]);
  }
}

std::string Ascii(const std::vector<uint8_t>& utf16) {
  std::string out;
  for (size_t i = 0; i + 1 < utf16.size(); i += 2) out.push_back(char(utf16[i]));
  return out;
}

// The selected measurement's text, as the annotation editor fetches it.
std::string LabelOfSelected(EngineHarness& e) {
  const size_t before = e.Records().size();
  if (!e.Request(msg::kRequestAnnotationText, 0, LParam(e.Panel()))) return "<no answer>";
  for (size_t i = before; i < e.Records().size(); ++i)
    if (e.Records()[i].Code == msg::kAnnotationText) return Ascii(e.Records()[i].Bytes);
  return "<no record>";
}

// The numbers of a label by their line: "12.34 mm" -> {"0": 12.34}; "MIN: 3.00" -> {"MIN": 3}.
std::map<std::string, double> Numbers(const std::string& label) {
  std::map<std::string, double> out;
  size_t start = 0;
  int line = 0;
  while (start <= label.size()) {
    size_t end = label.find("\r\n", start);
    if (end == std::string::npos) end = label.size();
    const std::string text = label.substr(start, end - start);
    const size_t colon = text.find(':');
    const std::string key = colon == std::string::npos ? std::to_string(line) : text.substr(0, colon);
    const char* p = text.c_str() + (colon == std::string::npos ? 0 : colon + 1);
    while (*p != 0 && !(std::isdigit(static_cast<unsigned char>(*p)) || *p == '-')) ++p;
    if (*p != 0) out[key] = platform::ReadC(p);
    ++line;
    start = end + 2;
  }
  return out;
}

// What numpy measures over the image points under the centres of screen pixels of an 80 x 60
// panel showing the file fitted (rows of unequal spacing are drawn with their shape).
std::map<std::string, double> Expected(const std::string& file, int kind, double factor, double divisor,
                                       const std::vector<Pt>& screen) {
  std::string command = "/usr/bin/python3 " + std::string(ENGINE_TEST_DIR) + "/measure_check.py " + file + " " +
                        std::to_string(kind) + " " + platform::FormatC("%.17g %.17g", factor, divisor);
  const CellMapping mapping = MappingOf(80, 60, ReadImageHeader(file, 0), ViewState{});
  for (const Pt& p : screen) {
    double u = 0, v = 0;
    mapping.ToImage(p.X + 0.5, p.Y + 0.5, u, v);
    command += platform::FormatC(" %.9f %.9f", u, v);
  }
  std::map<std::string, double> out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  // Lines "name value", the value in the C form.
  char line[256];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    char* space = std::strchr(line, ' ');
    if (space == nullptr) continue;
    *space = 0;
    char* end = nullptr;
    const double value = platform::ReadC(space + 1, &end);
    if (end != space + 1) out[line] = value;
  }
  pclose(pipe);
  return out;
}

msg::StatisticsSettings AllStatistics(double factor) {
  msg::StatisticsSettings st{};
  st.Factor = factor;
  st.ShowMinimum = st.ShowMaximum = st.ShowMean = st.ShowDeviation = 1;
  const char* headers[4] = {"MIN", "MAX", "MEAN", "SD"};
  char16_t* fields[4] = {st.MinimumHeader, st.MaximumHeader, st.MeanHeader, st.DeviationHeader};
  for (int k = 0; k < 4; ++k)
    for (size_t i = 0; headers[k][i] != 0; ++i) fields[k][i] = char16_t(headers[k][i]);
  return st;
}


// ---- Measurements against numpy

struct MeasureCase {
  const char* Name;
  std::string File;
  int Kind;
  std::vector<Pt> Points;
  double StatisticsFactor;  // of the 0x80AC record
  double Divisor;           // what the statistics are divided by
  std::string Unit;         // expected on the first line
};

void PrintTo(const MeasureCase& c, std::ostream* os) { *os << c.Name; }

class EngineMeasurements : public ::testing::TestWithParam<MeasureCase> {};

TEST_P(EngineMeasurements, LabelEqualsNumpyOverTheSamePixels) {
  const MeasureCase& c = GetParam();
  EngineHarness e;
  // The panel has the image's size: the zoom is 1 and screen pixel (x, y) is image pixel (x, y).
  ASSERT_TRUE(e.Open({c.File}, 80, 60));
  const msg::StatisticsSettings st = AllStatistics(c.StatisticsFactor);
  ASSERT_TRUE(e.SendRecord(msg::kStatisticsSettings, &st, sizeof st));
  ASSERT_TRUE(DrawMeasurement(e, c.Kind, c.Points));
  const std::string label = LabelOfSelected(e);
  const auto got = Numbers(label);
  const auto want = Expected(c.File, c.Kind, 1.0, c.Divisor, c.Points);
  ASSERT_FALSE(want.empty());
  ASSERT_FALSE(got.empty()) << label;
  if (!c.Unit.empty()) {
    EXPECT_NE(label.substr(0, label.find("\r\n")).find(c.Unit), std::string::npos) << label;
  }
  for (const char* key : {"length", "area", "density"})
    if (want.count(key)) {
      ASSERT_TRUE(got.count("0")) << label;
      EXPECT_NEAR(got.at("0"), want.at(key), 0.0051) << key << ": " << label;
    }
  if (want.count("angle")) {
    ASSERT_TRUE(got.count("0")) << label;
    EXPECT_NEAR(got.at("0"), want.at("angle"), 0.051) << label;
  }
  if (want.count("count") && want.at("count") == 0) {
    EXPECT_FALSE(got.count("MEAN") || got.count("MIN")) << "no pixel to count: " << label;
  }
  if (want.count("mean")) {
    const std::pair<const char*, const char*> stats[] = {{"MIN", "min"}, {"MAX", "max"}, {"MEAN", "mean"}, {"SD", "std"}};
    for (const auto& [header, key] : stats) {
      ASSERT_TRUE(got.count(header)) << header << " missing from: " << label;
      EXPECT_NEAR(got.at(header), want.at(key), 0.0051) << header << ": " << label;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EngineMeasurements,
    ::testing::Values(
        MeasureCase{"distance", Geom(), 0, {{10, 20}, {50, 41}}, 2.0, 1, "mm"},
        MeasureCase{"distance_across_the_disc", Geom(), 0, {{8, 20}, {32, 20}}, 2.0, 1, "mm"},
        MeasureCase{"ellipse_round_the_disc", Geom(), 1, {{8, 8}, {32, 32}}, 2.0, 1, "mm2"},
        MeasureCase{"rectangle_on_the_square", Geom(), 2, {{44, 10}, {63, 29}}, 2.0, 1, "mm2"},
        MeasureCase{"polygon", Geom(), 10, {{40, 35}, {70, 38}, {60, 55}, {45, 50}}, 2.0, 1, "mm2"},
        MeasureCase{"angle", Geom(), 3, {{10, 50}, {30, 30}, {60, 40}}, 2.0, 1, "deg"},
        MeasureCase{"angle_between_lines", Geom(), 4, {{10, 45}, {50, 25}, {20, 10}, {60, 50}}, 2.0, 1, "deg"},
        MeasureCase{"density", Geom(), 6, {{20, 20}}, 2.0, 1, ""},
        MeasureCase{"pixels_without_spacing", Geom("nospacing"), 1, {{8, 8}, {32, 32}}, 2.0, 1, "px2"},
        // PET: the statistics are divided by the record's factor (standardized uptake).
        MeasureCase{"pet_statistics_use_the_factor", Geom("pet"), 2, {{44, 10}, {63, 29}}, 2.5, 2.5, "mm2"},
        MeasureCase{"pet_density_uses_the_factor", Geom("pet"), 6, {{50, 20}}, 4.0, 4.0, ""},
        // Padding pixels (stored 70, 40 after the rescale) are no tissue: left out of the
        // statistics, which a region over padding alone does not show.
        MeasureCase{"rectangle_half_on_padding", Geom("padded"), 2, {{60, 10}, {79, 29}}, 2.0, 1, "mm2"},
        MeasureCase{"ellipse_on_padding_alone", Geom("padded"), 1, {{71, 10}, {79, 29}}, 2.0, 1, "mm2"},
        // Pixels twice as tall as wide, without spacing: a row counts two pixel widths.
        MeasureCase{"aspect_distance_down", Geom("aspect"), 0, {{30, 10}, {30, 50}}, 2.0, 1, "px"},
        MeasureCase{"aspect_ellipse", Geom("aspect"), 1, {{10, 10}, {40, 50}}, 2.0, 1, "px2"},
        MeasureCase{"aspect_angle", Geom("aspect"), 3, {{10, 50}, {30, 30}, {60, 40}}, 2.0, 1, "deg"},
        // Ultrasound without spacing: within its region of cm in mm, elsewhere in pixels.
        MeasureCase{"ultrasound_distance_in_its_region", Geom("us"), 0, {{10, 20}, {50, 41}}, 2.0, 1, "mm"},
        MeasureCase{"ultrasound_rectangle_in_its_region", Geom("us"), 2, {{10, 10}, {55, 50}}, 2.0, 1, "mm2"},
        MeasureCase{"ultrasound_distance_into_the_doppler_strip", Geom("us"), 0, {{10, 20}, {70, 41}}, 2.0, 1, "px"}),
    [](const ::testing::TestParamInfo<MeasureCase>& info) { return std::string(info.param.Name); });

// The statistics of a PET image say what their numbers are: SUVbw when the record's factor
// divides them (the image gives no injection time: the dose is taken as given, and the label
// says so), the image's Units (BQML) when there is no factor.
TEST(EngineMeasurement, PetStatisticsNameTheirUnit) {
  EngineHarness e;
  ASSERT_TRUE(e.Open({Geom("pet")}, 80, 60));
  struct Case {
    double Factor;
    std::string Unit;
    std::vector<Pt> Corners;  // apart, so that each drag draws a new rectangle
  };
  for (const Case& c : {Case{2.5, " SUVbw (not decay corrected)", {{44, 10}, {63, 29}}},
                        Case{1.0, " BQML", {{5, 40}, {25, 55}}}}) {
    const std::string& unit = c.Unit;
    const msg::StatisticsSettings st = AllStatistics(c.Factor);
    ASSERT_TRUE(e.SendRecord(msg::kStatisticsSettings, &st, sizeof st));
    ASSERT_TRUE(DrawMeasurement(e, 2, c.Corners));
    const std::string label = LabelOfSelected(e);
    for (const char* header : {"MIN: ", "MAX: ", "MEAN: ", "SD: "}) {
      const size_t at = label.find(header);
      ASSERT_NE(at, std::string::npos) << header << label;
      const std::string line = label.substr(at, label.find("\r\n", at) - at);
      ASSERT_GT(line.size(), unit.size()) << line;
      EXPECT_EQ(line.substr(line.size() - unit.size()), unit) << line;
    }
  }
}

// ---- PET statistics (make_stacks.py's "pet" images: 5,000 Bq/ml throughout; 70 kg and 370 MBq
// of F-18, half-life 6586.2 s, injected at 09:00; the series at 10:00)

std::string Pet(const std::string& name) { return Stacks() + "/pet/" + name + ".dcm"; }

// The record's factor as the stack window makes it from the first image: dose per body weight.
constexpr double kDosePerWeight = 370e6 / 70000;

// The value of a label's line that begins with `header` ("MEAN: 1.38 SUVbw" -> 1.38), and the
// rest of that line after the number (" SUVbw").
std::pair<double, std::string> ValueAndUnit(const std::string& label, const std::string& header) {
  const size_t at = header.empty() ? 0 : label.find(header + ": ");
  if (at == std::string::npos) return {-1, "<no " + header + " in " + label + ">"};
  const size_t start = header.empty() ? 0 : at + header.size() + 2;
  const std::string line = label.substr(start, label.find("\r\n", start) - start);
  char* end = nullptr;
  const double value = platform::ReadC(line.c_str(), &end);
  return {value, std::string(end)};
}

// A series not decay corrected, its images acquired 60, 70 and 80 minutes after the injection:
// every image's region and density take the dose decayed to that image's own acquisition. By
// hand, SUVbw = value x weight / (dose x 2^(-t / half-life)):
//   python3 -c "for m in (60, 70, 80): print(5000 * 70000 / (370e6 * 2 ** (-m * 60 / 6586.2)))"
//   1.38168, 1.47174, 1.56767 (the first image's decay for all three read 1.38 on each)
TEST(EnginePetStatistics, EachImageNotDecayCorrectedTakesItsOwnAcquisitionTime) {
  EngineHarness e;
  ASSERT_TRUE(e.Open({Pet("none60"), Pet("none70"), Pet("none80")}, 80, 60));
  const msg::StatisticsSettings st = AllStatistics(kDosePerWeight);
  ASSERT_TRUE(e.SendRecord(msg::kStatisticsSettings, &st, sizeof st));
  const double suv[] = {1.38168, 1.47174, 1.56767};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(e.Request(msg::kGoToImage, 0, i));
    ASSERT_TRUE(DrawMeasurement(e, 2, {{10, 10}, {40, 40}}));
    const std::string region = LabelOfSelected(e);
    for (const char* header : {"MEAN", "MIN", "MAX"}) {
      const auto [value, unit] = ValueAndUnit(region, header);
      EXPECT_NEAR(value, suv[i], suv[i] * 0.005) << "image " << i << ": " << region;
      EXPECT_EQ(unit, " SUVbw") << region;
    }
    ASSERT_TRUE(DrawMeasurement(e, 6, {{60, 30}}));
    const std::string density = LabelOfSelected(e);
    const auto [value, unit] = ValueAndUnit(density, "");
    EXPECT_NEAR(value, suv[i], suv[i] * 0.005) << "image " << i << ": " << density;
    EXPECT_EQ(unit, " SUVbw") << density;
  }
}

// Only an activity concentration (BQML) becomes SUVbw: counts and values already standardized
// read as stored, in their unit (the factor divided them and called them SUVbw). Without the
// half-life the dose is taken as given, and the label says the value is not decay corrected.
// SUVbw by hand: 5000 * 70000 / (370e6 * 2 ** (-3600 / 6586.2)) = 1.38168 (START, series at
// 10:00), 5000 * 70000 / 370e6 = 0.94595 (the dose as given).
TEST(EnginePetStatistics, OnlyBqmlBecomesSuvOtherUnitsReadAsStored) {
  struct Case {
    const char* File;
    double Value;
    std::string Unit;
  };
  const Case cases[] = {
      {"start", 1.38168, " SUVbw"},
      {"cnts", 5000, " CNTS"},
      {"gml", 5000, " GML"},
      {"nohalflife", 0.94595, " SUVbw (not decay corrected)"},
  };
  std::vector<std::string> files;
  for (const Case& c : cases) files.push_back(Pet(c.File));
  EngineHarness e;
  ASSERT_TRUE(e.Open(files, 80, 60));
  const msg::StatisticsSettings st = AllStatistics(kDosePerWeight);
  ASSERT_TRUE(e.SendRecord(msg::kStatisticsSettings, &st, sizeof st));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    ASSERT_TRUE(e.Request(msg::kGoToImage, 0, LParam(i)));
    ASSERT_TRUE(DrawMeasurement(e, 2, {{10, 10}, {40, 40}}));
    const std::string region = LabelOfSelected(e);
    for (const char* header : {"MEAN", "MAX"}) {
      const auto [value, unit] = ValueAndUnit(region, header);
      EXPECT_NEAR(value, c.Value, c.Value * 0.005) << c.File << ": " << region;
      EXPECT_EQ(unit, c.Unit) << c.File << ": " << region;
    }
    ASSERT_TRUE(DrawMeasurement(e, 6, {{60, 30}}));
    const std::string density = LabelOfSelected(e);
    const auto [value, unit] = ValueAndUnit(density, "");
    EXPECT_NEAR(value, c.Value, c.Value * 0.005) << c.File << ": " << density;
    EXPECT_EQ(unit, c.Unit) << c.File << ": " << density;
  }
}

// Values decay corrected to the series' start (START) of a series that gives no Series Date
// and Time have no moment to decay the dose to: each image is not decay corrected, and says
// so, rather than decayed to its own acquisition (1.38168, 1.47174, 1.56767 for one uptake).
// By hand: 5000 * 70000 / 370e6 = 0.94595 on each.
TEST(EnginePetStatistics, StartWithoutSeriesTimeIsNotDecayCorrected) {
  EngineHarness e;
  ASSERT_TRUE(e.Open({Pet("noseries60"), Pet("noseries70"), Pet("noseries80")}, 80, 60));
  const msg::StatisticsSettings st = AllStatistics(kDosePerWeight);
  ASSERT_TRUE(e.SendRecord(msg::kStatisticsSettings, &st, sizeof st));
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(e.Request(msg::kGoToImage, 0, i));
    ASSERT_TRUE(DrawMeasurement(e, 2, {{10, 10}, {40, 40}}));
    const std::string region = LabelOfSelected(e);
    const auto [value, unit] = ValueAndUnit(region, "MEAN");
    EXPECT_NEAR(value, 0.94595, 0.94595 * 0.005) << "image " << i << ": " << region;
    EXPECT_EQ(unit, " SUVbw (not decay corrected)") << region;
  }
}

// ---- NM dynamics (make_stacks.py's "nm" files: six 10-minute frames of 5,000 a pixel from
// 09:30, 70 kg and 740 MBq injected at 09:00), each file's six frames opened as six images

std::string Nm(const std::string& name) { return Stacks() + "/nm/" + name + ".dcm"; }
constexpr double kNmDosePerWeight = 740e6 / 70000;

// The mean of a rectangle and the density of a point on each image of the open stack, from
// the first: value and unit.
std::vector<std::pair<std::pair<double, std::string>, std::pair<double, std::string>>> MeanAndDensityOfEach(
    EngineHarness& e, int images) {
  std::vector<std::pair<std::pair<double, std::string>, std::pair<double, std::string>>> out;
  for (int i = 0; i < images; ++i) {
    if (!e.Request(msg::kGoToImage, 0, i) || !DrawMeasurement(e, 2, {{10, 10}, {40, 40}})) return out;
    const auto mean = ValueAndUnit(LabelOfSelected(e), "MEAN");
    if (!DrawMeasurement(e, 6, {{60, 30}})) return out;
    out.emplace_back(mean, ValueAndUnit(LabelOfSelected(e), ""));
  }
  return out;
}

// An NM image without Units holds counts (Units is a PET attribute): its values read as
// stored, with no unit, however the record's factor asks (it read 0.47 "SUVbw (not decay
// corrected)", 5000 / (740e6 / 70000)).
TEST(EngineNmStatistics, CountsWithoutUnitsReadAsStored) {
  EngineHarness e;
  const std::vector<std::string> files(6, Nm("counts"));
  ASSERT_TRUE(e.Open(files, 80, 60, {"0", "1", "2", "3", "4", "5"}));
  const msg::StatisticsSettings st = AllStatistics(kNmDosePerWeight);
  ASSERT_TRUE(e.SendRecord(msg::kStatisticsSettings, &st, sizeof st));
  const auto values = MeanAndDensityOfEach(e, 6);
  ASSERT_EQ(values.size(), 6u);
  for (size_t f = 0; f < values.size(); ++f)
    for (const auto& [value, unit] : {values[f].first, values[f].second}) {
      EXPECT_NEAR(value, 5000, 0.005) << "frame " << f + 1;
      EXPECT_EQ(unit, "") << "frame " << f + 1;
    }
}

// Each frame of a dynamic in Bq/ml not decay corrected decays at its own start: the file's
// acquisition (09:30) plus the durations of the frames before it, by the Phase Information
// Sequence (two phases of three frames) or by Frame Time Vector. A file that gives no frame's
// time decays its first frame at the file's time and says the others are not decay corrected.
// By hand, 5000 * 70000 / (740e6 * 2^(-t / half-life)), t = 30, 40 ... 80 minutes:
//   python3 -c "for h in (21624, 6586.2): print([5000*70000/740e6 * 2**(m*60/h) for m in range(30, 90, 10)])"
//   Tc-99m 0.50107 0.51080 0.52071 0.53083 0.54113 0.55164
//   F-18   0.57162 0.60888 0.64857 0.69084 0.73587 0.78384; the dose as given 0.47297
// (each file's first frame's value on all six frames before).
TEST(EngineNmStatistics, EachFrameNotDecayCorrectedTakesItsOwnStart) {
  const std::string decayed = " SUVbw", notDecayed = " SUVbw (not decay corrected)";
  struct Case {
    const char* File;
    double Suv[6];
    std::string Unit[6];
  };
  const Case cases[] = {
      {"tc_phases",
       {0.50107, 0.51080, 0.52071, 0.53083, 0.54113, 0.55164},
       {decayed, decayed, decayed, decayed, decayed, decayed}},
      {"f18_frametimes",
       {0.57162, 0.60888, 0.64857, 0.69084, 0.73587, 0.78384},
       {decayed, decayed, decayed, decayed, decayed, decayed}},
      {"f18_untimed",
       {0.57162, 0.47297, 0.47297, 0.47297, 0.47297, 0.47297},
       {decayed, notDecayed, notDecayed, notDecayed, notDecayed, notDecayed}},
  };
  for (const Case& c : cases) {
    EngineHarness e;
    const std::vector<std::string> files(6, Nm(c.File));
    ASSERT_TRUE(e.Open(files, 80, 60, {"0", "1", "2", "3", "4", "5"})) << c.File;
    const msg::StatisticsSettings st = AllStatistics(kNmDosePerWeight);
    ASSERT_TRUE(e.SendRecord(msg::kStatisticsSettings, &st, sizeof st));
    const auto values = MeanAndDensityOfEach(e, 6);
    ASSERT_EQ(values.size(), 6u) << c.File;
    for (size_t f = 0; f < values.size(); ++f)
      for (const auto& [value, unit] : {values[f].first, values[f].second}) {
        EXPECT_NEAR(value, c.Suv[f], 0.0051) << c.File << " frame " << f + 1;  // shown to 2 decimals
        EXPECT_EQ(unit, c.Unit[f]) << c.File << " frame " << f + 1;
      }
  }
}

TEST(EngineMeasurement, DiscOfKnownGeometry) {
  // The disc has a radius of 12 pixels: 8.4 mm across a row, 6 mm down a column. Its rows
  // (0.5 mm) are drawn 0.5 / 0.7 as tall as its columns are wide (0.7 mm), so at zoom 1 every
  // screen pixel is 0.7 mm each way and the disc is drawn 24 by about 17 screen pixels.
  EngineHarness e;
  ASSERT_TRUE(e.Open({Geom()}, 80, 60));
  ASSERT_TRUE(DrawMeasurement(e, 0, {{8, 20}, {32, 20}}));
  EXPECT_NEAR(Numbers(LabelOfSelected(e)).at("0"), 24 * 0.7, 0.35);
  ASSERT_TRUE(DrawMeasurement(e, 0, {{44, 20}, {44, 37}}));
  EXPECT_NEAR(Numbers(LabelOfSelected(e)).at("0"), 17 * 0.7, 0.01);
  ASSERT_TRUE(DrawMeasurement(e, 1, {{8, 10}, {32, 34}}));
  EXPECT_NEAR(Numbers(LabelOfSelected(e)).at("0"), 3.14159265 * 12 * 12 * 0.7 * 0.7, 0.01);
}

TEST(EngineMeasurement, EnhancedFramesMeasureInTheirPixelMeasures) {
  // The bar on row 24 runs 40 columns of 2 mm (Pixel Measures in the shared functional groups):
  // in a 64 x 48 panel the zoom is 1 and the bar measures 80 mm.
  const std::string mr = Stacks() + "/enhanced/mr.dcm";
  EngineHarness e;
  ASSERT_TRUE(e.Open({mr, mr}, 64, 48, {"0", "1"}));
  ASSERT_TRUE(e.Request(msg::kGoToImage, 0, 1));
  ASSERT_TRUE(DrawMeasurement(e, 0, {{12, 24}, {52, 24}}));
  const std::string label = LabelOfSelected(e);
  EXPECT_NE(label.find("mm"), std::string::npos) << label;
  EXPECT_NEAR(Numbers(label).at("0"), 80.0, 0.01) << label;
}

TEST(EngineMeasurement, NonSquarePixelsDrawASquareSquareAndMeasureIt) {
  // Rows 0.5 mm apart, columns 0.25 mm: the 10 x 10 mm square (40 columns by 20 rows) is drawn
  // 80 by 80 screen pixels in a 160 x 120 panel (zoom 2), and its sides measure 10 mm.
  EngineHarness e;
  ASSERT_TRUE(e.Open({Stacks() + "/aspect/square.dcm"}, 160, 120));
  auto bright = [&](int x, int y) { return (e.Pixels()[size_t(y) * 160 + x] & 0xFF) > 200; };
  int left = 160, right = -1, top = 120, bottom = -1;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x)
      if (bright(x, y)) left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
  EXPECT_EQ(right - left + 1, 80);
  EXPECT_EQ(bottom - top + 1, 80);
  ASSERT_TRUE(DrawMeasurement(e, 0, {{left, top}, {left + 80, top}}));
  EXPECT_NEAR(Numbers(LabelOfSelected(e)).at("0"), 10.0, 0.01);
  ASSERT_TRUE(DrawMeasurement(e, 0, {{left + 10, top}, {left + 10, top + 80}}));
  EXPECT_NEAR(Numbers(LabelOfSelected(e)).at("0"), 10.0, 0.01);
}

TEST(EngineMeasurement, CalibrationGivesLengthsAndAreasInTheUnit) {
  for (const std::string& file : {Geom(), Geom("nospacing")}) {
    EngineHarness e;
    ASSERT_TRUE(e.Open({file}, 80, 60));
    ASSERT_TRUE(DrawMeasurement(e, 0, {{10, 10}, {40, 10}}));
    EXPECT_EQ(e.Last(msg::kMenuItemState)->L, 1) << "a distance can be calibrated";
    const double before = Numbers(LabelOfSelected(e)).at("0");
    msg::CalibrationRecord calibration{};
    calibration.Value = 6.0;
    const char16_t unit[] = u"cm";
    std::memcpy(calibration.Unit, unit, sizeof unit);
    ASSERT_TRUE(e.SendRecord(msg::kCalibration, &calibration, sizeof calibration));
    EXPECT_EQ(LabelOfSelected(e), "6.00 cm") << file;
    const double factor = 6.0 / before;  // cm per mm (or per pixel)
    ASSERT_TRUE(DrawMeasurement(e, 0, {{10, 20}, {30, 50}}));
    auto want = Expected(file, 0, factor, 1, {{10, 20}, {30, 50}});
    EXPECT_NEAR(Numbers(LabelOfSelected(e)).at("0"), want.at("length"), 0.0051 + 0.01 * want.at("length") * 0.0051 / before);
    ASSERT_TRUE(DrawMeasurement(e, 1, {{50, 16}, {78, 56}}));
    const std::string area = LabelOfSelected(e);
    want = Expected(file, 1, factor, 1, {{50, 16}, {78, 56}});
    EXPECT_NE(area.find("cm2"), std::string::npos) << area;
    EXPECT_NEAR(Numbers(area).at("0"), want.at("area"), 0.0051 + want.at("area") * 0.0051 / before);
    EXPECT_EQ(e.Last(msg::kMenuItemState)->L, 0) << "an area cannot be calibrated";
    // A value of 0 returns to the unit of the image.
    calibration.Value = 0;
    ASSERT_TRUE(e.SendRecord(msg::kCalibration, &calibration, sizeof calibration));
    EXPECT_EQ(LabelOfSelected(e).find("cm"), std::string::npos);
    // A unit beyond ASCII comes back as it was given.
    ASSERT_TRUE(DrawMeasurement(e, 0, {{5, 58}, {25, 58}}));
    const char16_t micro[] = u"\u00B5m";
    std::memset(calibration.Unit, 0, sizeof calibration.Unit);
    std::memcpy(calibration.Unit, micro, sizeof micro);
    calibration.Value = 6.0;
    ASSERT_TRUE(e.SendRecord(msg::kCalibration, &calibration, sizeof calibration));
    EXPECT_EQ(LabelOfSelected(e), "6.00 \xB5m") << file;
  }
}

TEST(EngineMeasurement, StatisticsHeadersAndFlagsOfTheRecordShowOnTheLabel) {
  EngineHarness e;
  ASSERT_TRUE(e.Open({Geom()}, 80, 60));
  msg::StatisticsSettings st = AllStatistics(2.0);
  st.ShowMinimum = 0;
  st.ShowDeviation = 0;
  ASSERT_TRUE(e.SendRecord(msg::kStatisticsSettings, &st, sizeof st));
  ASSERT_TRUE(DrawMeasurement(e, 2, {{44, 10}, {63, 29}}));
  const auto got = Numbers(LabelOfSelected(e));
  EXPECT_EQ(got.count("MIN"), 0u);
  EXPECT_EQ(got.count("SD"), 0u);
  EXPECT_EQ(got.count("MAX"), 1u);
  EXPECT_EQ(got.count("MEAN"), 1u);
  // A record of another size is not taken.
  ASSERT_TRUE(e.SendRecord(msg::kStatisticsSettings, &st, 100));
  ASSERT_TRUE(e.Request(msg::kRedraw, 0, 0));
  EXPECT_EQ(Numbers(LabelOfSelected(e)).count("MEAN"), 1u);
}

// ---- Measurement state, editing, erasing, locks

TEST(EngineMeasurement, StateReportsFollowDrawingSelectingAndErasing) {
  EngineHarness e;
  ASSERT_TRUE(e.Open({Geom()}, 80, 60));
  const std::vector<uint32_t> plain = e.Pixels();
  e.Clear();
  ASSERT_TRUE(DrawMeasurement(e, 0, {{10, 10}, {60, 10}}));
  EXPECT_EQ(e.Last(msg::kMeasurementSelection)->L, 1) << "present";
  EXPECT_EQ(e.Last(msg::kMeasurementDone)->L, 1) << "selected: erasable";
  EXPECT_EQ(e.Last(msg::kTextAnnotation)->W, 0u) << "no editor for a distance";
  EXPECT_NE(e.Pixels(), plain);
  // Hovering over the line and away from it.
  ASSERT_TRUE(Move(e, {30, 11}));
  EXPECT_EQ(e.Last(msg::kMeasurementHover)->L, 1);
  ASSERT_TRUE(Move(e, {30, 40}));
  EXPECT_EQ(e.Last(msg::kMeasurementHover)->L, 0);
  // Hidden and shown again.
  ASSERT_TRUE(e.Request(msg::kMeasurementsVisible, 0, 0));
  EXPECT_EQ(e.Pixels(), plain);
  ASSERT_TRUE(e.Request(msg::kMeasurementsVisible, 0, 1));
  EXPECT_NE(e.Pixels(), plain);
  // A text annotation asks for the editor.
  ASSERT_TRUE(DrawMeasurement(e, 8, {{40, 40}}));
  EXPECT_EQ(e.Last(msg::kTextAnnotation)->W, 1u);
  EXPECT_EQ(e.Last(msg::kTextAnnotation)->L, 1);
  // Erase the selected one (the text), then all.
  ASSERT_TRUE(e.Request(msg::kEraseSelectedMeasurement, 0, 0));
  EXPECT_EQ(e.Last(msg::kMeasurementDone)->L, 0);
  EXPECT_EQ(e.Last(msg::kMeasurementSelection)->L, 1);
  ASSERT_TRUE(e.Request(msg::kEraseAllMeasurements, 0, 0));
  EXPECT_EQ(e.Last(msg::kMeasurementSelection)->L, 0);
  EXPECT_EQ(e.Pixels(), plain);
}

TEST(EngineMeasurement, CancelledAndClickedMeasurementsLeaveNothing) {
  EngineHarness e;
  ASSERT_TRUE(e.Open({Geom()}, 80, 60));
  const std::vector<uint32_t> plain = e.Pixels();
  ASSERT_TRUE(e.Request(msg::kMeasurementKind, 0, 1));
  Down(e, {10, 10});
  ASSERT_TRUE(Move(e, {40, 40}, true));
  EXPECT_NE(e.Pixels(), plain) << "the ellipse follows the mouse";
  ASSERT_TRUE(e.Request(msg::kCancelMeasurement, 0, 0));
  EXPECT_EQ(e.Pixels(), plain);
  ASSERT_TRUE(Up(e, {40, 40}));
  ASSERT_TRUE(Click(e, {20, 20}));  // a click is no distance
  EXPECT_EQ(e.Pixels(), plain);
  // A polygon of two corners is dropped when it ends.
  ASSERT_TRUE(DrawMeasurement(e, 10, {{10, 10}, {50, 10}}));
  EXPECT_EQ(e.Pixels(), plain);
  // Another tool ends the measurement tool: the mouse pans again.
  ASSERT_TRUE(e.Request(msg::kMouseTool, 0, msg::kToolPan));
  ASSERT_TRUE(DragLine(e, {10, 10}, {20, 10}));
  EXPECT_EQ(e.Last(msg::kPan)->L, 10);
}

TEST(EngineMeasurement, LockedMeasurementsStayWhenErasedAndDoNotMove) {
  EngineHarness e;
  ASSERT_TRUE(e.Open({Geom()}, 80, 60));
  ASSERT_TRUE(DrawMeasurement(e, 0, {{10, 10}, {60, 10}}));
  ASSERT_TRUE(DrawMeasurement(e, 0, {{10, 40}, {60, 40}}));
  const std::vector<uint32_t> two = e.Pixels();
  ASSERT_TRUE(e.Request(msg::kLockAtPoint, 0, msg::PackPoint(35, 10)));
  ASSERT_TRUE(e.Request(msg::kEraseAllMeasurements, 0, 0));
  EXPECT_EQ(e.Last(msg::kMeasurementSelection)->L, 1) << "the locked one stays";
  // Dragging the locked line's end moves nothing; erasing it as the selection does nothing.
  const std::vector<uint32_t> locked = e.Pixels();
  ASSERT_TRUE(DragLine(e, {60, 10}, {70, 30}));
  EXPECT_EQ(e.Pixels(), locked);
  ASSERT_TRUE(e.Request(msg::kEraseSelectedMeasurement, 0, 0));
  EXPECT_EQ(e.Last(msg::kMeasurementSelection)->L, 1);
  ASSERT_TRUE(e.Request(msg::kReleaseLocks, 0, 0));
  ASSERT_TRUE(DragLine(e, {60, 10}, {70, 30}));
  EXPECT_NE(e.Pixels(), locked) << "unlocked, its end moves";
  EXPECT_NE(Numbers(LabelOfSelected(e)).at("0"), 50 * 0.7);
  ASSERT_TRUE(e.Request(msg::kEraseAllMeasurements, 0, 0));
  EXPECT_EQ(e.Last(msg::kMeasurementSelection)->L, 0);
  (void)two;
}

TEST(EngineMeasurement, EditorExchangeKeepsTheTextAsSent) {
  EngineHarness e;
  ASSERT_TRUE(e.Open({Geom()}, 80, 60));
  ASSERT_TRUE(DrawMeasurement(e, 8, {{20, 20}}));
  EXPECT_EQ(LabelOfSelected(e), "") << "a new text annotation is empty";
  // A right-to-left text, UTF-16 without terminator, comes back unchanged.
  const std::u16string hebrew = u"\u05E9\u05DC\u05D5\u05DD abc";
  ASSERT_TRUE(e.SendRecord(msg::kAnnotationText, hebrew.data(), uint32_t(hebrew.size() * 2)));
  ASSERT_TRUE(e.Request(msg::kRequestAnnotationText, 0, LParam(e.Panel())));
  const Record* r = e.LastRecord(msg::kAnnotationText);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->Bytes.size(), hebrew.size() * 2);
  EXPECT_EQ(std::memcmp(r->Bytes.data(), hebrew.data(), r->Bytes.size()), 0);
  // A measurement's text given back unchanged keeps its computed label; a new text replaces it.
  ASSERT_TRUE(DrawMeasurement(e, 0, {{10, 40}, {60, 40}}));
  const std::string computed = LabelOfSelected(e);
  const std::u16string same(computed.begin(), computed.end());
  ASSERT_TRUE(e.SendRecord(msg::kAnnotationText, same.data(), uint32_t(same.size() * 2)));
  EXPECT_EQ(LabelOfSelected(e), computed);
  const std::u16string note = u"LESION 1";
  ASSERT_TRUE(e.SendRecord(msg::kAnnotationText, note.data(), uint32_t(note.size() * 2)));
  EXPECT_EQ(LabelOfSelected(e), "LESION 1");
  // Without a selection the text is empty.
  ASSERT_TRUE(e.Request(msg::kEraseSelectedMeasurement, 0, 0));
  EXPECT_EQ(LabelOfSelected(e), "");
}

TEST(EngineMeasurement, ScreenshotOfEveryKind) {
  EngineHarness e;
  ASSERT_TRUE(e.Open({Geom()}, 320, 240));
  const msg::StatisticsSettings st = AllStatistics(2.0);
  ASSERT_TRUE(e.SendRecord(msg::kStatisticsSettings, &st, sizeof st));
  // At zoom 4, image pixel (x, y) is screen pixel (4x, 4y).
  ASSERT_TRUE(DrawMeasurement(e, 0, {{20, 200}, {120, 230}}));
  ASSERT_TRUE(DrawMeasurement(e, 1, {{32, 32}, {128, 128}}));
  ASSERT_TRUE(DrawMeasurement(e, 2, {{176, 40}, {256, 120}}));
  ASSERT_TRUE(DrawMeasurement(e, 3, {{150, 220}, {180, 160}, {230, 200}}));
  ASSERT_TRUE(DrawMeasurement(e, 4, {{240, 150}, {300, 200}, {240, 200}, {300, 150}}));
  ASSERT_TRUE(DrawMeasurement(e, 6, {{80, 80}}));
  ASSERT_TRUE(DrawMeasurement(e, 9, {{140, 140}, {100, 170}}));
  ASSERT_TRUE(DrawMeasurement(e, 7, {{60, 140}, {10, 170}}));
  const std::u16string callout = u"CALLOUT";
  ASSERT_TRUE(e.SendRecord(msg::kAnnotationText, callout.data(), uint32_t(callout.size() * 2)));
  ASSERT_TRUE(DrawMeasurement(e, 8, {{150, 10}}));
  const std::u16string text = u"TEXT NOTE";
  ASSERT_TRUE(e.SendRecord(msg::kAnnotationText, text.data(), uint32_t(text.size() * 2)));
  ASSERT_TRUE(DrawMeasurement(e, 10, {{200, 130}, {260, 135}, {300, 180}, {210, 170}}));
  SavePng(e, "engine_tools_measurements");
}

TEST(EngineMeasurement, ScreenshotOnTheSampleCt) {
  const std::string ct = "SAMPLE/CT1/CT/IM0001";
  if (!std::filesystem::exists(ct)) GTEST_SKIP() << "no sample file set beside the programs";
  EngineHarness e;
  ASSERT_TRUE(e.Open({std::filesystem::absolute(ct).string()}, 512, 512));
  const msg::StatisticsSettings st = AllStatistics(2.0);
  ASSERT_TRUE(e.SendRecord(msg::kStatisticsSettings, &st, sizeof st));
  ASSERT_TRUE(DrawMeasurement(e, 0, {{120, 400}, {380, 400}}));
  ASSERT_TRUE(DrawMeasurement(e, 1, {{200, 200}, {300, 280}}));
  ASSERT_TRUE(DrawMeasurement(e, 3, {{100, 120}, {160, 80}, {220, 130}}));
  ASSERT_TRUE(DrawMeasurement(e, 6, {{256, 330}}));
  ASSERT_TRUE(e.Request(msg::kInformationOverlay, 0, 1));
  SavePng(e, "engine_tools_sample_ct");
}

// ---- Magnifier and edge enhancement

TEST(EngineMagnifier, LensEnlargesAroundThePointUntilTheToolEnds) {
  for (int shape : {0, 1}) {
    EngineHarness e;
    ASSERT_TRUE(e.Open(Ct(), 64, 64));
    const std::vector<uint32_t> plain = e.Pixels();
    ASSERT_TRUE(e.Request(msg::kMouseTool, 0, msg::kToolMagnifier));
    ASSERT_TRUE(e.Request(msg::kMagnifierSize, 0, 32));
    ASSERT_TRUE(e.Request(msg::kMagnifierShape, 0, shape));
    ASSERT_TRUE(e.Request(msg::kMagnifierOptimized, 0, 0));
    ASSERT_TRUE(e.Request(msg::kMagnifierZoom, 0, 200));
    Down(e, {32, 32});
    ASSERT_TRUE(e.Settle());
    const std::vector<uint32_t> lens = e.Pixels();
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const size_t i = size_t(y) * 64 + x;
        if (std::abs(x + 0.5 - 32.5) > 16 || std::abs(y + 0.5 - 32.5) > 16) {
          ASSERT_EQ(lens[i], plain[i]) << "outside the lens " << x << "," << y;
        } else if (std::abs(x - 32) <= 8 && std::abs(y - 32) <= 8) {
          // Twice as large: the point d from the centre shows what was d / 2 from it.
          const int sx = int(std::floor(32.5 + (x + 0.5 - 32.5) / 2)), sy = int(std::floor(32.5 + (y + 0.5 - 32.5) / 2));
          ASSERT_EQ(lens[i], plain[size_t(sy) * 64 + sx]) << x << "," << y;
        }
      }
    // The corner of the square lens is outside the circular one.
    EXPECT_EQ(lens[size_t(32 + 15) * 64 + 32 + 15] == plain[size_t(32 + 15) * 64 + 32 + 15], shape == 1);
    if (shape == 1) SavePng(e, "engine_tools_magnifier");
    ASSERT_TRUE(e.Request(msg::kEndTool, 0, 1));
    EXPECT_EQ(e.Pixels(), plain);
  }
}

TEST(EngineMagnifier, OptimizedLensSpreadsTheValuesUnderIt) {
  EngineHarness e;
  ASSERT_TRUE(e.Open({Geom()}, 80, 60));
  ASSERT_TRUE(e.Request(msg::kMouseTool, 0, msg::kToolMagnifier));
  ASSERT_TRUE(e.Request(msg::kMagnifierSize, 0, 16));
  auto spread = [&](bool optimized) {
    EXPECT_TRUE(e.Request(msg::kMagnifierOptimized, 0, optimized ? 1 : 0));
    // Background values only, a narrow range (the rows of 0.5 mm are drawn from y 8.6 down).
    Down(e, {72, 16});
    EXPECT_TRUE(e.Settle());
    int lo = 255, hi = 0;
    for (int y = 13; y < 21; ++y)  // inside the rim
      for (int x = 69; x < 77; ++x) {
        const int g = int(e.Pixels()[size_t(y) * 80 + x] & 0xFF);
        lo = std::min(lo, g), hi = std::max(hi, g);
      }
    EXPECT_TRUE(Up(e, {72, 16}));
    return hi - lo;
  };
  EXPECT_GT(spread(true), 2 * spread(false));
}

// The optimised lens over an even region (600 HU throughout, window C 500 W 1000) shows the
// grey the frame shows there, enlarged, where it was drawn solid black.
TEST(EngineMagnifier, OptimizedLensOverAnEvenRegionKeepsTheFramesGrey) {
  EngineHarness e;
  ASSERT_TRUE(e.Open({Stacks() + "/lens/even.dcm"}, 64, 64));
  const std::vector<uint32_t> plain = e.Pixels();
  const uint32_t grey = plain[size_t(32) * 64 + 32];
  // (600 - 499.5) / 999 + 0.5 of 255, as the linear window gives it.
  ASSERT_NEAR(int(grey & 0xFF), 153, 1);
  ASSERT_TRUE(e.Request(msg::kMouseTool, 0, msg::kToolMagnifier));
  ASSERT_TRUE(e.Request(msg::kMagnifierSize, 0, 24));
  ASSERT_TRUE(e.Request(msg::kMagnifierShape, 0, 1));
  ASSERT_TRUE(e.Request(msg::kMagnifierOptimized, 0, 1));
  ASSERT_TRUE(e.Request(msg::kMagnifierZoom, 0, 200));
  Down(e, {32, 32});
  ASSERT_TRUE(e.Settle());
  const std::vector<uint32_t> lens = e.Pixels();
  int inside = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if (std::hypot(x + 0.5 - 32.5, y + 0.5 - 32.5) < 12 - 2) {
        ++inside;
        ASSERT_EQ(lens[size_t(y) * 64 + x], grey) << x << "," << y;
      }
  EXPECT_GT(inside, 200);
  SavePng(e, "engine_tools_magnifier_even");
  EXPECT_TRUE(Up(e, {32, 32}));
}

TEST(EngineEdgeEnhancement, DragStrengthensAndResetClears) {
  EngineHarness e;
  ASSERT_TRUE(e.Open({Geom()}, 80, 60));
  const std::vector<uint32_t> plain = e.Pixels();
  ASSERT_TRUE(e.Request(msg::kMouseTool, 0, msg::kToolEdgeEnhancement));
  auto contrast = [&] {
    double sum = 0;
    for (int y = 1; y < 59; ++y)
      for (int x = 1; x < 79; ++x)
        sum += std::abs(int(e.Pixels()[size_t(y) * 80 + x] & 0xFF) - int(e.Pixels()[size_t(y) * 80 + x + 1] & 0xFF));
    return sum;
  };
  const double before = contrast();
  ASSERT_TRUE(DragLine(e, {10, 30}, {50, 30}));
  const double weak = contrast();
  ASSERT_TRUE(DragLine(e, {10, 30}, {70, 30}));
  const double strong = contrast();
  EXPECT_GT(weak, before);
  EXPECT_GT(strong, weak);
  ASSERT_TRUE(e.Request(msg::kLinkState, 0, 0));
  EXPECT_EQ(e.Pixels(), plain);
}

// ---- Marks and key images

TEST(EngineMarks, ShowMarkedOnlyAndRelease) {
  EngineHarness e;
  ASSERT_TRUE(e.Open(Ct(), 96, 32));
  ASSERT_TRUE(e.Request(msg::kMatrix, 0, 3 | (1 << 16)));
  ASSERT_TRUE(e.Request(msg::kShowMarkedOnly, 0, 0));
  EXPECT_EQ(e.Last(msg::kImageCount)->L, 3) << "nothing marked: all stay";
  ASSERT_TRUE(e.Request(msg::kToggleMark, 0, msg::PackPoint(80, 16)));  // image 2
  ASSERT_TRUE(e.Request(msg::kToggleMark, 0, msg::PackPoint(5, 5)));    // image 0
  EXPECT_EQ(e.Pixels()[95], 0xFFFF8000u) << "the mark in the top-right corner of image 2's cell";
  ASSERT_TRUE(e.Request(msg::kShowMarkedOnly, 0, 0));
  EXPECT_EQ(e.Last(msg::kImageCount)->L, 2);
  // The second cell now shows image 2: unmark it there.
  ASSERT_TRUE(e.Request(msg::kKeyImageNotification, 2, msg::PackPoint(48, 16)));
  EXPECT_EQ(e.Last(msg::kKeyImageNotification)->L, 2);
  ASSERT_TRUE(e.Request(msg::kToggleMark, 0, msg::PackPoint(48, 16)));
  EXPECT_EQ(e.Last(msg::kImageCount)->L, 1);
  ASSERT_TRUE(e.Request(msg::kReleaseMarks, 0, 0));
  EXPECT_EQ(e.Last(msg::kImageCount)->L, 3);
  ASSERT_TRUE(e.Request(msg::kShowAll, 0, 0));
  EXPECT_EQ(e.Last(msg::kImageCount)->L, 3);
}

TEST(EngineKeyImages, NotificationsNameTheImageAtThePoint) {
  EngineHarness e;
  ASSERT_TRUE(e.Open(Ct(), 96, 32));
  ASSERT_TRUE(e.Request(msg::kMatrix, 0, 3 | (1 << 16)));
  ASSERT_TRUE(e.Request(msg::kKeyImageNotification, 1, msg::PackPoint(40, 10)));
  EXPECT_EQ(e.Last(msg::kKeyImageNotification)->W, 1u);
  EXPECT_EQ(e.Last(msg::kKeyImageNotification)->L, 1);
  ASSERT_TRUE(e.Request(msg::kKeyImageNotification, 2, msg::PackPoint(80, 16)));
  EXPECT_EQ(e.Last(msg::kKeyImageNotification)->W, 2u);
  EXPECT_EQ(e.Last(msg::kKeyImageNotification)->L, 2);
  EXPECT_EQ(e.Last(msg::kImageChanged)->L, 2) << "the image is shown";
  const size_t before = e.Count(msg::kKeyImageNotification);
  ASSERT_TRUE(e.Request(msg::kKeyImageNotification, 3, msg::PackPoint(80, 16)));
  ASSERT_TRUE(e.Request(msg::kKeyImageNotification, 1, msg::PackPoint(200, 16)));  // outside
  EXPECT_EQ(e.Count(msg::kKeyImageNotification), before);
}

TEST(EngineKeyImages, DataBlockHoldsThePictureAndItsSource) {
  EngineHarness e;
  ASSERT_TRUE(e.Open(Ct(), 512, 512));
  ASSERT_TRUE(DrawMeasurement(e, 0, {{100, 100}, {400, 300}}));
  ASSERT_TRUE(e.Request(msg::kKeyImageData, 0x02000200, LParam(e.Panel())));
  const Record* r = e.LastRecord(msg::kKeyImageData);
  ASSERT_NE(r, nullptr);
  const std::vector<uint8_t>& b = r->Bytes;
  ASSERT_EQ(b.size(), 156u + 136u + 512u * 512u * 3u);
  auto at = [&](size_t o) {
    int32_t v;
    std::memcpy(&v, b.data() + o, 4);
    return v;
  };
  EXPECT_EQ(at(0), 512);
  EXPECT_EQ(at(4), 512);
  EXPECT_EQ(at(8), 3);
  EXPECT_EQ(at(12), 8);
  EXPECT_EQ(at(152), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + 40), "RGB");
  double columnSpacing = 0;
  std::memcpy(&columnSpacing, b.data() + 112, 8);
  EXPECT_DOUBLE_EQ(columnSpacing, 0.7 / 8);  // 64 pixels of 0.7 mm over 512
  EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + 156), "1.2.840.10008.5.1.4.1.1.2");
  const Record* plane = e.LastRecord(msg::kImagePlane);
  ASSERT_NE(plane, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + 156 + 65), reinterpret_cast<const char*>(plane->Bytes.data() + 169));
  // The rows bottom-up in blue, green, red: the picture the panel shows, measurement included.
  const uint8_t* pixels = b.data() + 156 + 136;
  for (int y : {0, 100, 250, 511})
    for (int x : {0, 100, 250, 400}) {
      const uint32_t p = e.Pixels()[size_t(y) * 512 + x];
      const uint8_t* q = pixels + (size_t(511 - y) * 512 + x) * 3;
      EXPECT_EQ(q[0], uint8_t(p)) << x << "," << y;
      EXPECT_EQ(q[2], uint8_t(p >> 16)) << x << "," << y;
    }
}

TEST(EngineKeyImages, BlockCarriesThePictureSizeTheRequestAsksFor) {
  // The request's low half is the width, the high half the height; the panel's own size
  // does not matter. The 64-pixel CT image of 0.7 mm fits the smaller side.
  struct {
    platform::WParam Request;
    int32_t Width, Height;
    double Spacing;
  } cases[] = {{0x02000200, 512, 512, 0.7 / 8}, {0x01000180, 384, 256, 0.7 / 4}, {0x01800100, 256, 384, 0.7 / 4},
               {0, 512, 512, 0.7 / 8}};
  EngineHarness e;
  ASSERT_TRUE(e.Open(Ct(), 300, 200));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Request);
    e.Clear();
    ASSERT_TRUE(e.Request(msg::kKeyImageData, c.Request, LParam(e.Panel())));
    const Record* r = e.LastRecord(msg::kKeyImageData);
    ASSERT_NE(r, nullptr);
    const std::vector<uint8_t>& b = r->Bytes;
    ASSERT_EQ(b.size(), 156u + 136u + size_t(c.Width) * c.Height * 3u);
    int32_t rows = 0, columns = 0;
    std::memcpy(&rows, b.data(), 4);
    std::memcpy(&columns, b.data() + 4, 4);
    EXPECT_EQ(rows, c.Height);
    EXPECT_EQ(columns, c.Width);
    double spacing[2];
    std::memcpy(spacing, b.data() + 112, 16);
    EXPECT_DOUBLE_EQ(spacing[0], c.Spacing);
    EXPECT_DOUBLE_EQ(spacing[1], c.Spacing);
  }
}

TEST(EngineKeyImages, BlockNamesThePatientDirectionsOfTheViewAsShown) {
  // Axial slices (rows along +x, columns along +y) and sagittal ones (+y, -z).
  struct {
    const char* What;
    bool Sagittal;
    std::vector<uint32_t> Turns;
    const char* Orientation;
  } cases[] = {{"axial", false, {}, "L\\P"},
               {"axial turned right", false, {msg::kRotateRight}, "A\\L"},
               {"axial turned left", false, {msg::kRotateLeft}, "P\\R"},
               {"axial flipped", false, {msg::kFlipHorizontal}, "R\\P"},
               {"axial upside down", false, {msg::kFlipVertical}, "L\\A"},
               {"sagittal", true, {}, "P\\F"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    EngineHarness e;
    ASSERT_TRUE(e.Open(c.Sagittal ? std::vector<std::string>{Stacks() + "/sag/sag000.dcm"} : Ct(), 64, 64));
    for (uint32_t turn : c.Turns) ASSERT_TRUE(e.Request(turn, 0, 0));
    ASSERT_TRUE(e.Request(msg::kKeyImageData, 0x02000200, LParam(e.Panel())));
    const Record* r = e.LastRecord(msg::kKeyImageData);
    ASSERT_NE(r, nullptr);
    ASSERT_GT(r->Bytes.size(), 152u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r->Bytes.data() + 128), 23).c_str(), std::string(c.Orientation));
  }
}

// ---- Reference lines between real engines

std::vector<uint8_t> PlanesOf(EngineHarness& e) {
  const Record* r = e.LastRecord(msg::kImagePlane);
  return r != nullptr ? r->Bytes : std::vector<uint8_t>{};
}

TEST(EngineReferenceLines, FallWhereTheGeometrySays) {
  EngineHarness axial, sagittal;
  ASSERT_TRUE(axial.Open(Ct(), 64, 64));
  ASSERT_TRUE(sagittal.Open({Stacks() + "/sag/sag000.dcm", Stacks() + "/sag/sag001.dcm"}, 64, 64));
  // Both sagittal planes: x = -86 mm and -72 mm cut the axial slices at columns 20 and 40.
  std::vector<uint8_t> planes = PlanesOf(sagittal);
  ASSERT_TRUE(sagittal.Request(msg::kGoToImage, 0, 1));
  const std::vector<uint8_t> second = PlanesOf(sagittal);
  planes.insert(planes.end(), second.begin(), second.end());
  ASSERT_EQ(planes.size(), 768u);
  ASSERT_TRUE(axial.SendRecord(msg::kImagePlane, planes.data(), uint32_t(planes.size())));
  auto columns = YellowAt(axial, true);
  ASSERT_FALSE(columns.empty());
  int near20 = 0, near40 = 0;
  for (const auto& [x, n] : columns) {
    EXPECT_TRUE(std::abs(x - 20) <= 1 || std::abs(x - 40) <= 1) << "column " << x;
    (std::abs(x - 20) <= 1 ? near20 : near40) += n;
  }
  EXPECT_GE(near20, 60) << "the line crosses the whole slice";
  EXPECT_GE(near40, 60);
  SavePng(axial, "engine_tools_reference_lines");
  // The axial plane (z = 0) on the sagittal image: row 10 (z runs down from 10 mm, 1 mm a row).
  std::vector<uint8_t> axialPlane = PlanesOf(axial);
  ASSERT_EQ(axialPlane.size(), 384u);
  ASSERT_TRUE(sagittal.SendRecord(msg::kImagePlane, axialPlane.data(), 384));
  const auto rows = YellowAt(sagittal, false);
  ASSERT_FALSE(rows.empty());
  for (const auto& [y, n] : rows) EXPECT_LE(std::abs(y - 10), 1) << "row " << y;
  // Parallel planes draw nothing; an empty record clears the lines; a short one is no plane.
  EngineHarness other;
  ASSERT_TRUE(other.Open(Ct(), 64, 64));
  ASSERT_TRUE(other.SendRecord(msg::kImagePlane, axialPlane.data(), 384));
  EXPECT_TRUE(YellowAt(other, true).empty());
  ASSERT_TRUE(axial.SendRecord(msg::kImagePlane, planes.data(), 300));
  EXPECT_TRUE(YellowAt(axial, true).empty());
}

// ---- Presentation states

std::vector<std::string> States() {
  std::vector<std::string> out;
  for (const char* name : {"window", "voilut", "rotflip", "area", "annotations", "other", "not-a-state"})
    out.push_back(Stacks() + "/ps/" + name + ".dcm");
  return out;
}

TEST(EnginePresentationStates, ListedAppliedAndReported) {
  EngineHarness e;
  ASSERT_TRUE(e.Start(Ct(), {}, States()));
  ASSERT_TRUE(e.WaitReady());
  ASSERT_TRUE(e.Request(msg::kSize, WParam(127 | (95 << 16)), 0));
  const Posted* available = e.Last(msg::kPresentationStatesAvailable);
  ASSERT_NE(available, nullptr);
  EXPECT_EQ(available->L, 1);
  ASSERT_TRUE(e.Request(msg::kPresentationStateList, 0, LParam(available->W)));
  const Record* list = e.LastRecord(msg::kPresentationStateList);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(std::string(list->Bytes.begin(), list->Bytes.end()), "DEFAULT\nWINDOW\nVOILUT\nROTFLIP\nAREA\nANNOTATIONS\n");
  const std::vector<uint32_t> original = e.Pixels();
  // Each state against numpy's rendering of the image under it.
  const char* names[] = {"window", "voilut", "rotflip", "area"};
  for (int k = 1; k <= 4; ++k) {
    ASSERT_TRUE(e.Request(msg::kPresentationStateApplied, 0, k));
    EXPECT_EQ(e.Last(msg::kPresentationStateApplied)->L, k);
    const std::string raw = Stacks() + "/ps_" + names[k - 1] + ".raw";
    {
      std::ofstream out(raw, std::ios::binary);
      out.write(reinterpret_cast<const char*>(e.Pixels().data()), std::streamsize(e.Pixels().size() * 4));
    }
    const std::string command = "/usr/bin/python3 " + std::string(ENGINE_TEST_DIR) + "/ps_check.py " + raw +
                                " 128 96 " + Ct()[0] + " " + Stacks() + "/ps/" + names[k - 1] + ".dcm";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
  // The annotations state keeps the image's window: what differs from the original are
  // the text (white with its dark shadow, smoothed at its edges: neutral greys), the circle
  // and the polyline (white).
  ASSERT_TRUE(e.Request(msg::kPresentationStateApplied, 0, 5));
  int changed = 0, white = 0, neutral = 0;
  for (size_t i = 0; i < original.size(); ++i) {
    const uint32_t p = e.Pixels()[i];
    if (p == original[i]) continue;
    ++changed, white += p == 0xFFFFFFFFu;
    neutral += (p & 0xFF) == ((p >> 8) & 0xFF) && (p & 0xFF) == ((p >> 16) & 0xFF);
  }
  EXPECT_GT(changed, 100);
  EXPECT_GT(white, 60);
  EXPECT_EQ(neutral, changed);
  SavePng(e, "engine_tools_presentation_state");
  // The button: the last state applied; the original; an index past the list changes nothing.
  ASSERT_TRUE(e.Request(msg::kPresentationStateApplied, 0, 0));
  EXPECT_EQ(e.Last(msg::kPresentationStateApplied)->L, 0);
  EXPECT_EQ(e.Pixels(), original);
  ASSERT_TRUE(e.Request(msg::kPresentationStateApplied, 0, LParam(0xFFFFFFFFu)));
  EXPECT_EQ(e.Last(msg::kPresentationStateApplied)->L, 5);
  ASSERT_TRUE(e.Request(msg::kPresentationStateApplied, 0, 9));
  EXPECT_EQ(e.Last(msg::kPresentationStateApplied)->L, 5);
  ASSERT_TRUE(e.Request(msg::kPresentationStateApplied, 0, 0));
  EXPECT_EQ(e.Pixels(), original);
}

// The engine's picture under a state against numpy's rendering of the image under it.
bool MatchesNumpy(const EngineHarness& e, const std::string& image, const std::string& state, const std::string& name) {
  const std::string raw = Stacks() + "/ps_" + name + ".raw";
  {
    std::ofstream out(raw, std::ios::binary);
    out.write(reinterpret_cast<const char*>(e.Pixels().data()), std::streamsize(e.Pixels().size() * 4));
  }
  const std::string command = "/usr/bin/python3 " + std::string(ENGINE_TEST_DIR) + "/ps_check.py " + raw + " " +
                              std::to_string(e.Width()) + " " + std::to_string(e.Height()) + " " + image + " " + state;
  return std::system(command.c_str()) == 0;
}

std::string State(const std::string& name) { return Stacks() + "/ps/" + name + ".dcm"; }

TEST(EnginePresentationStates, EachImageShowsWhatTheStateGivesIt) {
  // Images 0 and 1 have a window and a displayed area of their own; image 2 is not referenced.
  EngineHarness e;
  ASSERT_TRUE(e.Open(Ct(), 128, 96, {}, {State("perimage")}));
  std::vector<std::vector<uint32_t>> own;
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(e.Request(msg::kGoToImage, 0, k));
    own.push_back(e.Pixels());
  }
  ASSERT_TRUE(e.Request(msg::kGoToImage, 0, 0));
  ASSERT_TRUE(e.Request(msg::kPresentationStateApplied, 0, 1));
  ASSERT_EQ(e.Last(msg::kPresentationStateApplied)->L, 1);
  EXPECT_TRUE(MatchesNumpy(e, Ct()[0], State("perimage"), "perimage0"));
  ASSERT_TRUE(e.Request(msg::kGoToImage, 0, 1));
  EXPECT_TRUE(MatchesNumpy(e, Ct()[1], State("perimage"), "perimage1"));
  // The window shown is reported as the image changes.
  EXPECT_EQ(e.Last(msg::kWindowLevel)->W, WParam(300 * msg::kFixedPoint));
  EXPECT_EQ(e.Last(msg::kWindowLevel)->L, LParam(1100 * msg::kFixedPoint));
  ASSERT_TRUE(e.Request(msg::kGoToImage, 0, 2));
  EXPECT_EQ(e.Pixels(), own[2]);
  ASSERT_TRUE(e.Request(msg::kGoToImage, 0, 0));
  EXPECT_TRUE(MatchesNumpy(e, Ct()[0], State("perimage"), "perimage0again"));
  // In a matrix each cell shows its own image's values: the third, not referenced, as without it.
  ASSERT_TRUE(e.Request(msg::kMatrix, 0, 3 | (1 << 16)));
  auto cell = [&](int c) {
    std::vector<uint32_t> out;
    const int w = e.Width() / 3;
    for (int y = 0; y < e.Height(); ++y)
      out.insert(out.end(), e.Pixels().begin() + y * e.Width() + c * w, e.Pixels().begin() + y * e.Width() + (c + 1) * w);
    return out;
  };
  const std::vector<uint32_t> stated[3] = {cell(0), cell(1), cell(2)};
  ASSERT_TRUE(e.Request(msg::kPresentationStateApplied, 0, 0));
  EXPECT_NE(cell(0), stated[0]);
  EXPECT_NE(cell(1), stated[1]);
  EXPECT_EQ(cell(2), stated[2]);
  ASSERT_TRUE(e.Request(msg::kPresentationStateApplied, 0, 1));
  ASSERT_TRUE(e.Request(msg::kMatrix, 0, 1 | (1 << 16)));
  // A window the user sets holds for every image until the state is applied again.
  ASSERT_TRUE(e.Request(msg::kWindowLevel, 0, LParam(msg::PackWindowValues(40, 400))));
  ASSERT_TRUE(e.Request(msg::kGoToImage, 0, 1));
  EXPECT_EQ(e.Last(msg::kWindowLevel)->W, WParam(400 * msg::kFixedPoint));
  EXPECT_EQ(e.Last(msg::kWindowLevel)->L, LParam(40 * msg::kFixedPoint));
  ASSERT_TRUE(e.Request(msg::kPresentationStateApplied, 0, 1));
  EXPECT_TRUE(MatchesNumpy(e, Ct()[1], State("perimage"), "perimage1again"));
  ASSERT_TRUE(e.Request(msg::kPresentationStateApplied, 0, 0));
  EXPECT_EQ(e.Pixels(), own[1]);
}

// A state's window takes the state's VOI LUT Function, linear when it gives none, also over an
// image whose own windows are sigmoid; without the state the image's window is sigmoid again.
TEST(EnginePresentationStates, AStatesWindowTakesTheStatesFunction) {
  const std::string image = Stacks() + "/voifunctions/sigmoid.dcm";
  EngineHarness e;
  ASSERT_TRUE(e.Open({image}, 64, 48, {},
                     {State("sigmoid_image_linear_state"), State("sigmoid_image_sigmoid_state")}));
  for (int k : {1, 2}) {
    ASSERT_TRUE(e.Request(msg::kPresentationStateApplied, 0, k));
    EXPECT_TRUE(MatchesNumpy(e, image, State(k == 1 ? "sigmoid_image_linear_state" : "sigmoid_image_sigmoid_state"),
                             "function" + std::to_string(k)))
        << k;
  }
  // The image's own window: C500/W400, sigmoid; 300 is 30, not 0 as a linear window gives it.
  ASSERT_TRUE(e.Request(msg::kPresentationStateApplied, 0, 0));
  EXPECT_EQ(e.Pixels()[size_t(4) * 64 + 20] & 0xFF, 30u);
}

TEST(EnginePresentationStates, ApplyOnlyToTheFramesTheyReference) {
  const std::string mf = Stacks() + "/multiframe/mf.dcm";
  EngineHarness e;
  ASSERT_TRUE(e.Open({mf, mf, mf, mf}, 80, 60, {"0", "1", "2", "3"}, {State("frames")}));
  EXPECT_EQ(e.Last(msg::kPresentationStatesAvailable)->L, 1);
  std::vector<std::vector<uint32_t>> own;
  for (int k = 0; k < 4; ++k) {
    ASSERT_TRUE(e.Request(msg::kGoToImage, 0, k));
    own.push_back(e.Pixels());
  }
  ASSERT_TRUE(e.Request(msg::kGoToImage, 0, 0));
  ASSERT_TRUE(e.Request(msg::kPresentationStateApplied, 0, 1));
  EXPECT_EQ(e.Pixels(), own[0]);
  for (int k = 1; k < 4; ++k) {
    ASSERT_TRUE(e.Request(msg::kGoToImage, 0, k));
    if (k == 1) EXPECT_NE(e.Pixels(), own[k]) << "frame 2 takes the state's window";
    else EXPECT_EQ(e.Pixels(), own[k]) << "frame " << k + 1;
  }
  ASSERT_TRUE(e.Request(msg::kGoToImage, 0, 1));
  EXPECT_EQ(e.Last(msg::kWindowLevel)->W, WParam(40 * msg::kFixedPoint));
}

TEST(EnginePresentationStates, ShuttersOverlaysAndPresentationLuts) {
  const std::string ov = Stacks() + "/ovl/ov000.dcm";
  {
    // Rectangular and circular shutters in grey 0x8000; the image's overlay 6002 activated,
    // 6000 not; the state's own overlay 6004 in its layer's grey.
    EngineHarness e;
    ASSERT_TRUE(e.Open({ov}, 128, 96, {}, {State("layers"), State("labelled")}));
    const std::vector<uint32_t> original = e.Pixels();
    ASSERT_TRUE(e.Request(msg::kPresentationStateApplied, 0, 1));
    EXPECT_TRUE(MatchesNumpy(e, ov, State("layers"), "layers"));
    const std::vector<uint32_t> layers = e.Pixels();
    // The same with a mixed-case text of two scripts: only the text's pixels differ.
    ASSERT_TRUE(e.Request(msg::kPresentationStateApplied, 0, 2));
    EXPECT_NE(e.Pixels(), layers);
    SavePng(e, "engine_tools_presentation_layers");
    ASSERT_TRUE(e.Request(msg::kPresentationStateApplied, 0, 0));
    EXPECT_EQ(e.Pixels(), original);
  }
  // A polygonal shutter in white under INVERSE; a presentation LUT table.
  EngineHarness e;
  ASSERT_TRUE(e.Open(Ct(), 128, 96, {}, {State("polygon"), State("plut")}));
  ASSERT_TRUE(e.Request(msg::kPresentationStateApplied, 0, 1));
  EXPECT_TRUE(MatchesNumpy(e, Ct()[0], State("polygon"), "polygon"));
  ASSERT_TRUE(e.Request(msg::kPresentationStateApplied, 0, 2));
  EXPECT_TRUE(MatchesNumpy(e, Ct()[0], State("plut"), "plut"));
}

TEST(EnginePresentationStates, NoneForImagesThatNoStateReferences) {
  EngineHarness e;
  ASSERT_TRUE(e.Start({Stacks() + "/geom/geom.dcm"}, {}, States()));
  ASSERT_TRUE(e.WaitReady());
  ASSERT_TRUE(e.Settle());
  EXPECT_EQ(e.Last(msg::kPresentationStatesAvailable)->L, 0);
  ASSERT_TRUE(e.Request(msg::kPresentationStateApplied, 0, LParam(0xFFFFFFFFu)));
  EXPECT_EQ(e.Last(msg::kPresentationStateApplied)->L, 0);
}

}  // namespace
}  // namespace ORN_engine::testing
