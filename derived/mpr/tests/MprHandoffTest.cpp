// The creation run's hand-off with real engines on a generated CT volume: slices handed on in
// order, complete, then the success marker; the task folder kept with the targets and the
// engine folder gone; a cancel, a refused slice, an engine that dies and an engine that never
// writes each end the run within bounds, post the stop where the engine is alive and leave no
// task folder; a slice still under its temporary name is never handed on.
#include <cstring>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "derived/keyimages/KeyImageFiles.h"
#include "derived/mpr/MprComputationHandoff.h"
#include "derived/mpr/SecondaryMprCreationRun.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "fileset/set/TanDicomFileSet.h"
#include "platform/files/FileAttributes.h"
#include "derived/mpr/SecondaryMprData.h"
#include "engine/tests/EngineHarness.h"
#include "platform/process/Process.h"
#include "platform/windows/Application.h"
#include "platform/windows/Window.h"
#include "tests/tools/ReadAll.h"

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

using vistrel_tests::ReadAll;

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

// The process folder is asked for once a run: one that could not be made then stays empty,
// and every later series of the run fails at once with the empty process folder line.
TEST(MprProcessFolder, OneThatCouldNotBeMadeStaysEmptyForTheRun) {
  const fs::path root = fs::temp_directory_path() / ("mpr-process-" + std::to_string(platform::CurrentProcessId()));
  fs::create_directories(root);
  std::ofstream(root / "plain") << "a file where the MPR folder's parent should be";
  MprTaskSettings s;
  s.TempDir = (root / "plain" / "mpr").string() + "/";
  s.LogFile = (root / "mpr.log").string();
  DialogValues dialog;
  EXPECT_FALSE(RunMprTask(s, dialog));
  // The next series of the run names a folder that could be made: it fails at once all the same.
  s.TempDir = (root / "mpr").string() + "/";
  EXPECT_FALSE(RunMprTask(s, dialog));
  EXPECT_NE(ReadAll(s.LogFile).find("The process folder \"\" cannot be created."), std::string::npos)
      << ReadAll(s.LogFile);
  EXPECT_EQ(MprProcessFolder(s.TempDir), "");
  EXPECT_FALSE(fs::exists(root / "mpr"));
  EXPECT_EQ(MadeMprProcessFolder(), "");
  std::error_code ec;
  fs::remove_all(root, ec);
}

TEST_F(MprHandoff, SlicesAreHandedOnInOrderAndTheTaskFolderKeepsTheTargets) {
  EngineHarness engine;
  ASSERT_TRUE(engine.Open(Volume(), 96, 80));
  Handed handed;
  DialogValues dialog;
  MprTaskSettings s = Settings(engine.Engine(), handed);
  ASSERT_TRUE(RunMprTask(s, dialog)) << ReadAll(s.LogFile);
  EXPECT_EQ(handed.Indexes, (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(handed.Complete, std::vector<bool>(5, true));
  EXPECT_EQ(dialog.Positions, (std::vector<int32_t>{1, 2, 3, 4, 5}));
  const std::string task = fs::path(handed.Targets[0]).parent_path().string();
  EXPECT_EQ(fs::path(task).filename(), "00000000");
  // The targets stay; the engine folder and its marker are gone.
  EXPECT_EQ(Entries(task), (std::vector<std::string>{"00000000", "00000001", "00000002", "00000003", "00000004"}));
  const std::string log = ReadAll(s.LogFile);
  for (const char* line : {"] - The process folder \"", "] - Request to Pixtrane is sent.", "] - \tThe number of images is 5",
                           "] - Waiting for 5 of 5", "] - Success notification was received.",
                           "] - The task was finished successfully."})
    EXPECT_NE(log.find(line), std::string::npos) << line;

  // A second run of the program takes the same process folder and the next task folder.
  Handed again;
  s.OnFile = CopyingDataSide(again);
  dialog.Slices = 1;
  ASSERT_TRUE(RunMprTask(s, dialog)) << ReadAll(s.LogFile);
  EXPECT_EQ(fs::path(again.Targets[0]).parent_path().filename(), "00000001");
  EXPECT_EQ(fs::path(again.Targets[0]).parent_path().parent_path().string(), Process());
  // The process folder is named so that a session start's cleaning takes it for live.
  EXPECT_TRUE(ORN_key_images::IsLiveProcessFolder(Process())) << Process();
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
    int shown = 0;  // a cancel needs no box; a refused slice's data side shows its own
    s.ShowError = [&](const std::wstring&) { ++shown; };
    EXPECT_FALSE(RunMprTask(s, dialog)) << c.name;
    EXPECT_EQ(shown, 0) << c.name;
    EXPECT_EQ(handed.Indexes, (std::vector<int32_t>{0, 1})) << c.name;
    EXPECT_NE(ReadAll(s.LogFile).find(c.logLine), std::string::npos) << c.name;
    EXPECT_EQ(Entries(Process()), before) << c.name;  // the task folder went with its files
    EXPECT_FALSE(MprCancelFlag(2));
  }
  // The engine stopped each series and serves the next one.
  Handed after;
  DialogValues dialog;
  dialog.Slices = 2;
  MprTaskSettings s = Settings(engine.Engine(), after);
  EXPECT_TRUE(RunMprTask(s, dialog)) << ReadAll(s.LogFile);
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
  EXPECT_FALSE(RunMprTask(s, dialog));
  EXPECT_LT(handed.Indexes.size(), 401u);
  EXPECT_NE(ReadAll(s.LogFile).find("Pixtrane is not running any more."), std::string::npos);
}

// An engine window of the test's own: it accepts every series request, keeps its folder and
// writes there what `write` writes (folder, number of slices); it never writes a marker.
platform::Window::Procedure MarkerlessEngine(std::string& folder, std::function<void(const std::string&, int32_t)> write) {
  return [&folder, write](uint32_t message, platform::WParam, platform::LParam l) -> platform::LResult {
    if (message != platform::kWmCopyData) return 0;
    const auto* cds = reinterpret_cast<const platform::CopyDataStruct*>(l);
    if (cds->dwData != msg::kReconstructionSeries || cds->cbData != sizeof(msg::MprSeriesRequest)) return 0;
    msg::MprSeriesRequest r;
    std::memcpy(&r, cds->lpData, sizeof r);
    folder.assign(r.Folder, strnlen(r.Folder, sizeof r.Folder));
    write(folder, r.Slices);
    return 1;
  };
}

// An engine that cannot write its slices (a full disk) ends with its error marker: the run
// fails, its task folder goes, and the user is told once, in the error box, with the reason;
// the log says so too.
TEST_F(MprHandoff, AnEngineThatFailsToWriteIsToldToTheUser) {
  std::string folder;
  platform::Window failing(MarkerlessEngine(folder, [](const std::string& f, int32_t) { std::ofstream(f + "/error"); }));
  const auto before = Entries(Process());
  Handed handed;
  DialogValues dialog;
  MprTaskSettings s = Settings(failing.Handle(), handed);
  std::vector<std::wstring> shown;
  s.ShowError = [&](const std::wstring& text) { shown.push_back(text); };
  EXPECT_FALSE(RunMprTask(s, dialog));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], L"Some images of Secondary MPR Series were not saved.\nSome error occured in Pixtrane module.");
  EXPECT_TRUE(handed.Indexes.empty());
  EXPECT_EQ(Entries(Process()), before);
  EXPECT_NE(ReadAll(s.LogFile).find("The series was not created: Some error occured in Pixtrane module."),
            std::string::npos)
      << ReadAll(s.LogFile);
}

// A window that accepts the request but never writes a slice, only a half-written one. The
// user is told why the run failed (the slice that did not come) in the words of the log, not
// the last line the stop request logged after it.
TEST_F(MprHandoff, AHalfWrittenSliceIsNeverHandedOnAndTheWaitIsBounded) {
  std::string folder;
  platform::Window silent(
      MarkerlessEngine(folder, [](const std::string& f, int32_t) { std::ofstream(f + "/00000000.part") << "half"; }));
  Handed handed;
  DialogValues dialog;
  MprTaskSettings s = Settings(silent.Handle(), handed);
  s.SliceTimeoutMs = 400;
  s.MarkerTimeoutMs = 300;
  std::vector<std::wstring> shown;
  s.ShowError = [&](const std::wstring& text) { shown.push_back(text); };
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(RunMprTask(s, dialog));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(400));
  EXPECT_TRUE(handed.Indexes.empty());
  EXPECT_FALSE(folder.empty());
  EXPECT_FALSE(fs::exists(folder));  // the engine folder went with the failed run
  EXPECT_NE(ReadAll(s.LogFile).find("The series was not created: Pixtrane did not deliver the file in time."),
            std::string::npos)
      << ReadAll(s.LogFile);
  EXPECT_EQ(shown, std::vector<std::wstring>{
                       L"Some images of Secondary MPR Series were not saved.\nPixtrane did not deliver the file in time."});
}

// A window that writes every slice at once but never a final marker: the last wait ends by its
// time limit, the run fails and the log does not call that a success.
TEST_F(MprHandoff, AFinalWaitThatTimesOutIsNotLoggedAsSuccess) {
  std::string folder;
  platform::Window markerless(MarkerlessEngine(folder, [](const std::string& f, int32_t slices) {
    for (int32_t i = 0; i < slices; ++i) std::ofstream(f + "/0000000" + std::to_string(i)) << "slice";
  }));
  Handed handed;
  DialogValues dialog;
  dialog.Slices = 2;
  MprTaskSettings s = Settings(markerless.Handle(), handed);
  s.OnFile = [&](const std::string&, const std::string&, int32_t index, bool, bool, const std::string&,
                 const std::wstring&, const std::wstring&, bool) {
    handed.Indexes.push_back(index);
    return true;
  };
  s.MarkerTimeoutMs = 300;
  EXPECT_FALSE(RunMprTask(s, dialog));
  EXPECT_EQ(handed.Indexes, (std::vector<int32_t>{0, 1}));
  const std::string log = ReadAll(s.LogFile);
  EXPECT_NE(log.find("] - Waiting for success notification from Pixtrane."), std::string::npos) << log;
  EXPECT_EQ(log.find("Success notification was received."), std::string::npos) << log;
  EXPECT_NE(log.find("] - No success notification was received."), std::string::npos) << log;
}

TEST_F(MprHandoff, NoSlicesFailWithoutARequest) {
  Handed handed;
  DialogValues dialog;
  dialog.Slices = 0;
  platform::Window never([](uint32_t, platform::WParam, platform::LParam) -> platform::LResult { return 1; });
  MprTaskSettings s = Settings(never.Handle(), handed);
  EXPECT_FALSE(RunMprTask(s, dialog));
  const std::string log = ReadAll(s.LogFile);
  EXPECT_NE(log.find("The set of images to be printed was not defined."), std::string::npos);
  EXPECT_EQ(log.find("Request to Pixtrane is sent."), std::string::npos);
  EXPECT_TRUE(handed.Indexes.empty());
}

// The data side of the program over a file set built on the volume: the slices the engine
// computes become a new CT series of the file set.
struct MprCreation : MprHandoff {
  std::unique_ptr<ORN_dicom::TanDicomFileSet> set;
  std::string reject;
  void SetUp() override {
    const std::string copy = Scratch() + "/set-" + std::to_string(++runs);
    fs::remove_all(copy);
    fs::copy(Scratch() + "/volume", copy);
    reject = Scratch() + "/reject-" + std::to_string(runs);
    fs::remove_all(reject);
    set = std::make_unique<ORN_dicom::TanDicomFileSet>(reject);
    ASSERT_TRUE(set->BuildFromFolder(copy, false)) << set->GetLastError();
    ASSERT_TRUE(set->BuildStacks(true)) << set->GetLastError();
  }
  std::vector<std::string> SetFiles() {
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(set->GetFolder())) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
  }
  int32_t SeriesCount() { return int32_t(set->GetDicomDir()->Patients()[0]->FStudies[0]->FSeries.Count()); }
  // The hand-off's callback running the creation run; `before` may spoil things first.
  MprFileCallback DataSide(SecondaryMprCreationRun& run, MprCreationContext& context, std::ofstream& geometry,
                           int32_t& output, std::vector<std::string>& targets,
                           std::function<void(int32_t)> before = {}) {
    return [&, before](const std::string& computed, const std::string& target, int32_t index, bool first, bool last,
                       const std::string& user, const std::wstring& name, const std::wstring& description, bool mip) {
      ORN_vistrel::TanSecondaryMprData data;
      EXPECT_TRUE(ORN_vistrel::ReadMprDataFile(data, computed));
      const auto& p = *data.FImagePlane;
      geometry << p.FPosition->GetX() << " " << p.FPosition->GetY() << " " << p.FPosition->GetZ() << " "
               << p.FOrientation->FRowVector->GetX() << " " << p.FOrientation->FRowVector->GetY() << " "
               << p.FOrientation->FRowVector->GetZ() << " " << p.FOrientation->FColumnVector->GetX() << " "
               << p.FOrientation->FColumnVector->GetY() << " " << p.FOrientation->FColumnVector->GetZ() << "\n";
      targets.push_back(target + ".ornkitmp");
      if (before) before(index);
      MprCreationSlice slice{0, 0, 0, computed, target, index, first, last, user, name, description, mip};
      return run.Run(context, slice, output);
    };
  }
  static inline int runs = 0;
};

TEST_F(MprCreation, TheEnginesSlicesBecomeANewCtSeriesOfTheFileSet) {
  EngineHarness engine;
  ASSERT_TRUE(engine.Open(Volume(), 96, 80));
  SecondaryMprCreationRun run;
  MprCreationContext context;
  context.FileSet = set.get();
  context.Patient = 0;
  std::vector<std::wstring> errors;
  context.ShowError = [&](const std::wstring& text) { errors.push_back(text); };
  std::string exported;
  context.StartExport = [&](const std::string& folder) {
    exported = folder;
    return true;
  };
  const std::string expected = Scratch() + "/expected-geometry.txt";
  std::ofstream geometry(expected);
  geometry.precision(17);
  int32_t output = -1;
  std::vector<std::string> targets;
  Handed unused;
  DialogValues dialog;
  MprTaskSettings s = Settings(engine.Engine(), unused);
  context.LogFile = s.LogFile;
  s.OnFile = DataSide(run, context, geometry, output, targets);
  ASSERT_TRUE(RunMprTask(s, dialog)) << ReadAll(s.LogFile);
  geometry.close();
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(SeriesCount(), 2);
  EXPECT_EQ(output, 1);  // the volume's one stack comes first
  EXPECT_EQ(exported, Process());
  EXPECT_TRUE(run.SeriesUid().empty());
  std::string command = "/usr/bin/python3 " + std::string(DERIVED_TEST_DIR) + "/mpr/tests/check_mpr_series.py " + expected;
  for (const std::string& t : targets) {
    EXPECT_TRUE(platform::GetFileAttributes(t) & platform::attr::Hidden) << t;
    command += " " + t;
  }
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

TEST_F(MprCreation, ASliceTheFileSetRefusesFailsTheRunAndLeavesNothingBehind) {
  EngineHarness engine;
  ASSERT_TRUE(engine.Open(Volume(), 96, 80));
  const auto filesBefore = SetFiles();
  SecondaryMprCreationRun run;
  MprCreationContext context;
  context.FileSet = set.get();
  context.Patient = 0;
  int shown = 0;
  context.ShowError = [&](const std::wstring&) { ++shown; };
  std::ofstream geometry(Scratch() + "/ignored.txt");
  int32_t output = -1;
  std::vector<std::string> targets;
  Handed unused;
  DialogValues dialog;
  dialog.Slices = 3;
  MprTaskSettings s = Settings(engine.Engine(), unused);
  context.LogFile = s.LogFile;
  // Before the last slice the first one's file is spoilt: the file set cannot add it.
  s.OnFile = DataSide(run, context, geometry, output, targets, [&](int32_t index) {
    if (index == 2) std::ofstream(targets[0], std::ios::trunc) << "not DICOM";
  });
  EXPECT_FALSE(RunMprTask(s, dialog));
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(output, -1);
  EXPECT_EQ(SeriesCount(), 1);  // the new series is not in the file set
  EXPECT_TRUE(run.SeriesUid().empty());
  for (const std::string& t : targets) EXPECT_FALSE(fs::exists(t)) << t;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(reject, ec))
    EXPECT_EQ(e.path().filename(), ORN_dicom::TanDicomFileSet::kRejectLogName) << e.path();
  EXPECT_EQ(SetFiles(), filesBefore);
  EXPECT_NE(ReadAll(s.LogFile).find("Cannot add the DICOM file"), std::string::npos) << ReadAll(s.LogFile);

  // A later run starts afresh with a new series UID and succeeds.
  targets.clear();
  s.OnFile = DataSide(run, context, geometry, output, targets);
  EXPECT_TRUE(RunMprTask(s, dialog)) << ReadAll(s.LogFile);
  EXPECT_EQ(SeriesCount(), 2);
}

// A source image without a data set: one that ends right after its header group (it cannot be
// read), and one whose header group is followed by its pixel data alone (it reads, but holds no
// attributes to build from). Either way the run stops before building anything.
TEST_F(MprCreation, ASourceWithoutADataSetStopsTheRun) {
  const std::string pixelsOnly("\xE0\x7F\x10\x00OW\x00\x00\x02\x00\x00\x00\x00\x00", 14);
  const struct {
    const char* name;
    std::string after;
  } cases[] = {{"ends after its header group", ""}, {"pixel data only", pixelsOnly}};
  for (const auto& c : cases) {
    for (const auto& e : fs::directory_iterator(set->GetFolder())) {
      std::string bytes = ReadAll(e.path().string());
      if (bytes.size() < 144 || bytes.compare(128, 4, "DICM") != 0 || bytes.compare(132, 4, std::string("\x02\x00\x00\x00", 4)) != 0)
        continue;
      // (0002,0000) UL gives the length of the rest of the header group.
      uint32_t groupLength = 0;
      std::memcpy(&groupLength, bytes.data() + 140, 4);
      if (144 + uint64_t(groupLength) > bytes.size()) continue;
      std::ofstream(e.path(), std::ios::binary | std::ios::trunc) << bytes.substr(0, 144 + groupLength) << c.after;
    }
    SecondaryMprCreationRun run;
    MprCreationContext context;
    context.FileSet = set.get();
    context.Patient = 0;
    int shown = 0;
    context.ShowError = [&](const std::wstring&) { ++shown; };
    context.LogFile = Scratch() + "/no-data-set.log";
    fs::remove(context.LogFile);
    int32_t output = -1;
    MprCreationSlice slice{0, 0, 0, Scratch() + "/missing", Scratch() + "/no-data-set", 0, true, true, "", L"", L"",
                           false};
    EXPECT_FALSE(run.Run(context, slice, output)) << c.name;
    EXPECT_EQ(shown, 1) << c.name;
    EXPECT_TRUE(run.SeriesUid().empty()) << c.name;
    const std::string log = ReadAll(context.LogFile);
    EXPECT_NE(log.find("Cannot cterate some prerequisite objects."), std::string::npos) << c.name << "\n" << log;
    EXPECT_EQ(log.find("Creating DICOM file"), std::string::npos) << c.name << "\n" << log;
  }
}

TEST(MprCreationRun, AMakerThatFailsStopsTheRunWithoutReusingAStaleSeries) {
  // A maker that is valid and makes UIDs until told to fail.
  struct Maker : orn_dicom::iDICOM_INSTANCE_UID {
    bool* fail;
    int n = 0;
    std::string uid;
    explicit Maker(bool* f) : fail(f) {}
    bool IsValid() const override { return true; }
    bool MakeUid() override {
      if (*fail) return false;
      uid = "2.25.99." + std::to_string(++n);
      return true;
    }
    const char* GetUid() const override { return uid.c_str(); }
    int GetUidLength() const override { return int(uid.size()); }
    const char* GetErrorText() const override { return ""; }
  };
  bool fail = false;
  SecondaryMprCreationRun run([&] { return std::make_unique<Maker>(&fail); });
  ORN_dicom::TanDicomFileSet set;
  ASSERT_TRUE(set.BuildFromFolder(Scratch() + "/volume", false));
  ASSERT_TRUE(set.BuildStacks(true));
  MprCreationContext context;
  context.FileSet = &set;
  context.Patient = 0;
  int shown = 0;
  context.ShowError = [&](const std::wstring&) { ++shown; };
  int32_t output = -1;
  // A first slice whose MPR file is missing: the build fails, the run's UID is dropped.
  MprCreationSlice slice{0, 0, 0, Scratch() + "/missing", Scratch() + "/target", 0, true, false, "", L"", L"", false};
  EXPECT_FALSE(run.Run(context, slice, output));
  EXPECT_TRUE(run.SeriesUid().empty());
  // An abandoned run keeps its UID; a next first slice that cannot make one does not reuse it.
  fail = false;
  slice.MprDataPath = Scratch() + "/missing";
  fail = true;
  EXPECT_FALSE(run.Run(context, slice, output));
  EXPECT_TRUE(run.SeriesUid().empty());
  EXPECT_EQ(shown, 2);
  // References outside the tree: refused before anything is kept or changed.
  slice.Stack = 5;
  EXPECT_FALSE(run.Run(context, slice, output));
  EXPECT_EQ(shown, 3);
}

// A slice whose build fails leaves the target's name as it found it: a file there is not the
// run's (the write leaves nothing of its own), and a link there is not followed.
TEST(MprCreationRun, AFailedBuildLeavesWhatIsAtTheTargetsName) {
  ORN_dicom::TanDicomFileSet set;
  ASSERT_TRUE(set.BuildFromFolder(Scratch() + "/volume", false));
  ASSERT_TRUE(set.BuildStacks(true));
  MprCreationContext context;
  context.FileSet = &set;
  context.Patient = 0;
  const std::string folder = Scratch() + "/failed-build";
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::ofstream(folder + "/users") << "user's file";
  fs::create_symlink(folder + "/users", folder + "/link");
  for (const char* name : {"users", "link"}) {
    SecondaryMprCreationRun run([] {
      struct Maker : orn_dicom::iDICOM_INSTANCE_UID {
        std::string uid;
        int n = 0;
        bool IsValid() const override { return true; }
        bool MakeUid() override { return !(uid = "2.25.77." + std::to_string(++n)).empty(); }
        const char* GetUid() const override { return uid.c_str(); }
        int GetUidLength() const override { return int(uid.size()); }
        const char* GetErrorText() const override { return ""; }
      };
      return std::make_unique<Maker>();
    });
    int32_t output = -1;
    MprCreationSlice slice{0, 0, 0, Scratch() + "/missing", folder + "/" + name, 0, true, true, "", L"", L"", false};
    EXPECT_FALSE(run.Run(context, slice, output)) << name;
    EXPECT_TRUE(fs::is_symlink(folder + "/link")) << name;
    EXPECT_EQ(ReadAll(folder + "/users"), "user's file") << name;
  }
}

}  // namespace

int main(int argc, char** argv) {
  platform::SetEnvironmentVariable("QT_QPA_PLATFORM", "offscreen");
  platform::Application app(argc, argv, true);
  // The tests change the environment: the font configuration's loading, which reads it, ends first.
  platform::Application::AwaitFontConfiguration();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
