/*
 * Reports the course of a started export on a message line: one text at the start and at most one
 * at the end. WatchExportJob shows the first and creates a watch, whose timer then polls the
 * program's exit code. A finished watch only marks itself done, and the next WatchExportJob call
 * erases it, so it is not destroyed from inside its own timer event.
 */
#include "derived/export/ExportJobWatch.h"

#include <vector>

#include "derived/export/ExportExit.h"
#include "platform/core/Clock.h"
#include "platform/vcl/ExtCtrls.h"

namespace ORN_xml {

namespace {

class TExportWatch {
 public:
  // The timer's handler holds this, so a watch must stay at its address; the list therefore stores
  // pointers, and growing it moves only those.
  TExportWatch(std::unique_ptr<platform::Process> program, int32_t pictures, std::string folder,
               TExportMessageLine messageLine)
      : FProgram(std::move(program)), FPictures(pictures), FFolder(std::move(folder)),
        FMessageLine(std::move(messageLine)), FStart(platform::TickCount()), FTimer(nullptr) {
    FTimer.SetInterval(int(kExportLookMs));
    FTimer.OnTimer = [this](TObject*) { Look(); };
  }
  bool Done() const { return FDone; }

 private:
  // The exit code is looked at before the time, so a program found ended at the limit still gets
  // its message. Past the limit the watch gives up silently and the start text is not replaced.
  void Look() {
    const uint32_t code = FProgram->ExitCode();
    if (code != platform::kStillActive) return Finish(ExportEndedMessage(code, FPictures, FFolder));
    if (platform::TickCount() - FStart >= kExportWatchMs) Finish("");
  }
  // The timer stops before the handle is released, because another Look would use the empty
  // FProgram.
  void Finish(const std::string& message) {
    FTimer.SetEnabled(false);
    FDone = true;
    FProgram.reset();  // a program still running runs on and is collected when it ends
    if (!message.empty() && FMessageLine) FMessageLine(message);
  }

  std::unique_ptr<platform::Process> FProgram;
  int32_t FPictures;
  std::string FFolder;
  TExportMessageLine FMessageLine;
  uint32_t FStart;
  bool FDone = false;
  TTimer FTimer;
};

// The watches of the run: never freed at exit, so that no timer outlives the application's
// event loop in a destructor; finished ones go when the next begins.
std::vector<std::unique_ptr<TExportWatch>>& Watches() {
  static auto* watches = new std::vector<std::unique_ptr<TExportWatch>>;
  return *watches;
}

std::string Pictures(int32_t count) { return std::to_string(count) + (count == 1 ? " picture" : " pictures"); }

}  // namespace

// Counts frames, not distinct files: stacks with 20 and 5 entries give 25, even if a file appears
// twice.
int32_t JobPictureCount(const TanJobInfo& job) {
  int32_t count = 0;
  for (const auto& patient : job.patients)
    for (const auto& study : patient.studies)
      for (const auto& series : study.series)
        for (const auto& stack : series.stacks) count += int32_t(stack.frame_file_ids.size());
  return count;
}

std::string ExportStartedMessage(int32_t pictures, const std::string& folder) {
  return "Exporting " + Pictures(pictures) + " to " + folder + " ...";
}

// Code 1 reads "ended", as some pictures may exist; code 2 and unknown codes read "failed". The
// picture count appears only on full success.
std::string ExportEndedMessage(uint32_t exitCode, int32_t pictures, const std::string& folder) {
  if (exitCode == uint32_t(TExportExit::AllWritten)) return "Exported " + Pictures(pictures) + " to " + folder;
  const bool some = exitCode == uint32_t(TExportExit::SomeNotWritten);
  return "The export to " + folder + (some ? " ended. " : " failed. ") + ExportExitText(exitCode);
}

void WatchExportJob(std::unique_ptr<platform::Process> program, int32_t pictures, const std::string& folder,
                    const TExportMessageLine& messageLine) {
  if (!program || !messageLine) return;
  messageLine(ExportStartedMessage(pictures, folder));
  auto& watches = Watches();
  std::erase_if(watches, [](const std::unique_ptr<TExportWatch>& watch) { return watch->Done(); });
  watches.push_back(std::make_unique<TExportWatch>(std::move(program), pictures, folder, messageLine));
}

}  // namespace ORN_xml
