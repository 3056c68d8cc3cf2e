#include "derived/mpr/MprComputationHandoff.h"

#include <filesystem>

#include "derived/keyimages/KeyImageFiles.h"
#include "platform/com/Library.h"
#include "platform/windows/Messages.h"
#include "protocol/EngineMessages.h"
#include "protocol/MprRecords.h"
#include "viewer/handoff/EngineFileHandoff.h"
#include "viewer/handoff/HandoffFolders.h"
#include "viewer/handoff/StampedLog.h"

namespace vistrel {

namespace fs = std::filesystem;
namespace msg = ORN_image::engine_msg;

namespace {

std::string Quoted(const std::string& folder) { return "\"" + folder + "\""; }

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

// How a run ended without its series, for the message: the reason, as the log gives it, and
// whether the data side refused a slice (it tells the user itself).
struct MprRunEnd {
  std::string Reason;
  bool Refused = false;
};

// Logs why the run fails and keeps that line for the message.
void LogFailure(const MprTaskSettings& s, MprRunEnd& end, const std::string& reason) {
  end.Reason = reason;
  WriteMprLog(s.LogFile, reason);
}

bool ReceiveMprFiles(const MprTaskSettings& s, iSECONDARY_MPR_SERIES_CREATION_GUI_CALLBACK& gui,
                     const std::string& taskPath, const std::string& engineFolder, int32_t n, MprRunEnd& end) {
  const std::wstring name = gui.GetSeriesName(), description = gui.GetSeriesDescription();
  handoff::THandoffRun run;
  run.Engine = s.Engine;
  run.StopMessage = msg::kReconstructionSeriesCreated;
  run.Cancelled = [] { return MprCancelFlag(2); };
  run.Log = [&s](const std::string& text) { WriteMprLog(s.LogFile, text); };
  run.FirstWaitingNumber = 1;
  run.FileWaitMs = s.SliceTimeoutMs;
  run.MarkerWaitMs = s.MarkerTimeoutMs;
  run.PollMs = s.PollMs;
  run.TakeFile = [&](int32_t i, const std::string& computed) {
    const std::string target = taskPath + handoff::Hex8(uint32_t(i));
    const bool taken =
        s.OnFile && s.OnFile(computed, target, i, i == 0, i + 1 == n, s.UserName, name, description, s.Mip);
    if (!taken) end.Refused = true;
    return taken;
  };
  run.Taken = [&](int32_t i) { gui.ShowProgress(0, i + 1, n, ("File: ...\\" + handoff::Hex8(uint32_t(i))).c_str()); };
  const handoff::THandoffEnd ended = handoff::ReceiveEngineFiles(run, engineFolder, n);
  // The hand-off logged this reason itself; later lines (the stop request) do not replace it.
  if (ended != handoff::THandoffEnd::Done) end.Reason = handoff::HandoffEndText(ended);
  return ended == handoff::THandoffEnd::Done;
}

bool ComputeMprSeries(const MprTaskSettings& s, iSECONDARY_MPR_SERIES_CREATION_GUI_CALLBACK& gui,
                      const std::string& taskPath, MprRunEnd& end) {
  std::string engineFolder;
  if (!handoff::CreatePrintTempFolder(taskPath, engineFolder)) {
    LogFailure(s, end, "Unable to create a temporary folder.");
    return false;
  }
  const int32_t n = gui.GetNumberOfSlices();
  bool result = false;
  if (!RequestMprSeries(s, engineFolder, gui.GetFirstBoundaryDistance(), gui.GetSecondBoundaryDistance(),
                        gui.GetSliceSpacing(), n)) {
    end.Reason = "Pixtrane failed.";  // logged by the request
    WriteMprLog(s.LogFile, "The set of images to be printed was not defined.");
  } else {
    handoff::LogHandoffSet([&s](const std::string& text) { WriteMprLog(s.LogFile, text); }, taskPath, engineFolder, n);
    result = ReceiveMprFiles(s, gui, taskPath, engineFolder, n, end);
  }
  handoff::DeleteFolderTree(engineFolder);
  return result;
}

}  // namespace

void WriteMprLog(const std::string& logFile, const std::string& text) { handoff::AppendStampedLine(logFile, text); }

namespace {
std::string gProcessFolder;
bool gProcessFolderAsked = false;
}  // namespace

const std::string& MadeMprProcessFolder() { return gProcessFolder; }

const std::string& MprProcessFolder(const std::string& tempDir) {
  // Asked once for the run and held, also when it came out empty: then every later series of
  // this run fails at once with the empty process folder line.
  std::string& folder = gProcessFolder;
  if (gProcessFolderAsked) return folder;
  gProcessFolderAsked = true;
  if (tempDir.empty()) return folder;
  // Named by this process's creation time and id, as the key-image folders are, so that the
  // session start's cleaning of another run takes it for live while this process runs.
  const std::string name = ORN_key_images::OwnProcessFolderName();
  if (name.empty()) return folder;
  std::string base = tempDir;
  while (base.size() > 1 && (base.back() == '/' || base.back() == '\\')) base.pop_back();
  // Made closed to others and recorded, as the key-image folders are, so that a later run's
  // clean-up can tell it from the user's folders in a shared root.
  std::error_code ec;
  fs::create_directories(base, ec);
  folder = ORN_key_images::MakeProcessFolder(base, name);
  return folder;
}

bool RunMprTask(const MprTaskSettings& s, iSECONDARY_MPR_SERIES_CREATION_GUI_CALLBACK& gui) {
  platform::ProcessMessages();
  WriteMprLog(s.LogFile, "");
  MprCancelFlag(0);
  const std::string& process = MprProcessFolder(s.TempDir);
  bool result = false;
  MprRunEnd end;
  if (process.empty()) {
    LogFailure(s, end, "The process folder \"\" cannot be created.");
  } else {
    WriteMprLog(s.LogFile, "The process folder " + Quoted(process) + " was created successfully.");
    const std::string task = handoff::CreateUniqueFolder(process, "", "");
    if (task.empty()) {
      LogFailure(s, end, "The task folder " + Quoted((fs::path(process) / "").string()) + " cannot be created.");
    } else {
      WriteMprLog(s.LogFile, "The task folder " + Quoted(task) + " was created successfully.");
      result = ComputeMprSeries(s, gui, task + "/", end);
      if (!result) handoff::DeleteFolderTree(task);
    }
  }
  if (result) WriteMprLog(s.LogFile, "The task was finished successfully.");
  // A run that ends without its series is never silent: the user hears of it, with the
  // reason, unless the user cancelled or the data side already told of its refusal. Silent, the
  // dialog closed as after a success (an engine that could not write a slice, a full disk)
  // and the user looked for a series that was never made.
  if (!result && !MprCancelFlag(2) && !end.Refused) {
    WriteMprLog(s.LogFile, "The series was not created: " + end.Reason);
    if (s.ShowError) s.ShowError(s.ErrorSaving + L"\n" + platform::Utf8ToWide(end.Reason));
  }
  MprCancelFlag(0);
  return result;
}

}  // namespace vistrel
