// PET statistics through the stack window and its real engine: the window makes the record's
// factor from the stack's first image (dose per body weight) and the engine shows each image's
// SUVbw with the dose decayed to that image's own moment. The files are make_pet_header.py's
// PET image (4 x 4 pixels of 5,000 Bq/ml; 70 kg and 370 MBq of F-18, half-life 6586.2 s,
// injected at 09:00 on 2024-03-05; series at 10:00), changed per case.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process/tests/TestNames.h"
#include "platform/text/CForm.h"
#include "platform/windows/tests/Pump.h"
#include "viewer/stackwindow/tests/MessageRecorder.h"
#include "viewer/stackwindow/tests/RealEngine.h"

namespace msg = ORN_image::engine_msg;
namespace fs = std::filesystem;
using platform::testing::PumpUntil;

namespace {

struct Reading {
  double Value = -1;
  std::string Unit;  // what follows the number on its line
};

class PetStatisticsTest : public real_engine::StackWindowWithEngine {
 protected:
  void SetUp() override {
    StackWindowWithEngine::SetUp();
    fs::create_directories(dir_);
  }
  void TearDown() override {
    StackWindowWithEngine::TearDown();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // One file per list of KEY=VALUE changes of make_pet_header.py.
  std::vector<std::string> Files(const std::vector<std::string>& changes) {
    std::vector<std::string> files;
    const std::string tool = std::string(VISTREL_SOURCE_DIR) + "/viewer/stackwindow/tests/make_pet_header.py";
    for (const std::string& change : changes) {
      const std::string n = std::to_string(files.size() + 1);
      const std::string file = (dir_ / ("pet" + n + ".dcm")).string();
      const std::string command = "/usr/bin/python3 '" + tool + "' '" + file +
                                  "' SOPInstanceUID=1.2.826.0.1.3680043.9.7778.2." + n + " InstanceNumber=" + n + " " +
                                  change;
      if (std::system(command.c_str()) != 0) return {};
      files.push_back(file);
    }
    return files;
  }

  // The window on the files with all four statistics on, its engine started and ready.
  bool Open(const std::vector<std::string>& files) {
    if (files.empty()) return false;
    frame_->GetImageFile = [files](int32_t index, System::AnsiString&, System::AnsiString& name) {
      if (index < 0 || size_t(index) >= files.size()) return false;
      name = files[size_t(index)];
      return true;
    };
    frame_->SetStatisticsOptions(true, true, true, true);
    std::string list;
    for (const std::string& f : files) list += f + "\n";
    list.push_back('\0');
    std::istringstream images(list), states(std::string(1, '\0')), frames(std::string(1, '\0'));
    if (!engine_.Start(images, states, frames, "stack", platform::testing::OutProgram("Pixtrane.exe"),
                       frame_->WorkArea()->Handle(), vistrel_tests::kWaitBoundMs) ||
        !frame_->WaitForEngine())
      return false;
    // The engine has the panel's size once a picture came.
    return PumpUntil([&] { return !real_engine::Picture(frame_->WorkArea()).empty(); });
  }

  // Draws a measurement of `kind` over image `index` with the engine's mouse (a drag from a to
  // b; a click at a for a density) and reads the line of its label that begins with `header`
  // (the first line for none), as the annotation editor fetches the label.
  Reading Measure(int index, int kind, TPoint a, TPoint b, const std::string& header) {
    if (!frame_->GoToImage(index)) return {-1, "<no image " + std::to_string(index) + ">"};
    const platform::WindowHandle engine = frame_->EngineWindow();
    platform::PostMessage(engine, msg::kMeasurementKind, 0, kind);
    platform::PostMessage(engine, msg::kWmLButtonDown, msg::kMkLButton, msg::PackPoint(a.x, a.y));
    if (kind != 6) platform::PostMessage(engine, msg::kWmMouseMove, msg::kMkLButton, msg::PackPoint(b.x, b.y));
    platform::PostMessage(engine, msg::kWmLButtonUp, 0, msg::PackPoint(b.x, b.y));
    const size_t before = editor_.Of(msg::kAnnotationText).size();
    platform::PostMessage(engine, msg::kRequestAnnotationText, 0, platform::LParam(editor_.Handle()));
    if (!PumpUntil([&] { return editor_.Of(msg::kAnnotationText).size() > before; })) return {-1, "<no label>"};
    std::string label;
    const std::vector<uint8_t> utf16 = editor_.Of(msg::kAnnotationText).back().bytes;
    for (size_t i = 0; i + 1 < utf16.size(); i += 2) label.push_back(char(utf16[i]));
    const size_t at = header.empty() ? 0 : label.find(header + ": ");
    if (at == std::string::npos) return {-1, "<no " + header + " in " + label + ">"};
    const size_t start = header.empty() ? 0 : at + header.size() + 2;
    const std::string line = label.substr(start, label.find("\r\n", start) - start);
    char* end = nullptr;
    const double value = platform::ReadC(line.c_str(), &end);
    return {value, end};
  }

  // The density at the middle of the panel, where the 4 x 4 pixels of the image are drawn
  // (at zoom 1), and the mean of a region round the image drawn after it from clear of it.
  Reading Density(int index) {
    const int x = frame_->WorkArea()->Width() / 2, y = frame_->WorkArea()->Height() / 2;
    return Measure(index, 6, {x, y}, {x, y}, "");
  }
  Reading Mean(int index) {
    const int x = frame_->WorkArea()->Width() / 2, y = frame_->WorkArea()->Height() / 2;
    return Measure(index, 2, {x - 40, y - 40}, {x + 40, y + 40}, "mean");
  }

  fs::path dir_ = fs::temp_directory_path() / platform::testing::UniqueName("pet-statistics");
  MessageRecorder editor_;  // stands for the annotation editor
};

// A series not decay corrected (NONE) acquired 60, 70 and 80 minutes after the injection: each
// image's region and density take the dose decayed to that image's acquisition. By hand,
// SUVbw = value x weight / (dose x 2^(-t / half-life)):
//   python3 -c "for m in (60, 70, 80): print(5000 * 70000 / (370e6 * 2 ** (-m * 60 / 6586.2)))"
//   1.38168, 1.47174, 1.56767 (the first image's decay made every image read 1.38)
TEST_F(PetStatisticsTest, EachImageNotDecayCorrectedTakesItsOwnAcquisitionTime) {
  ASSERT_TRUE(Open(Files({"DecayCorrection=NONE AcquisitionTime=100000", "DecayCorrection=NONE AcquisitionTime=101000",
                          "DecayCorrection=NONE AcquisitionTime=102000"})));
  const double suv[] = {1.38168, 1.47174, 1.56767};
  for (int i = 0; i < 3; ++i) {
    for (const Reading& r : {Density(i), Mean(i)}) {
      EXPECT_NEAR(r.Value, suv[i], suv[i] * 0.005) << "image " << i << r.Unit;
      EXPECT_EQ(r.Unit, " SUVbw") << "image " << i;
    }
  }
}

// The injection time of day only, 30 s after the series time (a dynamic scan begun before the
// injection), is of the same day and needs no decay: SUVbw = 5000 * 70000 / 370e6 = 0.94595.
// It was read as the evening before: 24 h of decay, 8,385 SUVbw.
TEST_F(PetStatisticsTest, AnInjectionTimeOfDayJustAfterTheSeriesStartIsOfTheSameDay) {
  ASSERT_TRUE(Open(Files({"RadiopharmaceuticalStartDateTime= RadiopharmaceuticalStartTime=100030 SeriesDate= "
                          "AcquisitionDate="})));
  for (const Reading& r : {Density(0), Mean(0)}) {
    EXPECT_NEAR(r.Value, 0.94595, 0.94595 * 0.005) << r.Unit;
    EXPECT_EQ(r.Unit, " SUVbw");
  }
}

// An injection date three months off decayed the dose to nothing (the factor fell to zero and
// the values read as stored, 5000 BQML): the dose is taken as given, 0.94595, and the label says
// why.
TEST_F(PetStatisticsTest, AnInjectionDateFarOffTakesTheDoseAsGivenAndSaysSo) {
  ASSERT_TRUE(Open(Files({"RadiopharmaceuticalStartDateTime=20231205090000"})));
  for (const Reading& r : {Density(0), Mean(0)}) {
    EXPECT_NEAR(r.Value, 0.94595, 0.94595 * 0.005) << r.Unit;
    EXPECT_EQ(r.Unit, " SUVbw (injection time out of range, not decay corrected)");
  }
}

}  // namespace
