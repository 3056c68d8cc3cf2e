// The tools' pieces that need no process: reference-line geometry, the screen-capture block,
// regions, angles, scales, the cell mapping, presentation-state shutters, frame references
// and overlay planes, and texts in the platform's font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>

#include "engine/Canvas.h"
#include "engine/DoseDecay.h"
#include "engine/LabelPlacement.h"
#include "engine/Measurements.h"
#include "engine/PresentationState.h"
#include "engine/ReferenceLines.h"
#include "engine/Renderer.h"
#include "engine/ScreenCapture.h"
#include "engine/TextDrawing.h"
#include "platform/windows/Application.h"
#include "tests/tools/DesktopLocale.h"

namespace ORN_engine {
namespace {

namespace msg = ORN_image::engine_msg;

ImageHeader Axial(double z) {
  ImageHeader h;
  h.Columns = h.Rows = 100;
  h.HasPlane = true;
  h.Position[0] = -50, h.Position[1] = -50, h.Position[2] = z;
  h.Spacing[0] = h.Spacing[1] = 1;
  h.HasSpacing = true;
  h.FrameOfReferenceUid = "1.2.3";
  return h;
}

TEST(ReferenceLines, WhereAPlaneCutsAnImage) {
  const ImageHeader axial = Axial(0);
  ImageHeader sagittal = Axial(0);
  // x = 10 mm, rows running down from z = 30 mm: it cuts the axial image at column 60.
  sagittal.Position[0] = 10, sagittal.Position[1] = -50, sagittal.Position[2] = 30;
  const double sagittalOrientation[6] = {0, 1, 0, 0, 0, -1};
  std::copy(sagittalOrientation, sagittalOrientation + 6, sagittal.Orientation);
  ImagePoint a, b;
  ASSERT_TRUE(ReferenceLine(PlaneRecordOf(sagittal, 0), axial, a, b));
  EXPECT_NEAR(a.U, 60.5, 1e-9);
  EXPECT_NEAR(b.U, 60.5, 1e-9);
  EXPECT_NEAR(std::min(a.V, b.V), 0, 1e-9);
  EXPECT_NEAR(std::max(a.V, b.V), 100, 1e-9);
  // The axial plane on the sagittal image: row 30.5 (the pixel centres start 0.5 in).
  ASSERT_TRUE(ReferenceLine(PlaneRecordOf(axial, 0), sagittal, a, b));
  EXPECT_NEAR(a.V, 30.5, 1e-9);
  EXPECT_NEAR(b.V, 30.5, 1e-9);
  // Parallel planes, another frame of reference, and a plane that misses the image's extent.
  EXPECT_FALSE(ReferenceLine(PlaneRecordOf(Axial(5), 0), axial, a, b));
  ImageHeader other = sagittal;
  other.FrameOfReferenceUid = "9.9";
  EXPECT_FALSE(ReferenceLine(PlaneRecordOf(other, 0), axial, a, b));
  ImageHeader far = sagittal;
  far.Position[2] = -200;  // its rows end above z = -100: it never reaches z = 0
  EXPECT_FALSE(ReferenceLine(PlaneRecordOf(far, 0), axial, a, b));
  // A short sagittal image ends inside the axial one: the line stops where it ends.
  ImageHeader half = sagittal;
  half.Columns = 40;  // y from -50 to -10 mm: rows 0 to 40 of the axial image
  ASSERT_TRUE(ReferenceLine(PlaneRecordOf(half, 0), axial, a, b));
  EXPECT_NEAR(std::max(a.V, b.V), 40, 1e-9);
}

TEST(ScreenCapture, BlockLayoutAndRowOrder) {
  const uint32_t pixels[6] = {0xFF010203u, 0xFF040506u, 0xFF070809u, 0xFF0A0B0Cu, 0xFF0D0E0Fu, 0xFF101112u};
  const std::vector<uint8_t> b = ScreenCaptureBlock(pixels, 3, 2, 0.25, 0.5, {{"1.2", "1.2.3", 4}});
  ASSERT_EQ(b.size(), 152u + 4 + 136 + 3 * 2 * 3);
  int32_t v[9];
  std::memcpy(v, b.data(), sizeof v);
  EXPECT_EQ(v[0], 2);  // rows
  EXPECT_EQ(v[1], 3);  // columns
  EXPECT_EQ(v[2], 3);  // samples
  EXPECT_EQ(v[3], 8);
  EXPECT_EQ(v[7], 0x01);  // smallest sample
  EXPECT_EQ(v[8], 0x12);  // largest
  double spacing[2];
  std::memcpy(spacing, b.data() + 112, 16);
  EXPECT_EQ(spacing[0], 0.25);
  EXPECT_EQ(spacing[1], 0.5);
  int32_t n = 0, frame = 0;
  std::memcpy(&n, b.data() + 152, 4);
  std::memcpy(&frame, b.data() + 156 + 132, 4);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(frame, 4);
  EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + 156 + 65), "1.2.3");
  // The bottom row first, blue green red.
  const uint8_t* p = b.data() + 156 + 136;
  EXPECT_EQ((std::vector<uint8_t>(p, p + 3)), (std::vector<uint8_t>{0x0C, 0x0B, 0x0A}));
  EXPECT_EQ((std::vector<uint8_t>(p + 9, p + 12)), (std::vector<uint8_t>{0x03, 0x02, 0x01}));

  // A print picture: the top row first, red green blue; the header and records stay.
  std::vector<uint8_t> print = b;
  MakeTopDownRgb(print);
  EXPECT_TRUE(std::equal(b.begin(), b.begin() + 156 + 136, print.begin()));
  const uint8_t* q = print.data() + 156 + 136;
  EXPECT_EQ((std::vector<uint8_t>(q, q + 9)), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ((std::vector<uint8_t>(q + 9, q + 18)), (std::vector<uint8_t>{10, 11, 12, 13, 14, 15, 16, 17, 18}));
  // Three rows: the middle one stays.
  const uint32_t three[3] = {0xFF000001u, 0xFF000002u, 0xFF000003u};
  std::vector<uint8_t> odd = ScreenCaptureBlock(three, 1, 3, 0, 0, {});
  MakeTopDownRgb(odd);
  EXPECT_EQ((std::vector<uint8_t>(odd.end() - 9, odd.end())), (std::vector<uint8_t>{0, 0, 1, 0, 0, 2, 0, 0, 3}));
  // A block that claims more pixels than it holds is left as it is.
  std::vector<uint8_t> cut(b.begin(), b.end() - 1), before = cut;
  MakeTopDownRgb(cut);
  EXPECT_EQ(cut, before);
}

TEST(ScreenCapture, DirectionLettersStrongestAxisFirst) {
  struct {
    double Direction[3];
    const char* Letters;
  } cases[] = {{{1, 0, 0}, "L"},        {{-1, 0, 0}, "R"},          {{0, 1, 0}, "P"},      {{0, -1, 0}, "A"},
               {{0, 0, 1}, "H"},        {{0, 0, -1}, "F"},          {{0, 0, -7.5}, "F"},   {{0.8, -0.6, 0}, "LA"},
               {{0.3, 0.2, -0.93}, "FLP"}, {{1, 1e-9, -1e-9}, "L"}, {{0, 0, 0}, ""}};
  for (const auto& c : cases) EXPECT_EQ(DirectionLetters(c.Direction), c.Letters) << c.Letters;
  const uint32_t pixel = 0xFF000000u;
  const std::vector<uint8_t> b = ScreenCaptureBlock(&pixel, 1, 1, 0, 0, {}, "L\\P");
  EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + 128), "L\\P");
  const std::vector<uint8_t> none = ScreenCaptureBlock(&pixel, 1, 1, 0, 0, {});
  EXPECT_EQ(none[128], 0) << "unknown: an empty text";
}

TEST(Measurements, RegionsAnglesAndScales) {
  Measurement concave;
  concave.Kind = kPolygon;
  concave.Points = {{0, 0}, {10, 0}, {10, 10}, {5, 3}, {0, 10}};
  EXPECT_TRUE(InsideRegion(concave, 2, 2));
  EXPECT_FALSE(InsideRegion(concave, 5, 6)) << "the notch";
  Measurement flat;
  flat.Kind = kEllipse;
  flat.Points = {{0, 5}, {10, 5}};
  EXPECT_FALSE(InsideRegion(flat, 5, 5)) << "an ellipse without height holds nothing";

  Scale s;
  EXPECT_NEAR(AngleAt(s, {10, 0}, {0, 0}, {0, 10}), 90, 1e-9);
  EXPECT_NEAR(AngleBetween(s, {0, 0}, {10, 0}, {0, 0}, {-10, 1}), std::atan2(1, 10) * 180 / 3.14159265358979, 1e-9)
      << "lines meeting at 174 degrees make an angle of 6";
  EXPECT_EQ(AngleAt(s, {0, 0}, {0, 0}, {5, 5}), 0) << "an arm of no length";
  // Anisotropic spacing: the angle is that of the body, not of the pixel grid.
  s.StepU = 0.7;
  s.StepV = 0.5;
  EXPECT_NEAR(AngleAt(s, {10, 0}, {0, 0}, {10, 10}), std::atan2(5.0, 7.0) * 180 / 3.14159265358979, 1e-9);

  ImageHeader h;
  EXPECT_EQ(ScaleOf(h, {}, false, "", 1).Unit, "px");
  h.HasImagerSpacing = true;
  h.ImagerSpacing[0] = 0.2, h.ImagerSpacing[1] = 0.3;
  const Scale imager = ScaleOf(h, {}, false, "", 1);
  EXPECT_TRUE(imager.Imager);
  EXPECT_EQ(imager.StepU, 0.3);
  h.HasSpacing = true;
  h.Spacing[0] = 0.5, h.Spacing[1] = 0.7;
  EXPECT_FALSE(ScaleOf(h, {}, false, "", 1).Imager) << "Pixel Spacing wins";
  const Scale calibrated = ScaleOf(h, {}, true, "inch", 0.1);
  EXPECT_EQ(calibrated.Unit, "inch");
  EXPECT_NEAR(Length(calibrated, {0, 0}, {10, 0}), 0.7, 1e-12);
  Measurement distance;
  distance.Points = {{0, 0}, {0, 10}};
  const std::vector<std::string> label = LabelLines(distance, imager, h, nullptr, ViewState{}, StatisticsOptions{});
  ASSERT_EQ(label.size(), 1u);
  EXPECT_EQ(label[0], "2.00 mm (imager)");
}

TEST(Measurements, ScaleFromUltrasoundRegionsAndPixelAspect) {
  // Region 0: columns 0 to 59 of 0.02 cm by rows of 0.03 cm; region 1: a Doppler strip of
  // seconds across and cm/s down; region 2 in cm but with a delta of 0.
  ImageHeader us;
  us.Regions = {{0, 0, 59, 59, 3, 3, 0.02, 0.03}, {60, 0, 79, 59, 4, 7, 0.01, 0.5}, {0, 0, 79, 59, 3, 3, 0.0, 0.1}};
  us.Aspect = 1.5;  // Pixel Aspect Ratio 3\2, met only outside the regions
  struct Case {
    const char* Name;
    std::vector<ImagePoint> Points;
    std::string Unit;
    double StepU, StepV;
  };
  const Case cases[] = {
      {"inside the region of cm", {{10, 10}, {50, 40}}, "mm", 0.2, 0.3},
      {"up to the region's last pixel", {{0, 0}, {60, 60}}, "mm", 0.2, 0.3},
      {"across into the Doppler strip", {{10, 10}, {65, 40}}, "px", 1, 1.5},
      {"inside the Doppler strip", {{62, 10}, {70, 40}}, "px", 1, 1.5},
      {"below the regions", {{10, 10}, {10, 61}}, "px", 1, 1.5},
  };
  for (const Case& c : cases) {
    const Scale s = ScaleOf(us, c.Points, false, "", 1);
    EXPECT_EQ(s.Unit, c.Unit) << c.Name;
    EXPECT_NEAR(s.StepU, c.StepU, 1e-12) << c.Name;
    EXPECT_NEAR(s.StepV, c.StepV, 1e-12) << c.Name;
  }
  Measurement distance;
  distance.Points = {{10, 10}, {10, 30}};
  EXPECT_EQ(LabelLines(distance, ScaleOf(us, distance.Points, false, "", 1), us, nullptr, ViewState{},
                       StatisticsOptions{})[0],
            "6.00 mm")
      << "20 rows of 0.03 cm";
  // Pixel Spacing comes first; a calibration takes the region's mm as its base.
  ImageHeader spaced = us;
  spaced.HasSpacing = true;
  spaced.Spacing[0] = spaced.Spacing[1] = 0.5;
  EXPECT_EQ(ScaleOf(spaced, distance.Points, false, "", 1).StepV, 0.5);
  const Scale calibrated = ScaleOf(us, distance.Points, true, "cm", 0.1);
  EXPECT_NEAR(Length(calibrated, distance.Points[0], distance.Points[1]), 0.6, 1e-12);
  EXPECT_EQ(calibrated.Unit, "cm");
}

// What the statistics of an image divide by and call their values, by modality, Units and the
// record's factor (1 when the images give no dose or weight). The PET image's dose timing says
// nothing: the dose is taken as given, and the unit says so.
TEST(Measurements, ValueScaleOnlyForActivityConcentrations) {
  struct Case {
    const char* Modality;
    const char* Units;
    double Factor;
    double Divisor;
    std::string Unit;
  };
  const std::string notDecayed = std::string("SUVbw") + kNotDecayedNote;
  const Case cases[] = {
      {"CT", "", 4, 1, ""},
      {"MR", "", 4, 1, ""},
      {"PT", "BQML", 4, 4, notDecayed},
      {"PT", "", 4, 4, notDecayed},
      {"NM", "BQML", 4, 4, notDecayed},
      {"NM", "", 4, 1, ""},  // counts: Units is a PET attribute
      {"NM", "CNTS", 4, 1, "CNTS"},
      {"PT", "CNTS", 4, 1, "CNTS"},
      {"PT", "GML", 4, 1, "GML"},
      {"PT", "PROPCNTS", 4, 1, "PROPCNTS"},
      {"PT", "BQML", 1, 1, "BQML"},
      {"PT", "BQML", 0, 1, "BQML"},
      {"PT", "BQML", std::numeric_limits<double>::infinity(), 1, "BQML"},
  };
  for (const Case& c : cases) {
    ImageHeader h;
    h.Modality = c.Modality;
    h.Units = c.Units;
    StatisticsOptions options;
    options.Factor = c.Factor;
    const ValueScale scale = ValueScaleOf(h, options);
    EXPECT_EQ(scale.Divisor, c.Divisor) << c.Modality << " " << c.Units << " " << c.Factor;
    EXPECT_EQ(scale.Unit, c.Unit) << c.Modality << " " << c.Units << " " << c.Factor;
  }
}

// The part of the dose left at the moment an image's values refer to. By default 370 MBq of
// F-18 (half-life 6586.2 s) injected at 09:00:00 on 2024-03-05 and the reference at 10:00:00
// the same day; each case changes some of it. Expected fractions by hand: 2^(-t / 6586.2).
TEST(DoseDecay, TheDoseIsDecayedOverAPlausibleTimeOnly) {
  const auto after = [](double seconds) { return std::exp2(-seconds / 6586.2); };
  struct Case {
    const char* Name;
    std::string Correction, ReferenceDate, ReferenceTime, InjectionDateTime, InjectionTime;
    double HalfLife;
    double Fraction;
    DecayNote Note;
  };
  using enum DecayNote;
  const Case cases[] = {
      {"dates and times: an hour", "START", "20240305", "100000", "20240305090000", "", 6586.2, after(3600), Decayed},
      {"NONE: the same rule to the acquisition", "NONE", "20240305", "102000", "20240305090000", "", 6586.2,
       after(4800), Decayed},
      {"the start time only", "START", "20240305", "100000", "", "090000.000", 6586.2, after(3600), Decayed},
      {"times only, the injection the evening before", "START", "", "003000", "", "233000", 6586.2, after(3600),
       Decayed},
      {"across midnight with dates", "START", "20240306", "003000", "20240305233000", "", 6586.2, after(3600), Decayed},
      {"ADMIN: the values at the administration", "ADMIN", "20240305", "100000", "20240305090000", "", 6586.2, 1,
       Decayed},
      {"times only, the injection 30 s after the series start", "START", "", "100000", "", "100030", 6586.2, 1,
       Decayed},
      {"times only, the injection 2 min after", "START", "", "100000", "", "100200", 6586.2, 1, Decayed},
      {"with dates, the injection 30 s after", "START", "20240305", "100000", "20240305100030", "", 6586.2, 1,
       Decayed},
      {"times only, the injection 45 min later in the day: the evening before, 23 h 15 min of F-18", "START", "",
       "100000", "", "104500", 6586.2, 1, Implausible},
      {"Zr-89 (78.41 h) over 72 h", "START", "20240308", "090000", "20240305090000", "", 282276, std::exp2(-72 / 78.41),
       Decayed},
      {"F-18 a second short of ten half-lives", "START", "20240305", "090000", "20240304144219", "", 6586.2,
       after(65861), Decayed},
      {"F-18 a minute past ten half-lives", "START", "20240305", "090000", "20240304144118", "", 6586.2, 1,
       Implausible},
      {"F-18 three days on", "START", "20240308", "100000", "20240305090000", "", 6586.2, 1, Implausible},
      {"an injection date months off", "START", "20240305", "100000", "20231205090000", "", 6586.2, 1, Implausible},
      {"an injection a day after the series", "START", "20240305", "100000", "20240306100000", "", 6586.2, 1,
       Implausible},
      {"no half-life", "START", "20240305", "100000", "20240305090000", "", 0, 1, NotCorrected},
      {"no injection time", "START", "20240305", "100000", "", "", 6586.2, 1, NotCorrected},
      {"no reference time", "START", "20240305", "", "20240305090000", "", 6586.2, 1, NotCorrected},
      {"no decay correction", "", "20240305", "100000", "20240305090000", "", 6586.2, 1, NotCorrected},
  };
  for (const Case& c : cases) {
    DoseTiming t;
    t.Correction = c.Correction;
    t.Reference = MomentOf(c.ReferenceDate, c.ReferenceTime);
    t.Injection = MomentOfDateTime(c.InjectionDateTime);
    if (!t.Injection) t.Injection = MomentOf("", c.InjectionTime);
    t.HalfLife = c.HalfLife;
    const DoseDecay d = DecayOf(t);
    EXPECT_NEAR(d.Fraction, c.Fraction, c.Fraction * 1e-9) << c.Name;
    EXPECT_EQ(d.Note, c.Note) << c.Name;
  }
}

// When each frame of an NM file not decay corrected began, as the frame's header takes it
// for its decay: the file's acquisition (09:30) plus the minutes given here, none where the
// file does not tell (make_frame_timing.py writes the files). Two phases, the first 1 min after
// the start with frames of 5 min 0.5 min apart, the second 2 min after the first ends
// (at 11.5) with frames of 10 min: 1, 6.5, 13.5, 23.5.
TEST(DoseDecay, EachFrameOfADynamicBeginsWhenItsFileSays) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("vistrel_frame_timing_" + std::to_string(std::random_device{}()));
  const std::string make = "/usr/bin/python3 " ENGINE_TEST_DIR "/make_frame_timing.py '" + folder.string() + "'";
  ASSERT_EQ(std::system(make.c_str()), 0);
  constexpr double kNone = -1;
  struct Case {
    const char* File;
    double Minutes[4];
  };
  const Case cases[] = {
      {"phases", {1, 6.5, 13.5, 23.5}},
      {"phase_vector", {13.5, 1, 23.5, 6.5}},  // Phase Vector 2\1\2\1
      {"no_duration", {0, 5, kNone, kNone}},   // the second phase gives no frame duration
      {"frame_time", {0, 5, 10, 15}},
      {"static", {0, 0, 0, 0}},                // frames at one time share the file's
      {"untimed", {0, kNone, kNone, kNone}},   // a dynamic that gives no frame's time
  };
  for (const Case& c : cases)
    for (int frame = 0; frame < 4; ++frame) {
      const ImageHeader h = ReadImageHeader((folder / (std::string(c.File) + ".dcm")).string(), frame);
      ASSERT_TRUE(h.Error.empty()) << c.File << ": " << h.Error;
      const double minutes = c.Minutes[frame];
      if (minutes == kNone) {
        EXPECT_FALSE(h.Dose.Reference) << c.File << " frame " << frame;
        EXPECT_EQ(DecayOf(h.Dose).Note, DecayNote::NotCorrected) << c.File << " frame " << frame;
        continue;
      }
      ASSERT_TRUE(h.Dose.Reference) << c.File << " frame " << frame;
      EXPECT_NEAR(h.Dose.Reference->Second, 9.5 * 3600 + minutes * 60, 1e-6) << c.File << " frame " << frame;
      EXPECT_NEAR(DecayOf(h.Dose).Fraction, std::exp2(-(30 + minutes) * 60 / 6586.2), 1e-12)
          << c.File << " frame " << frame;
    }
  std::error_code ec;
  fs::remove_all(folder, ec);
}

// A 5,000 Bq/ml patch on a PET image in BQML, 70 kg and 370 MBq of F-18 injected an hour
// before the series (Decay Correction START): the values read in the unit they are in.
// SUVbw by hand: 5000 * 70000 / (370e6 * 2 ** (-3600 / 6586.2)) = 1.3817. The numbers keep the
// C form under a decimal-comma desktop, as the overlay's do.
TEST(Measurements, StatisticsNameTheUnitOfTheirValues) {
  const vistrel_tests::DesktopLocale comma(vistrel_tests::kDecimalCommaLocale);
  ASSERT_TRUE(comma.Installed()) << "scripts/install-deps.sh makes the locale";
  ImageHeader pet;
  pet.Columns = pet.Rows = 8;
  pet.Modality = "PT";
  pet.Units = "BQML";
  pet.Dose.Correction = "START";
  pet.Dose.Reference = MomentOf("20240305", "100000");
  pet.Dose.Injection = MomentOfDateTime("20240305090000");
  pet.Dose.HalfLife = 6586.2;
  DecodedImage image;
  image.Columns = image.Rows = 8;
  image.Values.assign(64, 5000);
  Measurement patch;
  patch.Kind = kRectangle;
  patch.Points = {{1, 1}, {6, 6}};
  struct Case {
    const char* Name;
    ImageHeader Header;
    double Factor;
    std::string Mean;
  };
  ImageHeader ct = pet;
  ct.Modality = "CT";
  ct.Units = "";
  ImageHeader counts = pet;
  counts.Units = "CNTS";
  ImageHeader noHalfLife = pet;
  noHalfLife.Dose.HalfLife = 0;
  const Case cases[] = {
      {"dose per weight: SUVbw", pet, 370e6 / 70000, "mean: 1.38 SUVbw"},
      {"no half-life: the dose as given, said", noHalfLife, 370e6 / 70000, "mean: 0.95 SUVbw (not decay corrected)"},
      {"counts read as stored", counts, 370e6 / 70000, "mean: 5000.00 CNTS"},
      {"no factor: the stored unit", pet, 1.0, "mean: 5000.00 BQML"},
      {"an image without Units keeps its bare number", ct, 4.0, "mean: 5000.00"},
  };
  for (const Case& c : cases) {
    StatisticsOptions options;
    options.ShowMean = true;
    options.ShowDeviation = false;
    options.Factor = c.Factor;
    const std::vector<std::string> lines =
        LabelLines(patch, ScaleOf(c.Header, patch.Points, false, "", 1), c.Header, &image, ViewState{}, options);
    ASSERT_EQ(lines.size(), 2u) << c.Name;
    EXPECT_EQ(lines[1], c.Mean) << c.Name;
    Measurement density;
    density.Kind = kDensity;
    density.Points = {{3, 3}};
    const std::string point =
        LabelLines(density, ScaleOf(c.Header, density.Points, false, "", 1), c.Header, &image, ViewState{}, options)
            .at(0);
    EXPECT_EQ(point, c.Mean.substr(6)) << c.Name << ": a density reads like the mean";
  }
}

TEST(CellMapping, ScreenAndImageAreInverse) {
  ViewState v;
  v.ZoomFits = false;
  v.Zoom = 1.7;
  v.PanX = 5, v.PanY = -3;
  for (int rotation = 0; rotation < 4; ++rotation)
    for (bool flip : {false, true}) {
      v.Rotation = rotation;
      v.FlipHorizontal = flip;
      const CellMapping m = MappingOf(200, 150, 64, 48, v);
      double sx = 0, sy = 0, u = 0, w = 0;
      m.ToScreen(10.25, 30.5, sx, sy);
      m.ToImage(sx, sy, u, w);
      EXPECT_NEAR(u, 10.25, 1e-9) << rotation << flip;
      EXPECT_NEAR(w, 30.5, 1e-9) << rotation << flip;
    }
  // A displayed area fits the cell and sits at its centre.
  ViewState area;
  area.AreaSet = true;
  area.AreaLeft = 10, area.AreaTop = 20, area.AreaRight = 30, area.AreaBottom = 30;
  const CellMapping m = MappingOf(100, 100, 64, 64, area);
  EXPECT_DOUBLE_EQ(m.Zoom, 5.0);
  double sx = 0, sy = 0;
  m.ToScreen(20, 25, sx, sy);
  EXPECT_DOUBLE_EQ(sx, 50);
  EXPECT_DOUBLE_EQ(sy, 50);
}

TEST(CellMapping, PixelsOfUnequalSpacingKeepTheirShape) {
  // Rows 0.5 mm apart, columns 0.25 mm: a pixel is twice as tall as wide, so 40 columns and
  // 20 rows (10 x 10 mm) take as many screen pixels across as down, whatever the view.
  ViewState v;
  const CellMapping fit = MappingOf(100, 100, 80, 30, v, 2.0);
  EXPECT_DOUBLE_EQ(fit.Zoom, 100.0 / 80);  // 80 columns against 60 row heights
  ViewState turned;
  turned.Rotation = 1;
  EXPECT_DOUBLE_EQ(MappingOf(100, 100, 80, 30, turned, 2.0).Zoom, 100.0 / 80);
  turned.Rotation = 0;
  EXPECT_DOUBLE_EQ(MappingOf(50, 100, 10, 40, turned, 0.5).Zoom, 5.0) << "20 row heights fit 100";
  v.ZoomFits = false;
  v.Zoom = 1.5;
  v.PanX = -7, v.PanY = 4;
  for (int rotation = 0; rotation < 4; ++rotation)
    for (bool flip : {false, true}) {
      v.Rotation = rotation;
      v.FlipVertical = flip;
      const CellMapping m = MappingOf(100, 100, 80, 30, v, 2.0);
      double ax = 0, ay = 0, bx = 0, by = 0;
      m.ToScreen(20, 5, ax, ay);
      m.ToScreen(60, 25, bx, by);
      EXPECT_NEAR(std::abs(bx - ax), 60, 1e-9) << rotation << flip;
      EXPECT_NEAR(std::abs(by - ay), 60, 1e-9) << rotation << flip;
      double u = 0, w = 0;
      m.ToImage(ax, ay, u, w);
      EXPECT_NEAR(u, 20, 1e-9);
      EXPECT_NEAR(w, 5, 1e-9);
    }
  // The mouse: the screen pixel under a point is the image pixel drawn there.
  ViewState plain;
  int x = 0, y = 0;
  ASSERT_TRUE(ImagePointOf(50, 31, 100, 100, 80, 30, plain, x, y, 2.0));
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 7) << "rows 2.5 screen pixels tall from the image's top at 12.5";
  EXPECT_FALSE(ImagePointOf(50, 11, 100, 100, 80, 30, plain, x, y, 2.0)) << "above the image";
  for (double broken : {0.0, -1.0, std::nan("")})
    EXPECT_DOUBLE_EQ(MappingOf(100, 100, 80, 30, plain, broken).Aspect, 1.0);
}

TEST(Canvas, DrawsOnlyInsideItsCellWhateverThePoints) {
  std::vector<uint32_t> pixels(30 * 20, 0);
  Canvas canvas(pixels.data(), 30, 10, 5, 10, 10);  // the cell (10, 5) to (20, 15)
  const double nan = std::nan(""), huge = 1e300;
  canvas.Line({nan, 0}, {5, 5}, 1);
  canvas.Line({-huge, 5.5}, {huge, 5.5}, 2);
  canvas.Handle({huge, -huge}, 3);
  canvas.Text({nan, 2}, {"X"}, 4);
  canvas.Line({-5, -5}, {50, 50}, 5);
  int inside = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x)
      if (pixels[size_t(y) * 30 + x] != 0) {
        EXPECT_TRUE(x >= 10 && x < 20 && y >= 5 && y < 15) << x << "," << y;
        ++inside;
      }
  EXPECT_EQ(pixels[size_t(5 + 5) * 30 + 10 + 3], 2u) << "the long line crosses the cell's row 5";
  EXPECT_EQ(pixels[size_t(5 + 7) * 30 + 10 + 7], 5u) << "the diagonal";
  EXPECT_GT(inside, 10);
}

TEST(PresentationStateParts, ShuttersHidePixelsWhoseCentresLieOutsideAnyShape) {
  PsShutter rect;
  rect.Rectangular = true;
  rect.Left = 3, rect.Right = 6, rect.Upper = 2, rect.Lower = 4;  // 1-based, inclusive
  PsShutter circle;
  circle.Circular = true;
  circle.CentreRow = 5, circle.CentreColumn = 5, circle.Radius = 2;
  PsShutter polygon;
  polygon.Polygonal = true;
  polygon.Polygon.Kind = kPolygon;
  polygon.Polygon.Points = {{1.5, 1.5}, {8.5, 1.5}, {1.5, 8.5}};  // column, row
  PsShutter both = rect;
  both.Circular = true, both.CentreRow = 3, both.CentreColumn = 3, both.Radius = 1;
  PsShutter degenerate;
  degenerate.Polygonal = true;  // fewer than three vertices: no polygon, nothing hidden
  degenerate.Polygon.Points = {{1, 1}, {5, 5}};
  struct Case {
    const PsShutter* Shutter;
    int Column, Row;  // 0-based
    bool Hidden;
  } cases[] = {
      {&rect, 2, 1, false}, {&rect, 5, 3, false}, {&rect, 1, 1, true},  {&rect, 6, 1, true},
      {&rect, 2, 4, true},  {&circle, 4, 4, false}, {&circle, 6, 4, false}, {&circle, 6, 6, true},
      {&polygon, 0, 0, true}, {&polygon, 1, 1, false}, {&polygon, 3, 3, false}, {&polygon, 5, 5, true}, {&both, 2, 2, false},
      {&both, 4, 2, true},  {&both, 3, 3, true},  {&degenerate, 7, 0, false}};
  for (const Case& c : cases) EXPECT_EQ(c.Shutter->Hides(c.Column, c.Row), c.Hidden) << c.Column << "," << c.Row;
  EXPECT_FALSE(PsShutter{}.Any());
}

TEST(PresentationStateParts, ItemsApplyToTheImagesAndFramesTheyReference) {
  const PsImages none;
  const PsImages some = {{"1.1", {}}, {"1.2", {2, 4}}};
  EXPECT_TRUE(Applies(none, "9.9", 0)) << "an item without references applies to every image of the state";
  EXPECT_TRUE(Applies(some, "1.1", 7));
  EXPECT_TRUE(Applies(some, "1.2", 1)) << "frame 2 is the frame at index 1";
  EXPECT_TRUE(Applies(some, "1.2", 3));
  EXPECT_FALSE(Applies(some, "1.2", 0));
  EXPECT_FALSE(Applies(some, "1.2", 2));
  EXPECT_FALSE(Applies(some, "1.3", 0));
  PresentationState ps;
  EXPECT_FALSE(ps.References("1.1", 0)) << "a state that references nothing applies to nothing";
  ps.Images = some;
  EXPECT_TRUE(ps.References("1.2", 3));
  EXPECT_FALSE(ps.References("", 0));
  ps.LayerColours = {{"GREY", 0xFF808080u}};
  EXPECT_EQ(ps.LayerColour("GREY"), 0xFF808080u);
  EXPECT_EQ(ps.LayerColour("OTHER"), 0xFFFFFFFFu);
}

TEST(PresentationStateParts, OverlayPlanesLieAtTheirOrigin) {
  OverlayPlane plane;
  plane.Rows = 2, plane.Columns = 3, plane.OriginRow = 5, plane.OriginColumn = 10;
  plane.Bits = {0b100001};  // bits 0 and 5: plane (0, 0) and (2, 1)
  EXPECT_TRUE(plane.Covers(9, 4));
  EXPECT_TRUE(plane.Covers(11, 5));
  EXPECT_FALSE(plane.Covers(10, 4));
  EXPECT_FALSE(plane.Covers(8, 4)) << "left of the plane";
  EXPECT_FALSE(plane.Covers(12, 5)) << "right of the plane";
  EXPECT_FALSE(plane.Covers(9, 6)) << "below the plane";
}

// Texts of a data set decoded by its Specific Character Set, every value of it, as the DICOM
// library decodes them for the main window.
TEST(TextDrawing, DataSetTextsDecodeByEveryCharacterSet) {
  using Kind = ORN_string_utils::TanDicomAnsiToUnicode::TTextKind;
  struct Case {
    const char* CharacterSet;
    std::string Bytes;
    Kind TextKind;
    std::string Utf8;
  };
  const Case cases[] = {
      {"\\ISO 2022 IR 87", "\x1b$B;3EDIB1!\x1b(B", Kind::Text, "\u5C71\u7530\u75C5\u9662"},  // 山田病院
      {"\\ISO 2022 IR 87", "\x1b$B$d$^$@\x1b(B^\x1b$B$?$m$&\x1b(B", Kind::PersonName,
       "\u3084\u307E\u3060^\u305F\u308D\u3046"},  // やまだ^たろう: "^" inside ま is no delimiter
      {"\\ISO 2022 IR 87", "Yamada^Tarou=\x1b$B;3ED\x1b(B^\x1b$BB@O:\x1b(B", Kind::PersonName,
       "Yamada^Tarou=\u5C71\u7530^\u592A\u90CE"},
      {"ISO_IR 100", "Gr\xfcn", Kind::Text, "Gr\u00FCn"},
      {"ISO_IR 192", "\xe9\xa0\xad\xe9\x83\xa8", Kind::Text, "\u982D\u90E8"},
      {"ISO_IR 144", "\xbf\xe3\xe8\xda\xd8\xdd", Kind::Text, "\u041F\u0443\u0448\u043A\u0438\u043D"},
  };
  for (const Case& c : cases) EXPECT_EQ(DicomTextAsUtf8(c.CharacterSet, c.Bytes, c.TextKind), c.Utf8) << c.CharacterSet;
}

TEST(TextDrawing, PlatformFontDrawsEveryCharacterAndKeepsLogicalOrder) {
  // Right-to-left text and text beyond ASCII come through the line splitting unchanged.
  const std::u16string hebrew = u"\u05E9\u05DC\u05D5\u05DD ab";
  const std::vector<std::string> lines = TextLines(hebrew + u"\r\nGr\u00F6\u00DFe");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Utf16Of(lines[0]), hebrew);
  EXPECT_EQ(lines[1], "Gr\xC3\xB6\xC3\x9F" "e");
  EXPECT_EQ(Utf8Of(u"\xD800x"), "\xEF\xBF\xBDx") << "an unpaired surrogate";

  auto draw = [](const std::string& text) {
    std::vector<uint32_t> pixels(120 * 30, 0xFF000000u);
    DrawTextLine(pixels.data(), 120, 0, 0, 120, 30, 2, 2, text, 0xFFFFFFFFu);
    return pixels;
  };
  auto ink = [](const std::vector<uint32_t>& pixels) {
    int n = 0;
    for (uint32_t p : pixels) n += (p & 0xFF) > 128;
    return n;
  };
  // Without a GUI application nothing is drawn (there is no font).
  ASSERT_FALSE(platform::Application::CanDrawText());
  EXPECT_EQ(draw("abc"), std::vector<uint32_t>(120 * 30, 0xFF000000u));
  int argc = 1;
  char name[] = "test_engine_unit";
  char* argv[] = {name, nullptr};
  platform::Application app(argc, argv, platform::Application::OffscreenText{});
  ASSERT_TRUE(platform::Application::CanDrawText());
  EXPECT_NE(draw("abc"), draw("ABC"));
  EXPECT_NE(draw("\xC3\xA9"), draw("e"));
  EXPECT_GT(ink(draw("\xC3\xA9")), 3) << "an accented letter";
  EXPECT_GT(ink(draw("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D")), 10) << "Hebrew";
  EXPECT_GT(TextLineWidth("abc def"), TextLineWidth("abc"));
  EXPECT_GT(TextLineHeight(), 8);
  // A dark outline all round: a white text on white ground keeps dark pixels on each side.
  std::vector<uint32_t> bright(60 * 30, 0xFFFFFFFFu);
  DrawTextLine(bright.data(), 60, 0, 0, 60, 30, 10, 8, "I", 0xFFFFFFFFu);
  int leftmost = 60, rightmost = -1, topmost = 30;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x)
      if ((bright[size_t(y) * 60 + x] & 0xFF) < 64) {
        leftmost = std::min(leftmost, x), rightmost = std::max(rightmost, x), topmost = std::min(topmost, y);
      }
  EXPECT_GE(rightmost - leftmost, 2) << "dark on both sides of the stem";
  EXPECT_LT(topmost, 30) << "dark above";
  // Cut at the cell: nothing outside it changes.
  std::vector<uint32_t> pixels(40 * 20, 0xFF000000u);
  DrawTextLine(pixels.data(), 40, 10, 5, 10, 10, -3, 2, "Wide text", 0xFFFFFFFFu);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x)
      if (x < 10 || x >= 20 || y < 5 || y >= 15) {
        EXPECT_EQ(pixels[size_t(y) * 40 + x], 0xFF000000u) << x << "," << y;
      }
}


// Labels of measurements that would cover one another are moved apart: down past the labels
// placed before them, or up when the cell ends first; labels apart keep their places.
TEST(LabelPlacement, LabelsNeverCoverOneAnother) {
  const struct {
    const char* what;
    std::vector<LabelBox> labels;
    std::vector<ScreenPoint> corners;
  } cases[] = {
      {"apart", {{10, 10, 40, 12}, {10, 40, 40, 12}}, {{10, 10}, {10, 40}}},
      {"the same place", {{10, 10, 40, 12}, {10, 10, 40, 12}}, {{10, 10}, {10, 23}}},
      {"three at one place", {{10, 10, 40, 12}, {10, 10, 40, 12}, {12, 14, 30, 24}}, {{10, 10}, {10, 23}, {12, 36}}},
      {"side by side", {{10, 10, 40, 12}, {60, 10, 40, 12}}, {{10, 10}, {60, 10}}},
      {"at the bottom: up", {{10, 85, 40, 12}, {10, 85, 40, 12}}, {{10, 85}, {10, 72}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<ScreenPoint> corners = PlaceLabels(c.labels, 200, 100);
    ASSERT_EQ(corners.size(), c.corners.size());
    for (size_t i = 0; i < corners.size(); ++i) {
      EXPECT_DOUBLE_EQ(corners[i].X, c.corners[i].X) << i;
      EXPECT_DOUBLE_EQ(corners[i].Y, c.corners[i].Y) << i;
    }
  }
  // A crowd at one point of a cell that holds them all: no two cover each other.
  const std::vector<LabelBox> crowd(6, LabelBox{50, 40, 60, 24});
  const std::vector<ScreenPoint> corners = PlaceLabels(crowd, 300, 200);
  for (size_t i = 0; i < corners.size(); ++i)
    for (size_t j = i + 1; j < corners.size(); ++j)
      EXPECT_TRUE(corners[i].Y + 24 <= corners[j].Y || corners[j].Y + 24 <= corners[i].Y) << i << " and " << j;
  // A cell too small for two keeps the second where it wanted to be.
  const std::vector<ScreenPoint> tight = PlaceLabels({{0, 0, 40, 12}, {0, 0, 40, 12}}, 50, 14);
  EXPECT_DOUBLE_EQ(tight[1].Y, tight[0].Y);
}

}  // namespace
}  // namespace ORN_engine
