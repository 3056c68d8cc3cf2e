// The engine's side of the window protocol, message by message, with the real engine
// started through the launcher.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/tests/EngineHarness.h"
#include "engine/tests/TestStacks.h"

namespace ORN_engine::testing {
namespace {

using platform::LParam;
using platform::WParam;

std::vector<std::string> Ct() { return {Stacks() + "/ct/ct000.dcm", Stacks() + "/ct/ct001.dcm", Stacks() + "/ct/ct002.dcm"}; }

// The three CT slices over and over: `count` images.
std::vector<std::string> CtRepeated(int count) {
  std::vector<std::string> files;
  for (int k = 0; k < count; ++k) files.push_back(Ct()[size_t(k % 3)]);
  return files;
}
// So many images that the start-up takes many batches: a request posted right after the start
// arrives while the headers are read.
constexpr int kManyImages = 3000;

// Progress reports of a start-up of `all` images: one or more (one per batch), each with the
// count, the images read growing, the last one complete.
void ExpectProgress(const std::vector<Posted>& progress, int all) {
  ASSERT_FALSE(progress.empty());
  LParam before = 0;
  for (const Posted& p : progress) {
    EXPECT_EQ(p.L >> 16, LParam(all));
    EXPECT_GT(p.L & 0xFFFF, before & 0xFFFF);
    before = p.L;
  }
  EXPECT_EQ(progress.back().L, LParam(all | (all << 16)));
}

TEST(EngineProtocol, ReadySequenceInOrder) {
  EngineHarness e;
  ASSERT_TRUE(e.Start(Ct()));
  ASSERT_TRUE(e.WaitReady());
  ASSERT_TRUE(e.Settle());
  const auto& p = e.Posts();
  ASSERT_GE(p.size(), 13u);
  size_t i = 0;
  EXPECT_EQ(p[i].Message, msg::kEngineWindow);
  EXPECT_EQ(WParam(e.Engine()), p[i].W);
  EXPECT_EQ(p[i].L, 1);
  EXPECT_EQ(platform::FindWindow("StackEngineProcess" + std::to_string(e.Launcher().ChildProcessId())), e.Engine());
  std::vector<Posted> progress;
  while (i + 1 < p.size() && p[i + 1].Message == msg::kInitProgress) progress.push_back(p[++i]);
  ExpectProgress(progress, 3);
  struct Want {
    uint32_t Message;
    WParam W;
    LParam L;
  };
  const Want ready[] = {
      {msg::kImageCount, 0, 3},
      {msg::kMatrix, 0, 1 | (1 << 16)},
      {msg::kZoom, 0, 10000},  // no size yet
      {msg::kWindowLevel, WParam(400 * 10000), 40 * 10000},
      {msg::kImageChanged, 0, 0},
      {msg::kFrameRate, 0, 0},  // no rate in the files
      {msg::kPositionFactor, 1, 25000},  // slices 2.5 mm apart
      {msg::kReconstructionAvailable, 0, 1},  // three slices along their normal: a volume
      {msg::kPresentationStatesAvailable, 0, 0},
      {msg::kBlendingAvailable, 0, 0},
      {msg::kEngineReady, 0, 0},
  };
  for (const Want& w : ready) {
    ++i;
    ASSERT_LT(i, p.size());
    EXPECT_EQ(p[i].Message, w.Message) << std::hex << w.Message;
    EXPECT_EQ(p[i].W, w.W) << std::hex << w.Message;
    EXPECT_EQ(p[i].L, w.L) << std::hex << w.Message;
  }
  // The records: the modality text with its NUL, then the plane of image 0.
  ASSERT_GE(e.Records().size(), 2u);
  EXPECT_EQ(e.Records()[0].Code, msg::kModalityText);
  EXPECT_EQ(e.Records()[0].Bytes, (std::vector<uint8_t>{'C', 'T', 0}));
  EXPECT_EQ(e.Records()[1].Code, msg::kImagePlane);
  ASSERT_EQ(e.Records()[1].Bytes.size(), 384u);
  msg::ImagePlaneRecord plane;
  std::memcpy(&plane, e.Records()[1].Bytes.data(), 384);
  EXPECT_DOUBLE_EQ(plane.Position[0], -100.0);
  EXPECT_DOUBLE_EQ(plane.Position[2], 0.0);
  EXPECT_DOUBLE_EQ(plane.Orientation[4], 1.0);
  EXPECT_DOUBLE_EQ(plane.Spacing[0], 0.7);
  EXPECT_EQ(plane.Rows, 64);
  EXPECT_EQ(plane.ImageIndex, 0);
  EXPECT_STREQ(plane.FrameOfReferenceUid, "1.2.3.4.6");
  EXPECT_STREQ(plane.Modality, "CT");
}

TEST(EngineProtocol, ProgressPausesAndResumes) {
  EngineHarness e;
  ASSERT_TRUE(e.Start(CtRepeated(kManyImages)));
  const platform::WindowHandle titled =
      platform::FindWindow("StackEngineProcess" + std::to_string(e.Launcher().ChildProcessId()));
  ASSERT_EQ(titled, e.Engine());
  platform::PostMessage(titled, msg::kPauseInitialisation, 0, 0);
  ASSERT_TRUE(e.Settle());
  const size_t paused = e.Count(msg::kInitProgress);
  ASSERT_TRUE(e.Settle());
  ASSERT_TRUE(e.Settle());
  EXPECT_EQ(e.Count(msg::kInitProgress), paused) << "no header is read while paused";
  EXPECT_EQ(e.Count(msg::kEngineReady), 0u);
  platform::PostMessage(titled, msg::kResumeInitialisation, 0, 0);
  ASSERT_TRUE(e.WaitReady());
  ExpectProgress(e.Of(msg::kInitProgress), kManyImages);
}

TEST(EngineProtocol, ReinitialiseRepeatsTheStartUpAndTheReadySequence) {
  EngineHarness e;
  ASSERT_TRUE(e.Open(Ct(), 64, 64));
  ASSERT_TRUE(e.Request(msg::kGoToImage, 0, 2));
  ASSERT_TRUE(e.Request(msg::kCineStarted, WParam(2) << 16, 1 | (1 << 24)));  // 1 image a second, looping
  const uint64_t framesBefore = e.Frames();
  e.Clear();
  // The frame re-initialises its engine with its panel's handle, as after a move to another cell.
  platform::PostMessage(e.Engine(), msg::kReinitialise, 0, LParam(e.Panel()));
  ASSERT_TRUE(e.WaitReady());
  ASSERT_TRUE(e.Settle());
  // The running cine stops first; then every header is read again with its progress.
  ASSERT_FALSE(e.Of(msg::kCineStopped).empty());
  ExpectProgress(e.Of(msg::kInitProgress), 3);
  // The reports before readiness, once each, at the image shown before (the reading position
  // stays where the frame's stack stays), then 0x805D exactly once.
  for (uint32_t report : {msg::kImageCount, msg::kMatrix, msg::kZoom, msg::kWindowLevel, msg::kImageChanged,
                          msg::kEngineReady})
    EXPECT_EQ(e.Count(report), 1u) << std::hex << report;
  EXPECT_EQ(e.Last(msg::kImageCount)->L, 3);
  // The cine started at image 2 and stopped where it was (at one image a second, still there).
  const LParam stopped = e.Last(msg::kCineStopped)->L;
  EXPECT_EQ(e.Last(msg::kImageChanged)->W, WParam(stopped));
  EXPECT_EQ(e.Last(msg::kImageChanged)->L, stopped);
  // The picture is drawn again into the panel's surface, and requests are served again.
  EXPECT_GT(e.Frames(), framesBefore);
  ASSERT_TRUE(e.Request(msg::kGoToImage, 0, 1));
  EXPECT_EQ(e.Last(msg::kImageChanged)->L, 1);
}

TEST(EngineProtocol, ReinitialiseDuringTheStartUpReadsOnAndIsReadyOnce) {
  // Many headers, so that the request arrives while they are read (a reinitialise after
  // readiness is rightly ready again).
  EngineHarness e;
  ASSERT_TRUE(e.Start(CtRepeated(kManyImages)));
  platform::PostMessage(e.Engine(), msg::kReinitialise, 0, LParam(e.Panel()));
  ASSERT_TRUE(e.WaitReady());
  ASSERT_TRUE(e.Settle());
  ASSERT_TRUE(e.Settle());
  EXPECT_EQ(e.Count(msg::kEngineReady), 1u);
  EXPECT_EQ(e.Last(msg::kImageCount)->L, kManyImages);
  EXPECT_EQ(e.Last(msg::kInitProgress)->L, LParam(kManyImages | (kManyImages << 16)));
}

// One request and the reports it must cause.
struct Exchange {
  const char* Name;
  uint32_t Message;
  WParam W;
  LParam L;
  uint32_t Report;
  WParam ReportW;
  LParam ReportL;
};

void PrintTo(const Exchange& x, std::ostream* os) { *os << x.Name; }

class EngineReports : public ::testing::TestWithParam<Exchange> {};

TEST_P(EngineReports, RequestIsReported) {
  const Exchange& x = GetParam();
  EngineHarness e;
  ASSERT_TRUE(e.Open(Ct(), 64, 64));
  e.Clear();
  ASSERT_TRUE(e.Request(x.Message, x.W, x.L));
  const Posted* r = e.Last(x.Report);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->W, x.ReportW);
  EXPECT_EQ(r->L, x.ReportL);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, EngineReports,
    ::testing::Values(
        Exchange{"zoom", msg::kZoom, 0, 25000, msg::kZoom, 0, 25000},
        Exchange{"zoom_to_fit", msg::kZoomToFit, 0, 0, msg::kZoom, 0, 10000},
        Exchange{"window", msg::kWindowLevel, 0, msg::PackWindowValues(-600, 1500), msg::kWindowLevel,
                 WParam(1500 * 10000), -600 * 10000},
        // A centre beyond 16 bits arrives clamped, not wrapped into a negative one.
        Exchange{"window_clamped", msg::kWindowLevel, 0, msg::PackWindowValues(40000, 70000), msg::kWindowLevel,
                 WParam(65535LL * 10000), 32767LL * 10000},
        Exchange{"pan", msg::kPan, 0, msg::PackPoint(7, -4), msg::kPan, WParam(LParam(-4)), 7},
        Exchange{"go_to", msg::kGoToImage, 0, 2, msg::kImageChanged, 2, 2},
        Exchange{"go_to_linked_clamped", msg::kGoToImage, 1, 9, msg::kImageChanged, 2, 2},
        Exchange{"matrix", msg::kMatrix, 0, 2 | (1 << 16), msg::kMatrix, 0, 2 | (1 << 16)},
        Exchange{"inverse", msg::kInverse, 0, 1, msg::kInverse, 0, 1},
        Exchange{"reset", msg::kLinkState, 0, (5 << 16) | 1, msg::kLinkState, 0, (5 << 16) | 1},
        Exchange{"frame_rate", msg::kFrameRate, 0, 25, msg::kFrameRate, 0, 25},
        Exchange{"original_state", msg::kPresentationStateApplied, 0, 0, msg::kPresentationStateApplied, 0, 0}),
    [](const ::testing::TestParamInfo<Exchange>& info) { return std::string(info.param.Name); });

// A request that leaves the view as it is reports as always but draws no new picture; one that
// changes it draws one (the settling paint request draws one more each time).
TEST(EngineProtocol, ARequestThatLeavesTheViewAsItIsDrawsNothingNew) {
  EngineHarness e;
  ASSERT_TRUE(e.Open(Ct(), 64, 64));
  ASSERT_TRUE(e.Settle());
  const struct {
    const char* what;
    uint32_t message;
    LParam l;
    uint32_t report;
    uint64_t drawn;
  } steps[] = {
      {"inverse off, as it is", msg::kInverse, 0, msg::kInverse, 0},
      {"inverse on", msg::kInverse, 1, msg::kInverse, 1},
      {"inverse on again", msg::kInverse, 1, msg::kInverse, 0},
      {"fit, as it fits", msg::kZoomToFit, 0, msg::kZoom, 0},
      {"zoom", msg::kZoom, 25000, msg::kZoom, 1},
      {"fit after the zoom", msg::kZoomToFit, 0, msg::kZoom, 1},
      {"pan", msg::kPan, msg::PackPoint(7, -4), msg::kPan, 1},
      {"fit after the pan", msg::kZoomToFit, 0, msg::kPan, 1},
  };
  for (const auto& step : steps) {
    const uint64_t before = e.Frames();
    const size_t reports = e.Count(step.report);
    ASSERT_TRUE(e.Request(step.message, 0, step.l)) << step.what;
    EXPECT_EQ(e.Frames() - before, step.drawn + 1) << step.what;
    EXPECT_GT(e.Count(step.report), reports) << step.what;
  }
}

TEST(EngineProtocol, FullRangeWindowSpansTheImage) {
  EngineHarness e;
  ASSERT_TRUE(e.Open(Ct(), 64, 64));
  ASSERT_TRUE(e.Request(msg::kFullRangeWindow, 0, 0));
  const Posted* r = e.Last(msg::kWindowLevel);
  ASSERT_NE(r, nullptr);
  // Width = max - min + 1 of the modality values; centre halfway plus a half.
  const double width = double(LParam(r->W)) / 10000, centre = double(r->L) / 10000;
  EXPECT_GT(width, 1000);
  EXPECT_DOUBLE_EQ(centre - 0.5 - (width - 1) / 2, -1024.0);  // the air outside the body
}

TEST(EngineProtocol, WheelStepsImagesAndStopsAtTheEnds) {
  EngineHarness e;
  ASSERT_TRUE(e.Open(Ct(), 64, 64));
  const struct {
    int Delta;
    LParam Image;
  } steps[] = {{-120, 1}, {-120, 2}, {-120, 2}, {120, 1}, {120, 0}, {120, 0}};
  for (const auto& s : steps) {
    ASSERT_TRUE(e.Request(msg::kWmMouseWheel, WParam(uint16_t(int16_t(s.Delta))) << 16, 0));
    ASSERT_NE(e.Last(msg::kImageChanged), nullptr);
    EXPECT_EQ(e.Last(msg::kImageChanged)->L, s.Image) << s.Delta;
  }
}

TEST(EngineProtocol, WheelTurnsInABurstAllCount) {
  // Turns posted one right after another each count as a step of their own (stopping at the
  // ends): the stack ends where the turns lead.
  std::vector<std::string> files;
  for (int i = 0; i < 30; ++i) files.push_back(Ct()[size_t(i % 3)]);
  EngineHarness e;
  ASSERT_TRUE(e.Open(files, 64, 64));
  const WParam down = WParam(uint16_t(int16_t(-120))) << 16, up = WParam(120) << 16;
  const struct {
    int Down, Up;
    LParam Image;
  } bursts[] = {{12, 0, 12}, {0, 5, 7}, {40, 0, 29}, {6, 6, 23}, {0, 29, 0}};
  for (const auto& b : bursts) {
    e.Clear();
    for (int i = 0; i < b.Down; ++i) platform::PostMessage(e.Engine(), msg::kWmMouseWheel, down, 0);
    for (int i = 0; i < b.Up; ++i) platform::PostMessage(e.Engine(), msg::kWmMouseWheel, up, 0);
    ASSERT_TRUE(e.Settle());
    const auto images = e.Of(msg::kImageChanged);
    ASSERT_FALSE(images.empty()) << b.Down << " down, " << b.Up << " up";
    EXPECT_EQ(images.back().L, b.Image) << b.Down << " down, " << b.Up << " up";
    EXPECT_LE(images.size(), size_t(b.Down + b.Up));
  }
}

TEST(EngineProtocol, CineRunsToTheEndAndReportsWhereItStopped) {
  EngineHarness e;
  ASSERT_TRUE(e.Open(Ct(), 64, 64));
  e.Clear();
  platform::PostMessage(e.Engine(), msg::kCineStarted, WParam(2) << 16, 50 /* fps, forward, no loop */);
  ASSERT_TRUE(platform::testing::PumpUntil([&] { return e.Count(msg::kCineStopped) > 0; }));
  EXPECT_EQ(e.Count(msg::kCineStarted), 1u);
  const auto images = e.Of(msg::kImageChanged);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].L, 1);
  EXPECT_EQ(images[1].L, 2);
  EXPECT_EQ(e.Last(msg::kCineStopped)->L, 2);
}

TEST(EngineProtocol, CineLoopsUntilStopped) {
  EngineHarness e;
  ASSERT_TRUE(e.Open(Ct(), 64, 64));
  e.Clear();
  platform::PostMessage(e.Engine(), msg::kCineStarted, WParam(2) << 16, 100 | (1 << 24) /* loop */);
  ASSERT_TRUE(platform::testing::PumpUntil([&] { return e.Count(msg::kImageChanged) >= 5; }));
  EXPECT_EQ(e.Count(msg::kCineStopped), 0u);
  EXPECT_EQ(e.Of(msg::kImageChanged)[2].L, 0) << "after the last image comes the first";
  ASSERT_TRUE(e.Request(msg::kCineStopped, 0, 0));
  ASSERT_EQ(e.Count(msg::kCineStopped), 1u);
  EXPECT_EQ(e.Last(msg::kCineStopped)->L, e.Last(msg::kImageChanged)->L);
}

TEST(EngineProtocol, PlayFromTheLastImageWithoutLoopStartsOverFromTheFirst) {
  EngineHarness e;
  ASSERT_TRUE(e.Open(Ct(), 64, 64));
  ASSERT_TRUE(e.Request(msg::kGoToImage, 0, 2));
  e.Clear();
  platform::PostMessage(e.Engine(), msg::kCineStarted, WParam(2) << 16, 50 /* fps, forward, no loop */);
  ASSERT_TRUE(platform::testing::PumpUntil([&] { return e.Count(msg::kCineStopped) > 0; }));
  std::vector<LParam> shown;
  for (const Posted& p : e.Of(msg::kImageChanged)) shown.push_back(p.L);
  EXPECT_EQ(shown, (std::vector<LParam>{0, 1, 2}));
  EXPECT_EQ(e.Last(msg::kCineStopped)->L, 2);
  // Backwards from the first image: over again from the last.
  ASSERT_TRUE(e.Request(msg::kGoToImage, 0, 0));
  e.Clear();
  platform::PostMessage(e.Engine(), msg::kCineStarted, WParam(2) << 16, 50 | (1 << 16) /* back, no loop */);
  ASSERT_TRUE(platform::testing::PumpUntil([&] { return e.Count(msg::kCineStopped) > 0; }));
  EXPECT_EQ(e.Last(msg::kCineStopped)->L, 0);
  ASSERT_FALSE(e.Of(msg::kImageChanged).empty());
  EXPECT_EQ(e.Of(msg::kImageChanged).front().L, 2);
}

// The rate a film reports at readiness, from the timing its file gives, within 1 to 100.
TEST(EngineProtocol, FilmsReportTheRateTheirFilesGive) {
  const struct {
    const char* File;
    LParam Fps;
  } cases[] = {{"frame_time", 12},  // 83 ms a frame
               {"vector", 25},      // 40 ms steps
               {"cine_rate", 15},
               {"recommended", 30},  // the rate meant for display over Frame Time
               {"slow", 1},          // 2.5 s a frame
               {"fast", 100},        // 2 ms a frame: the box's top
               {"none", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    const std::string file = Stacks() + "/cine/" + c.File + ".dcm";
    EngineHarness e;
    ASSERT_TRUE(e.Start({file, file, file, file}, {"0", "1", "2", "3"}));
    ASSERT_TRUE(e.WaitReady());
    ASSERT_TRUE(e.Settle());
    ASSERT_FALSE(e.Of(msg::kFrameRate).empty());
    EXPECT_EQ(e.Last(msg::kFrameRate)->L, c.Fps);
  }
}

// Left drags of each mouse tool: where the mouse went and what the engine reports.
struct Drag {
  const char* Name;
  int Tool;
  int Dx, Dy;
  uint32_t Report;
};

void PrintTo(const Drag& d, std::ostream* os) { *os << d.Name; }

class EngineMouseTools : public ::testing::TestWithParam<Drag> {};

TEST_P(EngineMouseTools, DragChangesAndReports) {
  const Drag& d = GetParam();
  EngineHarness e;
  ASSERT_TRUE(e.Open(Ct(), 64, 64));
  ASSERT_TRUE(e.Request(msg::kMouseTool, 0, d.Tool));
  e.Clear();
  platform::PostMessage(e.Engine(), msg::kWmLButtonDown, msg::kMkLButton, msg::PackPoint(30, 30));
  platform::PostMessage(e.Engine(), msg::kWmMouseMove, msg::kMkLButton, msg::PackPoint(30 + d.Dx, 30 + d.Dy));
  ASSERT_TRUE(e.Request(msg::kWmLButtonUp, 0, msg::PackPoint(30 + d.Dx, 30 + d.Dy)));
  const Posted* r = e.Last(d.Report);
  ASSERT_NE(r, nullptr);
  switch (d.Tool) {
    case msg::kToolZoom:
      EXPECT_GT(r->L, 10000) << "dragging up enlarges";
      break;
    case msg::kToolVoi:
      EXPECT_GT(LParam(r->W), 400 * 10000) << "dragging right widens";
      EXPECT_GT(r->L, 40 * 10000) << "dragging down raises the centre";
      break;
    case msg::kToolPan:
      EXPECT_EQ(r->L, d.Dx);
      EXPECT_EQ(LParam(r->W), d.Dy);
      break;
    case msg::kToolNavigator:
      EXPECT_EQ(r->L, 2);
      break;
  }
  // A move without the button held changes nothing more.
  const size_t before = e.Count(d.Report);
  ASSERT_TRUE(e.Request(msg::kWmMouseMove, 0, msg::PackPoint(2, 2)));
  EXPECT_EQ(e.Count(d.Report), before);
}

INSTANTIATE_TEST_SUITE_P(Tools, EngineMouseTools,
                         ::testing::Values(Drag{"zoom", msg::kToolZoom, 0, -40, msg::kZoom},
                                           Drag{"voi", msg::kToolVoi, 20, 10, msg::kWindowLevel},
                                           Drag{"pan", msg::kToolPan, 9, -6, msg::kPan},
                                           Drag{"navigator", msg::kToolNavigator, 0, 12, msg::kImageChanged}),
                         [](const ::testing::TestParamInfo<Drag>& info) { return std::string(info.param.Name); });

// The window/level drag follows the window: 100 pixels to the right tune a brain window
// (W 80) by less than its width and move a bone window (W 2000) by at least half of it.
TEST(EngineProtocol, WindowDragFollowsTheWindowsWidth) {
  EngineHarness e;
  ASSERT_TRUE(e.Open(Ct(), 256, 256));
  ASSERT_TRUE(e.Request(msg::kMouseTool, 0, msg::kToolVoi));
  struct {
    int Centre, Width;
    double Least, Most;  // the width's change after 100 pixels
  } cases[] = {{40, 80, 1, 79.99}, {400, 2000, 1000, 1e9}, {40, 1, 0.1, 10}};
  for (const auto& c : cases) {
    ASSERT_TRUE(e.Request(msg::kWindowLevel, 0, LParam((uint32_t(uint16_t(c.Centre)) << 16) | uint16_t(c.Width))));
    platform::PostMessage(e.Engine(), msg::kWmLButtonDown, msg::kMkLButton, msg::PackPoint(50, 50));
    platform::PostMessage(e.Engine(), msg::kWmMouseMove, msg::kMkLButton, msg::PackPoint(150, 50));
    ASSERT_TRUE(e.Request(msg::kWmLButtonUp, 0, msg::PackPoint(150, 50)));
    const Posted* r = e.Last(msg::kWindowLevel);
    ASSERT_NE(r, nullptr);
    const double width = double(LParam(r->W)) / msg::kFixedPoint, centre = double(r->L) / msg::kFixedPoint;
    EXPECT_GE(width - c.Width, c.Least) << c.Width;
    EXPECT_LE(width - c.Width, c.Most) << c.Width;
    EXPECT_DOUBLE_EQ(centre, c.Centre) << "a move across leaves the centre";
    // Down by 100 raises the centre by the same step.
    ASSERT_TRUE(e.Request(msg::kWindowLevel, 0, LParam((uint32_t(uint16_t(c.Centre)) << 16) | uint16_t(c.Width))));
    platform::PostMessage(e.Engine(), msg::kWmLButtonDown, msg::kMkLButton, msg::PackPoint(50, 50));
    platform::PostMessage(e.Engine(), msg::kWmMouseMove, msg::kMkLButton, msg::PackPoint(50, 150));
    ASSERT_TRUE(e.Request(msg::kWmLButtonUp, 0, msg::PackPoint(50, 150)));
    const double raised = double(e.Last(msg::kWindowLevel)->L) / msg::kFixedPoint - c.Centre;
    EXPECT_GE(raised, c.Least) << c.Width;
    EXPECT_LE(raised, c.Most) << c.Width;
  }
}

TEST(EngineProtocol, AnswersWithoutPretending) {
  EngineHarness e;
  ASSERT_TRUE(e.Open(Ct(), 64, 64));
  e.Clear();
  // The presentation-state list is empty; the annotation text is empty; presets answer 0x8061.
  ASSERT_TRUE(e.Request(msg::kPresentationStateList, 0, 0));
  ASSERT_TRUE(e.Request(msg::kRequestAnnotationText, 0, LParam(e.Panel())));
  // (The harness's own 0x8060 round trips bring the slices' window list each time.)
  std::vector<Record> answers;
  for (const Record& r : e.Records())
    if (r.Code != msg::kIgnoredRecord) answers.push_back(r);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].Code, msg::kPresentationStateList);
  EXPECT_TRUE(answers[0].Bytes.empty());
  EXPECT_EQ(answers[1].Code, msg::kAnnotationText);
  EXPECT_TRUE(answers[1].Bytes.empty());
  // A presentation state past the list is not applied: the original stays, and says so.
  ASSERT_TRUE(e.Request(msg::kPresentationStateApplied, 0, 3));
  ASSERT_NE(e.Last(msg::kPresentationStateApplied), nullptr);
  EXPECT_EQ(e.Last(msg::kPresentationStateApplied)->L, 0);
  // Requests without what they act on (no measurement, no key-image window, no
  // reconstruction, no export form) leave the engine serving.
  for (uint32_t m : {msg::kMeasurementKind, msg::kEraseAllMeasurements, msg::kMagnifierZoom, msg::kKeyImageData,
                     msg::kStartReconstruction1, msg::kPicture})
    ASSERT_TRUE(e.Request(m, 0, 0)) << std::hex << m;
  EXPECT_EQ(e.Last(msg::kMeasurementSelection)->L, 0);
  EXPECT_EQ(e.LastRecord(msg::kKeyImageData), nullptr);
}

TEST(EngineProtocol, EndsWhenClosedAndWhenThePanelIsGone) {
  {
    EngineHarness e;
    ASSERT_TRUE(e.Open(Ct(), 64, 64));
    auto child = platform::Process::Open(e.Launcher().ChildProcessId());
    ASSERT_TRUE(child);
    platform::PostMessage(e.Engine(), platform::kWmClose, 0, 0);
    EXPECT_TRUE(platform::testing::PumpUntil([&] { return !e.Launcher().IsRunning(); }));
  }
  // A panel that disappears: the engine notices on its own and ends.
  auto panel = std::make_unique<platform::Window>([](uint32_t, WParam, LParam) -> platform::LResult { return 0; });
  ORN_image::TgbStackEngineProcess launcher;
  std::istringstream i(EngineHarness::List(Ct())), p(EngineHarness::List({})), f(EngineHarness::List({}));
  ASSERT_TRUE(launcher.Start(i, p, f, "x", platform::testing::OutProgram("Pixtrane.exe"), panel->Handle(), vistrel_tests::kWaitBoundMs));
  panel.reset();
  EXPECT_TRUE(platform::testing::PumpUntil([&] { return !launcher.IsRunning(); }));
  launcher.Stop();
}

TEST(EngineProtocol, NextImagesAreReadAhead) {
  // Copies whose files go away once the engine is ready: what it shows then was read before.
  const std::string folder = Stacks() + "/ahead";
  std::filesystem::create_directories(folder);
  std::vector<std::string> files;
  for (int k = 0; k < 3; ++k) {
    files.push_back(folder + "/" + std::to_string(k) + ".dcm");
    std::filesystem::copy_file(Ct()[size_t(k)], files.back(), std::filesystem::copy_options::overwrite_existing);
  }
  EngineHarness e;
  ASSERT_TRUE(e.Open(files, 64, 64));
  ASSERT_TRUE(e.Settle());
  const std::vector<uint32_t> first = e.Pixels();
  for (const auto& f : files) std::filesystem::remove(f);
  for (int k : {1, 2}) {
    ASSERT_TRUE(e.Request(msg::kGoToImage, 0, k));
    EXPECT_EQ(e.Last(msg::kImageChanged)->L, k);
    EXPECT_NE(e.Pixels(), first) << "image " << k << " is drawn from what was read ahead";
    bool drawn = false;
    for (uint32_t px : e.Pixels()) drawn |= px != 0xFF000000u;
    EXPECT_TRUE(drawn) << k;
  }
}

// The stack window switches the overlay on as soon as it knows the engine's window, while the
// engine still reads the stack's headers (it reads them in batches, so the switch is served
// between them): the first picture shows the texts all the same.
TEST(EngineProtocol, OverlaySwitchedOnBeforeReadinessShowsInTheFirstPicture) {
  const std::vector<std::string> files = CtRepeated(kManyImages);
  EngineHarness plain, early;
  ASSERT_TRUE(plain.Open(files, 128, 128));
  ASSERT_TRUE(early.Start(files));
  platform::PostMessage(early.Engine(), msg::kPauseInitialisation, 0, 0);
  platform::PostMessage(early.Engine(), msg::kInformationOverlay, 0, 1);
  ASSERT_TRUE(early.Settle());
  ASSERT_EQ(early.Count(msg::kEngineReady), 0u) << "the switch must come before readiness";
  platform::PostMessage(early.Engine(), msg::kResumeInitialisation, 0, 0);
  ASSERT_TRUE(early.WaitReady());
  ASSERT_TRUE(early.Request(msg::kSize, platform::WParam(127 | (127 << 16)), 0));
  int whiteTopLeft = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 64; ++x) {
      const size_t i = size_t(y) * 128 + x;
      if (early.Pixels()[i] != plain.Pixels()[i] && (early.Pixels()[i] & 0xFF) > 200) ++whiteTopLeft;
    }
  EXPECT_GT(whiteTopLeft, 10) << "the patient's name";
}

TEST(EngineProtocol, UnreadableFilesGiveAnEmptyPictureNotACrash) {
  const std::string bad = Stacks() + "/not-dicom.dcm";
  std::ofstream(bad) << "this is no DICOM file";
  EngineHarness e;
  ASSERT_TRUE(e.Open({bad, Stacks() + "/missing.dcm", Ct()[0]}, 32, 32));
  EXPECT_EQ(e.Last(msg::kImageCount)->L, 3);
  for (uint32_t px : e.Pixels()) ASSERT_EQ(px, 0xFF000000u);
  ASSERT_TRUE(e.Request(msg::kGoToImage, 0, 2));
  bool drawn = false;
  for (uint32_t px : e.Pixels()) drawn |= px != 0xFF000000u;
  EXPECT_TRUE(drawn) << "the readable image is drawn";
}

}  // namespace
}  // namespace ORN_engine::testing
