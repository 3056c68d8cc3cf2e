// Render requests to real engines on a generated stack, and the receive loop over what they
// write: ranges, marked images and the current view give the right files, records and one
// marker; a cancel ends with the "cancel" marker; an engine killed mid-job ends the wait with
// an error, without hanging.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "derived/capture/PrintedImageCapture.h"
#include "derived/capture/TgbSCDataReader.h"
#include "fileset/set/TanDicomFileSet.h"
#include "engine/tests/EngineHarness.h"
#include "platform/core/tests/FakeClock.h"
#include "platform/process/Process.h"
#include "platform/windows/Application.h"
#include "print/jobs/CancelFlags.h"
#include "print/jobs/PrintFolders.h"
#include "print/overlay/ScreenInfoHandler.h"
#include "print/receive/PrintReceiver.h"
#include "print/receive/tests/EnginePrintWindow.h"
#include "print/receive/tests/PrintStack.h"
#include "protocol/PrintRecords.h"
#include "tests/tools/ReadAll.h"

namespace fs = std::filesystem;
using namespace vistrel::print;
using ORN_engine::testing::EngineHarness;
namespace msg = ORN_image::engine_msg;

namespace {

using print_test::kSide;
using print_test::kSlices;
using print_test::StackFiles;

using vistrel_tests::ReadAll;

// The stack window's side over a fake engine window of the test's own: counts the pictures
// handed over.
struct FakeEngineWindow : iPRINT_WINDOW {
  platform::WindowHandle EngineWindow() const override { return handle; }
  int32_t MarkedImageCount() const override { return marked; }
  bool InfoShown() const override { return false; }
  bool SecondaryCapture(const uint8_t*, int64_t, const std::string&) override { return ++captures, captureWorks; }
  bool GetCellPosition(int32_t, int32_t&, int32_t&, int32_t&) override { return false; }
  platform::WindowHandle handle = 0;
  int32_t marked = 0;
  int captures = 0;
  bool captureWorks = true;
};

// A dialog that chooses and watches progress; the test may act on a progress step.
class TestDialog : public vistrel::iDICOM_PRINT_DIALOG_WRAPPER {
 public:
  void Execute(bool) override {}
  void Idle() override {}
  void SetProgress(int32_t, int32_t position, int32_t, const std::string& text) override {
    progress.push_back(text);
    if (onProgress) onProgress(position);
  }
  void SetProgress(int32_t, int32_t, int32_t, const std::wstring&) override {}
  bool IsMarkedImagesMode() override { return mode == 1; }
  bool IsCurrentViewMode() override { return mode == 2; }
  bool GetRange(int32_t& f, int32_t& l, int32_t& s) override {
    if (mode != 0) return false;
    f = first, l = last, s = skip;
    return true;
  }
  void SelectActiveStack(bool) override {}
  void SelectImageRange(int32_t, int32_t) override {}
  void SelectCurrentView() override {}
  void SetPrintTarget() override {}
  void SetPreviewTarget() override {}
  int mode = 0;
  int32_t first = 1, last = 1, skip = 0;
  std::vector<std::string> progress;
  std::function<void(int32_t)> onProgress;
};

class PrintEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("print-engine-" + std::to_string(platform::CurrentProcessId()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "job");
    PrintCancelFlag(0);
    ASSERT_TRUE(engine_.Open(StackFiles(), 256, 256));
  }
  void TearDown() override {
    PrintCancelFlag(0);
    engine_.Stop();
    fs::remove_all(root_);
  }
  std::string Destination() const { return (root_ / "job").string() + "/"; }
  std::vector<std::string> Markers(const fs::path& folder) const {
    std::vector<std::string> out;
    for (const char* m : {"success", "cancel", "error"})
      if (fs::exists(folder / m)) out.push_back(m);
    return out;
  }
  // Sends a render request straight to the engine and waits for its marker.
  bool Render(uint32_t code, int32_t first, int32_t last, int32_t skip, bool composer, const fs::path& folder) {
    msg::PrintRenderRequest request{};
    request.First = first, request.Last = last, request.Skip = skip;
    EXPECT_TRUE(msg::CopyTextField(request.Folder, folder.string()));
    platform::CopyDataStruct record{code, sizeof request, &request};
    if (platform::SendMessage(engine_.Engine(), platform::kWmCopyData, composer ? 1 : 0, platform::LParam(&record)) == 0)
      return false;
    return platform::testing::PumpUntil([&] { return !Markers(folder).empty(); });
  }
  std::vector<std::string> Pictures(const fs::path& folder) const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<std::string> log_;
  TLogLine Log() {
    return [this](const std::string& line) { log_.push_back(line); };
  }
  bool Logged(const std::string& line) const { return std::find(log_.begin(), log_.end(), line) != log_.end(); }

  fs::path root_;
  EngineHarness engine_;
};

// The picture of a capture block: rows and columns, and that it reads whole.
void ExpectCaptureBlock(const uint8_t* bytes, size_t count, int side) {
  ORN_image::TgbSCDataReader reader;
  ASSERT_TRUE(reader.Read(bytes, int64_t(count), true));
  EXPECT_EQ(reader.Header().Rows, side);
  EXPECT_EQ(reader.Header().Columns, side);
  EXPECT_EQ(reader.ImageIDCount(), 1);
}

}  // namespace

TEST_F(PrintEngine, RangeFilesCarryTheImageStateAndOverlayTextsThenOneMarker) {
  const fs::path folder = root_ / "range";
  fs::create_directories(folder);
  ASSERT_TRUE(Render(msg::kPrintRange, 0, 9, 2, true, folder));
  EXPECT_EQ(Pictures(folder), (std::vector<std::string>{"00000000", "00000001", "00000002", "00000003", "success"}));
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const std::string bytes = ReadAll(folder / Hex8(uint32_t(i)));
    ASSERT_GT(bytes.size(), sizeof(msg::RenderedImageState));
    msg::RenderedImageState state;
    std::memcpy(&state, bytes.data(), sizeof state);
    EXPECT_EQ(state.WindowWidth, 4096);
    EXPECT_EQ(state.WindowCenter, 2048);
    EXPECT_EQ(state.DisplayedLeft, 0);
    EXPECT_EQ(state.DisplayedWidth, kSide);
    EXPECT_EQ(state.DisplayedHeight, kSide);
    EXPECT_EQ(state.Sharpening, 0);
    const auto* texts = reinterpret_cast<const uint8_t*>(bytes.data()) + sizeof state;
    ORN_image::TanScreenInfoHandler handler;
    ASSERT_TRUE(handler.Load(texts, bytes.size() - sizeof state));
    EXPECT_EQ(handler.Size(), handler.LoadedSize());
    ASSERT_EQ(handler.GetScreenInfos().size(), 1u);
    EXPECT_EQ(handler.GetScreenInfos()[0].GetSet(0).GetText(0), L"Print, Test");  // the name as the overlays show it, no caret
    // Images 1, 4, 7, 10 of 12.
    EXPECT_EQ(handler.GetScreenInfos()[0].GetSet(1).GetText(0), L"IM " + std::to_wstring(1 + 3 * i) + L"/12");
    EXPECT_EQ(handler.GetOrientationTop(), L"A");
    EXPECT_EQ(handler.GetOrientationLeft(), L"R");
    EXPECT_EQ(handler.GetOrientationRight(), L"L");
    EXPECT_EQ(handler.GetOrientationBottom(), L"P");
    const size_t header = sizeof state + handler.LoadedSize();
    ExpectCaptureBlock(texts - sizeof state + header, bytes.size() - header, kSide);
  }
}

TEST_F(PrintEngine, MarkedImagesAndCurrentViewWithoutTheComposerHeader) {
  // Mark the first image and the fifth (the panel shows one cell of 256 x 256).
  ASSERT_TRUE(engine_.Request(msg::kToggleMark, 0, msg::PackPoint(128, 128)));
  ASSERT_TRUE(engine_.Request(msg::kGoToImage, 0, 4));
  ASSERT_TRUE(engine_.Request(msg::kToggleMark, 0, msg::PackPoint(128, 128)));
  const fs::path marked = root_ / "marked";
  fs::create_directories(marked);
  ASSERT_TRUE(Render(msg::kPrintMarks, -1, -1, -1, false, marked));
  EXPECT_EQ(Pictures(marked), (std::vector<std::string>{"00000000", "00000001", "success"}));
  const std::string first = ReadAll(marked / "00000000");
  ExpectCaptureBlock(reinterpret_cast<const uint8_t*>(first.data()), first.size(), kSide);

  const fs::path view = root_ / "view";
  fs::create_directories(view);
  ASSERT_TRUE(Render(msg::kPrintJob3, -1, -1, -1, false, view));
  EXPECT_EQ(Pictures(view), (std::vector<std::string>{"00000000", "success"}));
  const std::string shown = ReadAll(view / "00000000");
  ExpectCaptureBlock(reinterpret_cast<const uint8_t*>(shown.data()), shown.size(), 256);  // the cell as shown
}

TEST_F(PrintEngine, RefusedRequestsWriteNothing) {
  const fs::path folder = root_ / "refused";
  fs::create_directories(folder);
  const struct {
    uint32_t code;
    int32_t first, last, skip;
    std::string folder;
  } cases[] = {
      {msg::kPrintRange, -1, -1, -1, folder.string()},       // "not a range" is no range
      {msg::kPrintRange, 5, 3, 0, folder.string()},          // first after last
      {msg::kPrintRange, 0, kSlices, 0, folder.string()},    // past the stack
      {msg::kPrintRange, 0, 3, -2, folder.string()},         // negative skip
      {msg::kPrintMarks, -1, -1, -1, folder.string()},       // nothing marked
      {msg::kPrintJob3, -1, -1, -1, (root_ / "absent").string()},  // no folder
  };
  for (const auto& c : cases) {
    msg::PrintRenderRequest request{};
    request.First = c.first, request.Last = c.last, request.Skip = c.skip;
    ASSERT_TRUE(msg::CopyTextField(request.Folder, c.folder));
    platform::CopyDataStruct record{c.code, sizeof request, &request};
    EXPECT_EQ(platform::SendMessage(engine_.Engine(), platform::kWmCopyData, 1, platform::LParam(&record)), 0);
  }
  // A record of the wrong size and one whose folder has no NUL.
  msg::PrintRenderRequest request{};
  std::memset(request.Folder, 'a', sizeof request.Folder);
  platform::CopyDataStruct unended{msg::kPrintJob3, sizeof request, &request};
  EXPECT_EQ(platform::SendMessage(engine_.Engine(), platform::kWmCopyData, 1, platform::LParam(&unended)), 0);
  platform::CopyDataStruct shorter{msg::kPrintJob3, sizeof request - 1, &request};
  EXPECT_EQ(platform::SendMessage(engine_.Engine(), platform::kWmCopyData, 1, platform::LParam(&shorter)), 0);
  ASSERT_TRUE(engine_.Settle());
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(PrintEngine, ReceiveARangeIntoTheJobFolder) {
  print_test::EnginePrintWindow window(engine_);
  TestDialog dialog;
  dialog.first = 3, dialog.last = 12, dialog.skip = 2;  // images 3, 6, 9, 12
  const std::string folder = (root_ / "job").string();
  TJobFile job(folder);
  ASSERT_TRUE(job.Create());
  ASSERT_TRUE(job.WriteHeader(kJobTypePreviewImage, 1, 1, std::nullopt));
  int32_t count = 0;
  window.cells = true;  // range images still carry no cells
  ASSERT_TRUE(RenderPrintSet(window, &dialog, Destination(), job, 2, count, {true, 30000, 5}, Log()));
  ASSERT_TRUE(job.Finish());
  EXPECT_EQ(count, 4);
  EXPECT_EQ(dialog.progress, (std::vector<std::string>{"File: ...\\00000002", "File: ...\\00000003",
                                                       "File: ...\\00000004", "File: ...\\00000005"}));
  const std::string text = ReadAll(job.TemporaryPath());
  for (int i = 2; i < 6; ++i) {
    const std::string out = Destination() + Hex8(uint32_t(i));
    EXPECT_NE(text.find("<File name=\"" + out + "\" info=\"" + out + "\" default=\"info\"></File>\r\n"), std::string::npos) << i;
    EXPECT_TRUE(fs::exists(out + ".xml"));
    EXPECT_EQ(std::system(("xmllint --noout '" + out + ".xml'").c_str()), 0);
    ASSERT_EQ(window.pictures.count(out), 1u);
    ExpectCaptureBlock(window.pictures[out].data(), window.pictures[out].size(), kSide);
  }
  // Only the job's files stay: the working folder is gone.
  for (const auto& e : fs::directory_iterator(root_ / "job")) EXPECT_NE(e.path().filename().string().rfind("TEM_", 0), 0u);
  EXPECT_TRUE(Logged("Waiting for 0 of 4"));
  EXPECT_TRUE(Logged("Waiting for 3 of 4"));
  EXPECT_TRUE(Logged("Success notification was received."));
}

// Marked images carry their window's cell, but only those whose index is below the number of
// cells the client area gives.
TEST_F(PrintEngine, MarkedImagesCarryTheirWindowsCellBelowTheCellCount) {
  for (int image : {1, 2, 6}) {
    ASSERT_TRUE(engine_.Request(msg::kGoToImage, 0, image));
    ASSERT_TRUE(engine_.Request(msg::kToggleMark, 0, msg::PackPoint(128, 128)));
  }
  print_test::EnginePrintWindow window(engine_);
  window.marked = 3;
  window.cells = true;
  window.cellLimit = 2;
  TestDialog dialog;
  dialog.mode = 1;
  TJobFile job((root_ / "job").string());
  ASSERT_TRUE(job.Create());
  int32_t count = 0;
  ASSERT_TRUE(RenderPrintSet(window, &dialog, Destination(), job, 0, count, {false, 30000, 5}, Log()));
  ASSERT_TRUE(job.Finish());
  const std::string text = ReadAll(job.TemporaryPath());
  EXPECT_NE(text.find("00000000\" row=\"1\" column=\"0\"></File>"), std::string::npos);
  EXPECT_NE(text.find("00000001\" row=\"1\" column=\"0\"></File>"), std::string::npos);
  EXPECT_NE(text.find("00000002\"></File>"), std::string::npos);
  EXPECT_EQ(text.find("info="), std::string::npos);  // print-manager images have no states
}

TEST_F(PrintEngine, ACancelMidJobEndsWithTheCancelMarker) {
  print_test::EnginePrintWindow window(engine_);
  TestDialog dialog;
  dialog.first = 1, dialog.last = kSlices;
  dialog.onProgress = [](int32_t position) {
    if (position == 2) PrintCancelFlag(1);
  };
  TJobFile job((root_ / "job").string());
  ASSERT_TRUE(job.Create());
  int32_t count = 0;
  EXPECT_FALSE(RenderPrintSet(window, &dialog, Destination(), job, 0, count, {true, 30000, 5}, Log()));
  EXPECT_TRUE(Logged("The operation was canceled."));
  // The engine renders ahead of the receiver, a picture a millisecond: on a busy machine it may
  // have ended its work (its success marker) before the cancel, and then it is not asked to stop,
  // so whether "Wating for cancel notification" follows depends on the machine's load. The stop
  // handshake itself is checked step by step in EngineFileHandoffTest.
  EXPECT_FALSE(Logged("Success notification was received."));
  EXPECT_LT(window.pictures.size(), size_t(kSlices));
  // The engine stopped: a new request is taken at once.
  PrintCancelFlag(0);
  const fs::path again = root_ / "again";
  fs::create_directories(again);
  EXPECT_TRUE(Render(msg::kPrintJob3, -1, -1, -1, true, again));
}

TEST_F(PrintEngine, StopWritesExactlyOneCancelMarker) {
  const fs::path folder = root_ / "stop";
  fs::create_directories(folder);
  msg::PrintRenderRequest request{};
  request.First = 0, request.Last = kSlices - 1, request.Skip = 0;
  ASSERT_TRUE(msg::CopyTextField(request.Folder, folder.string()));
  platform::CopyDataStruct record{msg::kPrintRange, sizeof request, &request};
  ASSERT_NE(platform::SendMessage(engine_.Engine(), platform::kWmCopyData, 0, platform::LParam(&record)), 0);
  platform::PostMessage(engine_.Engine(), msg::kPrintTransfer, 0, 0);
  ASSERT_TRUE(platform::testing::PumpUntil([&] { return !Markers(folder).empty(); }));
  ASSERT_TRUE(engine_.Settle());
  platform::PostMessage(engine_.Engine(), msg::kPrintTransfer, 0, 0);  // a second stop changes nothing
  ASSERT_TRUE(engine_.Settle());
  EXPECT_EQ(Markers(folder), std::vector<std::string>{"cancel"});
  EXPECT_LT(Pictures(folder).size(), size_t(kSlices) + 1);
}

TEST_F(PrintEngine, AnEngineKilledMidJobEndsTheWaitWithAnError) {
  print_test::EnginePrintWindow window(engine_);
  TestDialog dialog;
  dialog.first = 1, dialog.last = kSlices;
  const uint32_t pid = engine_.Launcher().ChildProcessId();
  ASSERT_NE(pid, 0u);
  bool killed = false;
  // The engine is killed after the first picture; what a fast engine wrote beyond it is taken
  // away, so the receiver meets an engine that died in the middle of the set.
  const fs::path working = root_ / "job" / "TEM_00000000";
  dialog.onProgress = [pid, &killed, working](int32_t position) {
    if (position == 1) {
      auto process = platform::Process::Open(pid);
      killed = process && process->Terminate(9);
      std::error_code error;
      for (int i = 1; i < kSlices; ++i) fs::remove(working / Hex8(uint32_t(i)), error);
      fs::remove(working / "success", error);
    }
  };
  TJobFile job((root_ / "job").string());
  ASSERT_TRUE(job.Create());
  int32_t count = 0;
  EXPECT_FALSE(RenderPrintSet(window, &dialog, Destination(), job, 0, count, {true, 60000, 5}, Log()));
  EXPECT_TRUE(killed);
  EXPECT_FALSE(Logged("Success notification was received."));
  EXPECT_TRUE(Logged("Pixtrane is not running any more."));
}

TEST(PrintRequests, RangeCounts) {
  EXPECT_EQ(RangeImageCount(1, 10, 2), 4);
  EXPECT_EQ(RangeImageCount(5, 5, 0), 1);
  EXPECT_EQ(RangeImageCount(3, 4, 0), 2);
  EXPECT_EQ(RangeImageCount(3, 4, 1), 1);  // the engine renders image 3 only
}

// An engine of the test's own that accepts every request and writes one picture the receiver
// cannot take (damaged, empty) or whose capture or job line fails: the receiver
// refuses it without reading past it, asks the engine to stop and fails.
TEST(PrintReceiver, RefusedRenderedFilesStopTheEngine) {
  const fs::path root = fs::temp_directory_path() / ("print-damaged-" + std::to_string(platform::CurrentProcessId()));
  fs::remove_all(root);
  fs::create_directories(root / "job");
  const std::vector<uint8_t> record(sizeof(msg::RenderedImageState), 0);
  const std::vector<uint8_t> zeroTotal = {0, 0, 0, 0};  // a block that takes four bytes
  std::vector<uint8_t> overlong = {200, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<uint8_t> picture(64, 7);
  enum { kComposer = 1, kCaptureFails = 2, kNoJobFile = 4 };
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    int flags;
    int captures;
  } cases[] = {
      {"shorter than the image state", std::vector<uint8_t>(50, 1), kComposer, 0},
      {"the image state alone", record, kComposer, 0},
      {"no picture after the texts", [&] {
         auto b = record;
         b.insert(b.end(), zeroTotal.begin(), zeroTotal.end());
         return b;
       }(), kComposer, 0},
      {"texts longer than the file", [&] {
         auto b = record;
         b.insert(b.end(), overlong.begin(), overlong.end());
         return b;
       }(), kComposer, 0},
      {"empty", {}, 0, 0},
      {"the capture fails", picture, kCaptureFails, 1},
      {"the job file cannot be written", picture, kNoJobFile, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string folder;
    platform::Window engine([&](uint32_t m, platform::WParam, platform::LParam l) -> platform::LResult {
      if (m == platform::kWmCopyData) {
        const auto* cds = reinterpret_cast<const platform::CopyDataStruct*>(l);
        msg::PrintRenderRequest request;
        std::memcpy(&request, cds->lpData, sizeof request);
        folder = msg::FieldText(request.Folder);
        std::ofstream(folder + "/00000000", std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        return 1;
      }
      if (m == msg::kPrintTransfer) std::ofstream(folder + "/cancel");
      return 0;
    });
    FakeEngineWindow window;
    window.handle = engine.Handle();
    window.captureWorks = !(c.flags & kCaptureFails);
    TJobFile job((root / "job").string());
    if (!(c.flags & kNoJobFile)) {
      ASSERT_TRUE(job.Create());
    }
    std::vector<std::string> log;
    int32_t count = 0;
    EXPECT_FALSE(RenderPrintSet(window, nullptr, (root / "job").string() + "/", job, 0, count,
                                {(c.flags & kComposer) != 0, 10000, 5},
                                [&](const std::string& line) { log.push_back(line); }));
    EXPECT_EQ(window.captures, c.captures);
    const auto logged = [&log](const std::string& start) {
      return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    };
    EXPECT_TRUE(logged("File was received"));
    EXPECT_TRUE(logged("File was opened."));
    EXPECT_FALSE(logged("File was processed successfully."));
    EXPECT_TRUE(logged("Wating for cancel notification from Pixtrane."));
    // Only the receive loop's own lines: a refused file adds none of its own.
    for (const char* line : {"The rendered file", "Unable to create the secondary capture file",
                             "Unable to write to the JOB file.", "The file could not be processed."})
      EXPECT_FALSE(logged(line)) << line;
    EXPECT_FALSE(fs::exists(folder));
    job.Discard();
  }
  fs::remove_all(root);
}

// A dialog that reports both marked images and the current view: the marked images are asked
// for; the current view only when no images are marked in the dialog.
TEST(PrintReceiver, MarkedImagesComeBeforeTheCurrentView) {
  const fs::path root = fs::temp_directory_path() / ("print-order-" + std::to_string(platform::CurrentProcessId()));
  fs::remove_all(root);
  fs::create_directories(root / "job");
  struct BothModes : TestDialog {
    bool IsMarkedImagesMode() override { return marked; }
    bool IsCurrentViewMode() override { return true; }
    bool marked = true;
  };
  for (const bool marked : {true, false}) {
    SCOPED_TRACE(marked ? "marked" : "current view");
    std::vector<uint32_t> requests;
    std::string folder;
    platform::Window engine([&](uint32_t m, platform::WParam, platform::LParam l) -> platform::LResult {
      if (m == platform::kWmCopyData) {
        const auto* cds = reinterpret_cast<const platform::CopyDataStruct*>(l);
        requests.push_back(uint32_t(cds->dwData));
        msg::PrintRenderRequest request;
        std::memcpy(&request, cds->lpData, sizeof request);
        folder = msg::FieldText(request.Folder);
        std::ofstream(folder + "/error");
        return 1;
      }
      return 0;
    });
    FakeEngineWindow window;
    window.handle = engine.Handle();
    window.marked = 2;
    BothModes dialog;
    dialog.marked = marked;
    TJobFile job((root / "job").string());
    ASSERT_TRUE(job.Create());
    int32_t count = 0;
    EXPECT_FALSE(RenderPrintSet(window, &dialog, (root / "job").string() + "/", job, 0, count, {false, 10000, 5},
                                TLogLine()));
    EXPECT_EQ(requests, (std::vector<uint32_t>{marked ? msg::kPrintMarks : msg::kPrintJob3}));
    EXPECT_EQ(count, marked ? 2 : 1);
    job.Discard();
  }
  fs::remove_all(root);
}

// The whole path with the real secondary-capture writer: a range rendered for the composer or
// for the print manager becomes secondary-capture files of the stack's study that pass
// dciodvfy, the composer's with presentation states that pass xmllint.
TEST_F(PrintEngine, SecondaryCapturesOfAPrintJobPassTheTools) {
  auto set = std::make_unique<ORN_dicom::TanDicomFileSet>();
  ASSERT_TRUE(set->BuildFromFolder(fs::path(StackFiles()[0]).parent_path().string(), false)) << set->GetLastError();
  ASSERT_TRUE(set->BuildStacks(true)) << set->GetLastError();
  ORN_image::TanPrintedImageCapture capture;
  std::vector<std::string> boxes;
  struct TCapturingWindow : print_test::EnginePrintWindow {
    using print_test::EnginePrintWindow::EnginePrintWindow;
    bool SecondaryCapture(const uint8_t* picture, int64_t count, const std::string& output) override {
      return Capture->CreateSecondaryCapture(*Set, {0, 0, 0, 0}, picture, count, output.c_str(),
                                             [this](const std::string& text, const std::string&) { Boxes->push_back(text); });
    }
    ORN_image::TanPrintedImageCapture* Capture = nullptr;
    ORN_dicom::TanDicomFileSet* Set = nullptr;
    std::vector<std::string>* Boxes = nullptr;
  } window(engine_);
  window.Capture = &capture, window.Set = set.get(), window.Boxes = &boxes;
  for (const bool composer : {true, false}) {
    SCOPED_TRACE(composer ? "composer job" : "print-manager job");
    const fs::path folder = root_ / (composer ? "composer" : "printmanager");
    fs::create_directories(folder);
    const std::string destination = folder.string() + "/";
    TestDialog dialog;
    dialog.first = 2, dialog.last = 4;
    TJobFile job(folder.string());
    ASSERT_TRUE(job.Create());
    int32_t count = 0;
    ASSERT_TRUE(RenderPrintSet(window, &dialog, destination, job, 0, count, {composer, 30000, 5}, Log()));
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(count, 3);
    for (int i = 0; i < 3; ++i) {
      const std::string out = destination + Hex8(uint32_t(i));
      ASSERT_TRUE(fs::exists(out)) << out;
      const std::string verify = "dciodvfy -new '" + out + "' 2>&1 | grep '^Error' ; test $? -eq 1";
      EXPECT_EQ(std::system(verify.c_str()), 0) << out;
      if (composer)
        EXPECT_EQ(std::system(("xmllint --noout '" + out + ".xml'").c_str()), 0);
      else
        EXPECT_FALSE(fs::exists(out + ".xml"));
    }
    job.Discard();
  }
}

// An engine of the test's own that takes every request and never writes a picture: the wait
// for the first ends after the limit with its own log line, the engine is asked to stop, and
// the job fails without a picture. One engine stays silent on the stop too, the other answers
// it with the cancel marker.
// The waits for a picture and for the engine's markers look again at once, the window
// messages run between two looks, with no pause (the clock's Sleep is never asked for). The
// picture and the success marker come from messages the engine posts itself, so each wait
// looks more than once.
TEST(PrintReceiver, TheWaitsLookAgainWithoutPause) {
  const fs::path root = fs::temp_directory_path() / ("print-no-pause-" + std::to_string(platform::CurrentProcessId()));
  fs::remove_all(root);
  fs::create_directories(root / "job");
  constexpr uint32_t kWritePicture = platform::kWmApp + 1, kWriteSuccess = platform::kWmApp + 2;
  std::string folder;
  platform::Window poster([&](uint32_t m, platform::WParam, platform::LParam) -> platform::LResult {
    if (m == kWritePicture) {
      std::ofstream(folder + "/00000000", std::ios::binary) << std::string(64, '\7');
      platform::PostMessage(poster.Handle(), kWriteSuccess, 0, 0);
    } else if (m == kWriteSuccess) {
      std::ofstream(folder + "/success");
    }
    return 0;
  });
  platform::Window engine([&](uint32_t m, platform::WParam, platform::LParam l) -> platform::LResult {
    if (m == platform::kWmCopyData) {
      const auto* cds = reinterpret_cast<const platform::CopyDataStruct*>(l);
      msg::PrintRenderRequest request;
      std::memcpy(&request, cds->lpData, sizeof request);
      folder = msg::FieldText(request.Folder);
      platform::PostMessage(poster.Handle(), kWritePicture, 0, 0);
      return 1;
    }
    return 0;
  });
  FakeEngineWindow window;
  window.handle = engine.Handle();
  TJobFile job((root / "job").string());
  ASSERT_TRUE(job.Create());
  platform::testing::FakeClock clock;
  int32_t count = 0;
  std::vector<std::string> log;
  EXPECT_TRUE(RenderPrintSet(window, nullptr, (root / "job").string() + "/", job, 0, count, {false},
                             [&](const std::string& line) { log.push_back(line); }));
  EXPECT_EQ(window.captures, 1);
  EXPECT_EQ(clock.SleepCalls(), 0u) << "a pause between two looks";
  job.Discard();
  fs::remove_all(root);
}

TEST(PrintReceiver, NoPictureInTimeEndsTheWait) {
  const fs::path root = fs::temp_directory_path() / ("print-silent-" + std::to_string(platform::CurrentProcessId()));
  for (const bool answersStop : {false, true}) {
    SCOPED_TRACE(answersStop ? "answers the stop" : "silent");
    fs::remove_all(root);
    fs::create_directories(root / "job");
    std::string folder;
    int stops = 0;
    platform::Window engine([&](uint32_t m, platform::WParam, platform::LParam l) -> platform::LResult {
      if (m == platform::kWmCopyData) {
        const auto* cds = reinterpret_cast<const platform::CopyDataStruct*>(l);
        msg::PrintRenderRequest request;
        std::memcpy(&request, cds->lpData, sizeof request);
        folder = msg::FieldText(request.Folder);
        return 1;
      }
      if (m == msg::kPrintTransfer) {
        ++stops;
        if (answersStop) std::ofstream(folder + "/cancel");
      }
      return 0;
    });
    FakeEngineWindow window;
    window.handle = engine.Handle();
    TJobFile job((root / "job").string());
    ASSERT_TRUE(job.Create());
    std::vector<std::string> log;
    const auto logged = [&log](const std::string& line) {
      return std::find(log.begin(), log.end(), line) != log.end();
    };
    int32_t count = 0;
    EXPECT_FALSE(RenderPrintSet(window, nullptr, (root / "job").string() + "/", job, 0, count, {true, 300, 5},
                                [&](const std::string& line) { log.push_back(line); }));
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(logged("Pixtrane did not deliver the file in time."));
    EXPECT_TRUE(logged("Wating for cancel notification from Pixtrane."));
    EXPECT_FALSE(logged("Success notification was received."));
    EXPECT_FALSE(logged("Pixtrane is not running any more."));
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(window.captures, 0);
    ASSERT_TRUE(job.Finish());
    EXPECT_EQ(ReadAll(job.TemporaryPath()).find("<File "), std::string::npos);
    job.Discard();
    EXPECT_FALSE(fs::exists(folder));  // the working folder is gone
  }
  fs::remove_all(root);
}
