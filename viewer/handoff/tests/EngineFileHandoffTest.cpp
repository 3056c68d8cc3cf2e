// The file hand-off over an engine window of the test's own, with a fake clock so that every
// time limit passes at once: what ends each wait, when the engine is asked to stop, which log
// lines a run writes and which markers it leaves to the caller.
#include "viewer/handoff/EngineFileHandoff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/tests/FakeClock.h"
#include "platform/process/Process.h"
#include "platform/windows/Window.h"
#include "viewer/handoff/HandoffFolders.h"

namespace fs = std::filesystem;
using namespace vistrel::handoff;

namespace {

// Handed to the run as StopMessage; the scene's window counts this message and ignores the others.
constexpr uint32_t kStop = 0x80CD;

// The engine's side: a window that counts stop requests and may answer them with "cancel".
struct Scene {
  // Clears the folder first, since a file or marker left by an earlier run would pass for the
  // engine's output.
  explicit Scene(const fs::path& folder) : Folder(folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The handler keeps a pointer to this scene, so a scene must stay where it was built. The
    // window is made in the constructor's body, when Stops and AnswersStop already have their
    // initial values.
    Engine = std::make_unique<platform::Window>([this](uint32_t message, platform::WParam, platform::LParam) {
      if (message == kStop) {
        ++Stops;
        // The answer is written while the run serves its messages, so the marker turns up during
        // the wait that follows the stop request.
        if (AnswersStop) Write("cancel");
      }
      return platform::LResult(0);
    });
  }
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before the run can look at it.
  void Write(const std::string& name) const { std::ofstream(Folder / name) << "x"; }
  // Sorted because a directory is listed in no fixed order, while the result is compared with a
  // fixed list.
  std::vector<std::string> Left() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path Folder;
  // Held by pointer so that a case can destroy the window in the middle of a run and so play an
  // engine that has gone.
  std::unique_ptr<platform::Window> Engine;
  bool AnswersStop = true;
  // Read by the run through its Cancelled function; a case sets it from inside its take function.
  bool Cancel = false;
  int Stops = 0;
};

// One row of the table: what lies in the folder beforehand, how the receiving side behaves, and
// what must hold afterwards. Lines in logged must occur at least once and those in notLogged not
// at all; their order is not checked. The names in left must be the folder's whole content, in
// sorted order.
struct Case {
  const char* name;
  int32_t count;
  std::vector<std::string> written;  // what the engine wrote before the run
  // Called in place of the receiving side's work, which lets a row time an event exactly: what it
  // changes while taking file 0 is in place before the wait that comes next. An assignment such as
  // Cancel = true also yields true, so that file still counts as taken.
  std::function<bool(Scene&, int32_t)> take;
  bool answersStop;
  THandoffEnd end;
  // The stop messages that reached the window before the run returned.
  int stops;
  std::vector<std::string> logged, notLogged, left;
};

bool TakeAll(Scene&, int32_t) { return true; }

}  // namespace

// Runs each row against a new scene and checks the end returned, the stop requests, the log and
// the files left over.
TEST(EngineFileHandoff, WhatEndsARunAndWhatItLogs) {
  // Take the cancel while the second file is awaited: file 0 is taken and sets Cancel, the wait
  // for file 1 ends the run, one stop is sent, the window answers with "cancel", and that marker
  // is deleted, so nothing is left. "Waiting for 2 of 3" would belong to index 2 and must not
  // appear. In the refusal row, file 0 is deleted although it was refused, and 00000001 stays.
  // With success and error both present after the last file, success is deleted, error stays and
  // the run ends as EngineError.
  const std::vector<Case> cases = {
      {"every file, then success", 3, {"00000000", "00000001", "00000002", "success"}, TakeAll, true, THandoffEnd::Done, 0,
       {"Waiting for 0 of 3", "Waiting for 2 of 3", "File was processed successfully.", "Success notification was received."},
       {"Wating for cancel notification from Pixtrane."}, {}},
      {"every file, then no marker in time: the engine is stopped", 2, {"00000000", "00000001"}, TakeAll, true, THandoffEnd::EndLate, 1,
       {"Waiting for success notification from Pixtrane.", "No success notification was received.",
        "Pixtrane did not report the end of its work in time.", "Wating for cancel notification from Pixtrane."},
       {"Success notification was received."}, {}},
      {"every file, then the cancel marker", 1, {"00000000", "cancel"}, TakeAll, true, THandoffEnd::Cancelled, 0,
       {"Success notification was received."}, {"The operation was canceled."}, {}},
      {"a cancel during the final wait: the run fails, the engine is not asked to stop", 1, {"00000000"},
       [](Scene& s, int32_t) { return s.Cancel = true; }, true, THandoffEnd::Cancelled, 0,
       {"Success notification was received."},
       {"The operation was canceled.", "Wating for cancel notification from Pixtrane."}, {}},
      {"every file, then success and error", 1, {"00000000"},
       [](Scene& s, int32_t) { return s.Write("success"), s.Write("error"), true; }, true, THandoffEnd::EngineError, 0,
       {"Success notification was received."}, {}, {"error"}},
      {"the error marker before the second file", 2, {"00000000", "error"}, TakeAll, true, THandoffEnd::EngineError, 0,
       {"Some error occured in Pixtrane module."}, {"Wating for cancel notification from Pixtrane."}, {"error"}},
      {"a cancel while the second file is awaited", 3, {"00000000"},
       [](Scene& s, int32_t) { return s.Cancel = true; }, true, THandoffEnd::Cancelled, 1,
       {"The operation was canceled.", "Wating for cancel notification from Pixtrane."},
       {"Waiting for 2 of 3", "Waiting for success notification from Pixtrane."}, {}},
      {"a file the side refuses", 2, {"00000000", "00000001"}, [](Scene&, int32_t) { return false; }, true, THandoffEnd::FileRefused, 1,
       {"File was received", "Wating for cancel notification from Pixtrane."},
       {"File was processed successfully.", "The operation was canceled.", "The file could not be processed."},
       {"00000001"}},
      {"success while a file is missing", 1, {"success"}, TakeAll, true, THandoffEnd::FileLate, 0,
       {"Pixtrane did not deliver the file in time."}, {"Wating for cancel notification from Pixtrane."}, {"success"}},
      {"an engine that writes nothing and does not answer the stop", 1, {}, TakeAll, false, THandoffEnd::FileLate, 1,
       {"Pixtrane did not deliver the file in time.", "Wating for cancel notification from Pixtrane.",
        "Pixtrane did not answer the stop request in time."},
       {}, {}},
      {"an engine whose window closed", 2, {"00000000"},
       [](Scene& s, int32_t) { return s.Engine.reset(), true; }, true, THandoffEnd::EngineGone, 0,
       {"Pixtrane is not running any more."}, {"Wating for cancel notification from Pixtrane."}, {}},
      // No file asked for: nothing is awaited, the engine is not asked to stop.
      {"no files asked for, the engine done", 0, {"success"}, TakeAll, true, THandoffEnd::NoFiles, 0,
       {"Receiving files."},
       {"There are no files to receive.", "Waiting for 0 of 0", "Waiting for success notification from Pixtrane."},
       {"success"}},
      {"no files asked for, the engine at work", 0, {}, TakeAll, true, THandoffEnd::NoFiles, 0,
       {"Receiving files."}, {"There are no files to receive.", "Wating for cancel notification from Pixtrane."}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared ahead of the run and alive until the row is done, so the limits of 1000 ms pass
    // without real waiting.
    platform::testing::FakeClock clock;
    // The process id keeps test programs running side by side apart. The rows share one folder
    // name, which works because they run in turn and each scene empties it.
    Scene scene(fs::temp_directory_path() / ("engine-handoff-" + std::to_string(platform::CurrentProcessId())));
    scene.AnswersStop = c.answersStop;
    // Written before the run starts, so these names are found without waiting; a name that is not
    // listed has to come from take or from the stop answer, or its wait runs out.
    for (const std::string& name : c.written) scene.Write(name);
    std::vector<std::string> log;
    std::vector<int32_t> taken;
    THandoffRun run;
    run.Engine = scene.Engine->Handle();
    run.StopMessage = kStop;
    run.Cancelled = [&scene] { return scene.Cancel; };
    run.TakeFile = [&](int32_t index, const std::string& path) {
      // Pins the path format: the folder, one '/', then the index in eight digits, so index 1 ends
      // in "/00000001".
      EXPECT_EQ(path, scene.Folder.string() + "/" + Hex8(uint32_t(index)));
      return c.take(scene, index);
    };
    run.Taken = [&taken](int32_t index) { taken.push_back(index); };
    run.Log = [&log](const std::string& line) { log.push_back(line); };
    run.FileWaitMs = run.MarkerWaitMs = 1000;
    EXPECT_EQ(ReceiveEngineFiles(run, scene.Folder.string(), c.count), c.end);
    EXPECT_EQ(scene.Stops, c.stops);
    // Compares whole lines, so a text that is merely part of a longer line does not count.
    const auto logged = [&log](const std::string& line) { return std::count(log.begin(), log.end(), line); };
    for (const std::string& line : c.logged) EXPECT_GT(logged(line), 0) << line;
    for (const std::string& line : c.notLogged) EXPECT_EQ(logged(line), 0) << line;
    EXPECT_EQ(scene.Left(), c.left);
    // The list fits the one row that ends in Done, which has three files. Another such row with a
    // different count would need its own list.
    if (c.end == THandoffEnd::Done) {
      EXPECT_EQ(taken, (std::vector<int32_t>{0, 1, 2}));
    }
    fs::remove_all(scene.Folder);
  }
}

// With a first number of 1, files 0 and 1 are announced as 1 of 2 and 2 of 2, while the names on
// disk still start at 00000000. Cancelled and Taken are left unset, so this also holds the run to
// accepting empty functions.
TEST(EngineFileHandoff, WaitingLinesMayCountFromOne) {
  platform::testing::FakeClock clock;
  Scene scene(fs::temp_directory_path() / ("engine-handoff-one-" + std::to_string(platform::CurrentProcessId())));
  for (const char* name : {"00000000", "00000001", "success"}) scene.Write(name);
  std::vector<std::string> log;
  THandoffRun run;
  run.Engine = scene.Engine->Handle();
  run.TakeFile = [](int32_t, const std::string&) { return true; };
  run.Log = [&log](const std::string& line) { log.push_back(line); };
  run.FirstWaitingNumber = 1;
  EXPECT_EQ(ReceiveEngineFiles(run, scene.Folder.string(), 2), THandoffEnd::Done);
  // Exactly one, which also shows that the line is written once for a file and not again with each
  // look.
  EXPECT_EQ(std::count(log.begin(), log.end(), "Waiting for 1 of 2"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "Waiting for 2 of 2"), 1);
  fs::remove_all(scene.Folder);
}
