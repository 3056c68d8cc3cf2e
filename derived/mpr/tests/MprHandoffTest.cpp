// The creation run's hand-off with real engines on a generated CT volume: slices handed on in
// order, complete, then the success marker; the task folder kept with the targets and the
// engine folder gone; a cancel, a refused slice, an engine that dies and an engine that never
// writes each end the run within bounds, post the stop where the engine is alive and leave no
// task folder; a slice still under its temporary name is never handed on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "derived/mpr/MprComputationHandoff.h"
#include "derived/mpr/SecondaryMprData.h"
#include "engine/tests/EngineHarness.h"
#include "platform/process/Process.h"
#include "platform/windows/Application.h"
#include "platform/windows/Window.h"

namespace fs = std::filesystem;
using namespace vistrel;
using ORN_engine::testing::EngineHarness;
namespace msg = ORN_image::engine_msg;

namespace {

// A scratch folder of this test program with the generated volume.
const std::string& Scratch() {
  static const std::string folder = [] {
    const std::string f = (fs::temp_directory_path() / ("mpr-handoff-" + std::to_string(platform::CurrentProcessId())))
                              .string();
    fs::create_directories(f);
    const std::string command = "/usr/bin/python3 " + std::string(ENGINE_TEST_DIR) + "/make_volume.py " + f;
    if (std::system(command.c_str()) != 0) std::abort();
    return f;
  }();
  return folder;
}
struct ScratchCleanup {
  ~ScratchCleanup() {
    std::error_code ec;
    fs::remove_all(fs::temp_directory_path() / ("mpr-handoff-" + std::to_string(platform::CurrentProcessId())), ec);
  }
} cleanup;

std::vector<std::string> Volume() {
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(Scratch() + "/volume")) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

class DialogValues : public iSECONDARY_MPR_SERIES_CREATION_GUI_CALLBACK {
 public:
  double First = 3, Second = 3, Spacing = 1.5;
  int32_t Slices = 5;
  std::vector<int32_t> Positions;
  double GetFirstBoundaryDistance() override { return First; }
  double GetSecondBoundaryDistance() override { return Second; }
  double GetSliceSpacing() override { return Spacing; }
  double GetSliceThickness() override { return 1; }
  int32_t GetNumberOfSlices() override { return Slices; }
  std::wstring GetSeriesName() override { return L"MPR of CT"; }
  std::wstring GetSeriesDescription() override { return L"CORONAL"; }
  void SetProjections(const msg::MprProjectionRecord&) override {}
  int32_t GetPreviewWidth() override { return 0; }
  int32_t GetPreviewHeight() override { return 0; }
  void ShowProgress(int32_t, int32_t position, int32_t, const char*) override { Positions.push_back(position); }
  void ShowProgressW(int32_t, int32_t, int32_t, const std::wstring&) override {}
  bool HideDialog() override { return true; }
  void SetAutoContinue(bool) override {}
  void ShowDialog(bool) override {}
  void SetResources(TResourceInitialization*) override {}
  void ScaleDialog(double) override {}
  void SetSeriesName(const std::wstring&) override {}
};

struct Handed {
  std::vector<int32_t> Indexes;
  std::vector<std::string> Targets;
  std::vector<bool> Complete;  // each computed file read whole as an MPR data file
};

// The data side as the program's: reads the slice and copies it to its target.
MprFileCallback CopyingDataSide(Handed& h, std::function<bool(int32_t)> accept = {}) {
  return [&h, accept](const std::string& computed, const std::string& target, int32_t index, bool first, bool last,
                      const std::string& user, const std::wstring& name, const std::wstring&, bool) {
    EXPECT_EQ(first, index == 0);
    EXPECT_EQ(user, "Dr. Test");
    EXPECT_EQ(name, L"MPR of CT");
    (void)last;
    h.Indexes.push_back(index);
    h.Targets.push_back(target);
    ORN_vistrel::TanSecondaryMprData data;
    h.Complete.push_back(ORN_vistrel::ReadMprDataFile(data, computed));
    if (accept && !accept(index)) return false;
    std::error_code ec;
    fs::copy_file(computed, target, ec);
    return !ec;
  };
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct MprHandoff : ::testing::Test {
  // One MPR folder for the whole program, as the program's settings give one.
  static std::string TempDir() { return Scratch() + "/mprtemp/"; }
  MprTaskSettings Settings(platform::WindowHandle engine, Handed& handed) {
    MprTaskSettings s;
    s.Engine = engine;
    s.TempDir = TempDir();
    s.LogFile = Scratch() + "/mpr.log";
    s.UserName = "Dr. Test";
    s.OnFile = CopyingDataSide(handed);
    s.SliceTimeoutMs = 20000;
    s.MarkerTimeoutMs = 20000;
    return s;
  }
  std::string Process() { return MprProcessFolder(TempDir()); }
};

TEST_F(MprHandoff, SlicesAreHandedOnInOrderAndTheTaskFolderKeepsTheTargets) {
  EngineHarness engine;
  ASSERT_TRUE(engine.Open(Volume(), 96, 80));
  Handed handed;
  DialogValues dialog;
  MprTaskSettings s = Settings(engine.Engine(), handed);
  ASSERT_TRUE(RunMprTask(s, dialog)) << ReadText(s.LogFile);
  EXPECT_EQ(handed.Indexes, (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(handed.Complete, std::vector<bool>(5, true));
  EXPECT_EQ(dialog.Positions, (std::vector<int32_t>{1, 2, 3, 4, 5}));
  const std::string task = fs::path(handed.Targets[0]).parent_path().string();
  EXPECT_EQ(fs::path(task).filename(), "00000000");
  // The targets stay; the engine folder and its marker are gone.
  EXPECT_EQ(Entries(task), (std::vector<std::string>{"00000000", "00000001", "00000002", "00000003", "00000004"}));
  const std::string log = ReadText(s.LogFile);
  for (const char* line : {"] - The process folder \"", "] - Request to Pixtrane is sent.", "] - \tThe number of images is 5",
                           "] - Waiting for 5 of 5", "] - Success notification was received.",
                           "] - The task was finished successfully."})
    EXPECT_NE(log.find(line), std::string::npos) << line;

  // A second run of the program takes the same process folder and the next task folder.
  Handed again;
  s.OnFile = CopyingDataSide(again);
  dialog.Slices = 1;
  ASSERT_TRUE(RunMprTask(s, dialog)) << ReadText(s.LogFile);
  EXPECT_EQ(fs::path(again.Targets[0]).parent_path().filename(), "00000001");
  EXPECT_EQ(fs::path(again.Targets[0]).parent_path().parent_path().string(), Process());
}

TEST_F(MprHandoff, ACancelOrARefusedSliceStopsTheEngineAndLeavesNoTaskFolder) {
  EngineHarness engine;
  ASSERT_TRUE(engine.Open(Volume(), 96, 80));
  const auto before = Entries(Process());
  struct Case {
    const char* name;
    std::function<bool(int32_t)> accept;
    const char* logLine;
  } cases[] = {
      {"cancel", [](int32_t i) { if (i == 1) MprCancelFlag(1); return true; }, "The operation was canceled."},
      {"refused", [](int32_t i) { return i != 1; }, "Wating for cancel notification from Pixtrane."},
  };
  for (const Case& c : cases) {
    Handed handed;
    DialogValues dialog;
    dialog.First = dialog.Second = 20;
    dialog.Spacing = 0.25;
    dialog.Slices = 161;
    MprTaskSettings s = Settings(engine.Engine(), handed);
    s.OnFile = CopyingDataSide(handed, c.accept);
    EXPECT_FALSE(RunMprTask(s, dialog)) << c.name;
    EXPECT_EQ(handed.Indexes, (std::vector<int32_t>{0, 1})) << c.name;
    EXPECT_NE(ReadText(s.LogFile).find(c.logLine), std::string::npos) << c.name;
    EXPECT_EQ(Entries(Process()), before) << c.name;  // the task folder went with its files
    EXPECT_FALSE(MprCancelFlag(2));
  }
  // The engine stopped each series and serves the next one.
  Handed after;
  DialogValues dialog;
  dialog.Slices = 2;
  MprTaskSettings s = Settings(engine.Engine(), after);
  EXPECT_TRUE(RunMprTask(s, dialog)) << ReadText(s.LogFile);
}

TEST_F(MprHandoff, AnEngineThatDiesEndsTheWait) {
  auto engine = std::make_unique<EngineHarness>();
  ASSERT_TRUE(engine->Open(Volume(), 96, 80));
  Handed handed;
  DialogValues dialog;
  dialog.First = dialog.Second = 20;
  dialog.Spacing = 0.1;
  dialog.Slices = 401;
  MprTaskSettings s = Settings(engine->Engine(), handed);
  s.SliceTimeoutMs = s.MarkerTimeoutMs = 60000;  // the wait must not end by its time limit
  s.OnFile = CopyingDataSide(handed, [&](int32_t i) {
    if (i == 0) engine->Stop();
    return true;
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(RunMprTask(s, dialog));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_LT(handed.Indexes.size(), 401u);
  EXPECT_NE(ReadText(s.LogFile).find("Pixtrane is not running any more."), std::string::npos);
}

// A window that accepts the request but never writes a slice, only a half-written one.
TEST_F(MprHandoff, AHalfWrittenSliceIsNeverHandedOnAndTheWaitIsBounded) {
  std::string folder;
  platform::Window silent([&](uint32_t message, platform::WParam, platform::LParam l) -> platform::LResult {
    if (message != platform::kWmCopyData) return 0;
    const auto* cds = reinterpret_cast<const platform::CopyDataStruct*>(l);
    if (cds->dwData != msg::kReconstructionSeries || cds->cbData != sizeof(msg::MprSeriesRequest)) return 0;
    msg::MprSeriesRequest r;
    std::memcpy(&r, cds->lpData, sizeof r);
    folder.assign(r.Folder, strnlen(r.Folder, sizeof r.Folder));
    std::ofstream(folder + "/00000000.part") << "half";
    return 1;
  });
  Handed handed;
  DialogValues dialog;
  MprTaskSettings s = Settings(silent.Handle(), handed);
  s.SliceTimeoutMs = 400;
  s.MarkerTimeoutMs = 300;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(RunMprTask(s, dialog));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(400));
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_TRUE(handed.Indexes.empty());
  EXPECT_FALSE(folder.empty());
  EXPECT_FALSE(fs::exists(folder));  // the engine folder went with the failed run
  EXPECT_NE(ReadText(s.LogFile).find("Pixtrane did not deliver the file in time."), std::string::npos);
}

TEST_F(MprHandoff, NoSlicesFailWithoutARequest) {
  Handed handed;
  DialogValues dialog;
  dialog.Slices = 0;
  platform::Window never([](uint32_t, platform::WParam, platform::LParam) -> platform::LResult { return 1; });
  MprTaskSettings s = Settings(never.Handle(), handed);
  EXPECT_FALSE(RunMprTask(s, dialog));
  const std::string log = ReadText(s.LogFile);
  EXPECT_NE(log.find("The set of images to be printed was not defined."), std::string::npos);
  EXPECT_EQ(log.find("Request to Pixtrane is sent."), std::string::npos);
  EXPECT_TRUE(handed.Indexes.empty());
}

}  // namespace

int main(int argc, char** argv) {
  platform::SetEnvironmentVariable("QT_QPA_PLATFORM", "offscreen");
  platform::Application app(argc, argv, true);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
