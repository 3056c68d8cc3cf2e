#include "derived/mpr/MprComputationHandoff.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "derived/keyimages/KeyImageFiles.h"
#include "derived/mpr/MprTaskCleaner.h"
#include "platform/process/Process.h"
#include "platform/windows/Messages.h"
#include "protocol/EngineMessages.h"
#include "protocol/MprRecords.h"

namespace vistrel {

namespace fs = std::filesystem;
namespace msg = ORN_image::engine_msg;

namespace {

std::string Hex8(uint32_t v) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", v);
  return text;
}

std::string Quoted(const std::string& folder) { return "\"" + folder + "\""; }

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

void DeleteTree(const std::string& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
}

// The first "<parent>/<prefix><8 hex digits>" from 00000000 upward that could be made.
std::string CreateUniqueFolder(const std::string& parent, const std::string& prefix) {
  for (uint32_t n = 0; n < 100000; ++n) {
    const std::string folder = (fs::path(parent) / (prefix + Hex8(n))).string();
    std::error_code ec;
    if (fs::create_directory(folder, ec)) return folder;
    if (ec) return "";  // the parent is unusable: no number would do
  }
  return "";
}

// What a wait saw when it ended.
enum class Seen { Target, Cancel, EngineGone, TimedOut };

// Pumps messages and looks every `pollMs` until `done` holds, the cancel request is set, the
// engine's window is gone or `timeoutMs` passed.
Seen WaitFor(const MprTaskSettings& s, uint32_t timeoutMs, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    platform::ProcessMessages();
    if (done()) return Seen::Target;
    if (MprCancelFlag(2)) return Seen::Cancel;
    if (!platform::IsWindow(s.Engine)) return done() ? Seen::Target : Seen::EngineGone;
    if (std::chrono::steady_clock::now() >= end) return Seen::TimedOut;
    std::this_thread::sleep_for(std::chrono::milliseconds(s.PollMs));
  }
}

struct Markers {
  std::string Folder;
  std::string Path(const char* name) const { return (fs::path(Folder) / name).string(); }
  bool Success() const { return Exists(Path("success")); }
  bool Cancel() const { return Exists(Path("cancel")); }
  bool Error() const { return Exists(Path("error")); }
  bool Any() const { return Success() || Cancel() || Error(); }
  // Deletes the first marker that exists, in the order success, cancel, error.
  void DeleteFirst() const {
    for (const char* name : {"success", "cancel", "error"}) {
      if (Exists(Path(name))) {
        std::error_code ec;
        fs::remove(Path(name), ec);
        return;
      }
    }
  }
};

bool RequestMprSeries(const MprTaskSettings& s, const std::string& engineFolder, double first, double second,
                      double spacing, int32_t n) {
  if (n == 0) return false;
  WriteMprLog(s.LogFile, "The number of images to be created is " + std::to_string(n));
  WriteMprLog(s.LogFile, "Request to Pixtrane is sent.");
  msg::MprSeriesRequest request;
  request.FirstBoundary = first;
  request.SecondBoundary = second;
  request.SliceSpacing = spacing;
  request.Slices = n;
  engineFolder.copy(request.Folder, sizeof request.Folder - 1);
  platform::CopyDataStruct cds{msg::kReconstructionSeries, uint32_t(sizeof request), &request};
  const platform::LResult reply =
      platform::SendMessage(s.Engine, platform::kWmCopyData, 0, platform::LParam(&cds));
  WriteMprLog(s.LogFile, reply != 0 ? "Pixtrane began working." : "Pixtrane failed.");
  return reply != 0;
}

bool ReceiveMprFiles(const MprTaskSettings& s, iSECONDARY_MPR_SERIES_CREATION_GUI_CALLBACK& gui,
                     const std::string& taskPath, const std::string& engineFolder, int32_t n) {
  WriteMprLog(s.LogFile, "Receiving files.");
  const Markers markers{engineFolder};
  const std::wstring name = gui.GetSeriesName(), description = gui.GetSeriesDescription();
  bool going = n != 0;
  int32_t i = 0;
  for (; i < n && going; ++i) {
    WriteMprLog(s.LogFile, "Waiting for " + std::to_string(i + 1) + " of " + std::to_string(n));
    const std::string computed = (fs::path(engineFolder) / Hex8(uint32_t(i))).string();
    const std::string target = taskPath + Hex8(uint32_t(i));
    // Only the final name is looked for: the engine renames a slice once it is complete.
    const Seen seen = WaitFor(s, s.SliceTimeoutMs, [&] { return markers.Error() || Exists(computed); });
    going = seen == Seen::Target && !MprCancelFlag(2) && !markers.Error() && Exists(computed);
    if (going) {
      WriteMprLog(s.LogFile, "File was received");
      going = s.OnFile && s.OnFile(computed, target, i, i == 0, i + 1 == n, s.UserName, name, description, s.Mip);
      if (going) {
        WriteMprLog(s.LogFile, "File was processed successfully.");
        gui.ShowProgress(0, i + 1, n, ("File: ...\\" + Hex8(uint32_t(i))).c_str());
      }
    }
    platform::ProcessMessages();
    if (!going) {
      if (markers.Error()) {
        WriteMprLog(s.LogFile, "Some error occured in Pixtrane module.");
      } else if (MprCancelFlag(2)) {
        WriteMprLog(s.LogFile, "The operation was canceled.");
      } else if (seen == Seen::EngineGone) {
        WriteMprLog(s.LogFile, "Pixtrane is not running any more.");
      } else if (seen == Seen::TimedOut) {
        WriteMprLog(s.LogFile, "Pixtrane did not deliver the file in time.");
      }
    }
    if (!going && !markers.Error() && !markers.Success()) {
      platform::PostMessage(s.Engine, msg::kReconstructionSeriesCreated, 0, 0);
      WriteMprLog(s.LogFile, "Wating for cancel notification from Pixtrane.");
      // The cancel request must not end this wait: it is the engine's answer to it.
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(s.MarkerTimeoutMs);
      while (!markers.Any() && platform::IsWindow(s.Engine) && std::chrono::steady_clock::now() < end) {
        platform::ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(s.PollMs));
      }
      markers.DeleteFirst();
    }
    std::error_code ec;
    fs::remove(computed, ec);
  }
  if (!going) return false;
  WriteMprLog(s.LogFile, "The operation was finishe successfully.");
  WriteMprLog(s.LogFile, "Waiting for success notification from Pixtrane.");
  WaitFor(s, s.MarkerTimeoutMs, [&] { return markers.Any(); });
  WriteMprLog(s.LogFile, "Success notification was received.");
  const bool result = !MprCancelFlag(2) && markers.Success() && !markers.Cancel() && !markers.Error();
  markers.DeleteFirst();
  return result;
}

bool ComputeMprSeries(const MprTaskSettings& s, iSECONDARY_MPR_SERIES_CREATION_GUI_CALLBACK& gui,
                      const std::string& taskPath) {
  const std::string engineFolder = CreateUniqueFolder(taskPath, kMprEngineFolderPrefix);
  if (engineFolder.empty() || engineFolder.size() >= 260) {
    if (!engineFolder.empty()) DeleteTree(engineFolder);
    WriteMprLog(s.LogFile, "Unable to create a temporary folder.");
    return false;
  }
  const int32_t n = gui.GetNumberOfSlices();
  bool result = false;
  if (!RequestMprSeries(s, engineFolder, gui.GetFirstBoundaryDistance(), gui.GetSecondBoundaryDistance(),
                        gui.GetSliceSpacing(), n)) {
    WriteMprLog(s.LogFile, "The set of images to be printed was not defined.");
  } else {
    WriteMprLog(s.LogFile, "\tDestination path is " + taskPath);
    WriteMprLog(s.LogFile, "\tTemporary folder is " + engineFolder);
    WriteMprLog(s.LogFile, "\tThe number of images is " + std::to_string(n));
    result = ReceiveMprFiles(s, gui, taskPath, engineFolder, n);
  }
  DeleteTree(engineFolder);
  return result;
}

}  // namespace

void WriteMprLog(const std::string& logFile, const std::string& text) {
  if (logFile.empty()) return;
  if (text.empty()) {
    std::error_code ec;
    fs::remove(logFile, ec);
    return;
  }
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const int millis =
      int(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "[%04d.%02d.%02d %02d:%02d:%02d.%03d] - ", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis);
  std::ofstream(logFile, std::ios::app) << stamp << text << "\n";
}

namespace {
bool gProcessFolderTried = false;
std::string gProcessFolder;
}  // namespace

const std::string& MadeMprProcessFolder() { return gProcessFolder; }

const std::string& MprProcessFolder(const std::string& tempDir) {
  bool& made = gProcessFolderTried;
  std::string& folder = gProcessFolder;
  if (made) return folder;
  made = true;
  if (tempDir.empty()) return folder;
  // Named by this process's creation time and id, as the key-image folders are, so that the
  // session start's cleaning of another run takes it for live while this process runs.
  const std::string name = ORN_key_images::OwnProcessFolderName();
  if (name.empty()) return folder;
  std::string base = tempDir;
  while (base.size() > 1 && (base.back() == '/' || base.back() == '\\')) base.pop_back();
  const std::string path = base + "/" + name;
  std::error_code ec;
  fs::create_directories(path, ec);
  if (fs::is_directory(path, ec)) folder = path;
  return folder;
}

bool RunMprTask(const MprTaskSettings& s, iSECONDARY_MPR_SERIES_CREATION_GUI_CALLBACK& gui) {
  platform::ProcessMessages();
  WriteMprLog(s.LogFile, "");
  MprCancelFlag(0);
  const std::string& process = MprProcessFolder(s.TempDir);
  bool result = false;
  if (process.empty()) {
    WriteMprLog(s.LogFile, "The process folder \"\" cannot be created.");
  } else {
    WriteMprLog(s.LogFile, "The process folder " + Quoted(process) + " was created successfully.");
    const std::string task = CreateUniqueFolder(process, "");
    if (task.empty()) {
      WriteMprLog(s.LogFile, "The task folder " + Quoted((fs::path(process) / "").string()) + " cannot be created.");
    } else {
      WriteMprLog(s.LogFile, "The task folder " + Quoted(task) + " was created successfully.");
      result = ComputeMprSeries(s, gui, task + "/");
      if (!result) DeleteTree(task);
    }
  }
  if (result) WriteMprLog(s.LogFile, "The task was finished successfully.");
  MprCancelFlag(0);
  return result;
}

}  // namespace vistrel
