/*
 * Writes print jobs for two outside programs, the composer and the print manager, and starts them.
 * Each job follows the same order: clear the cancel flag, make a unique folder, create the
 * temporary job file, receive the images, finish, commit, start the program. The exported writers
 * mostly fill a TSingleJob and pass a receive callback to RunSingleComposerJob; RunPageJobs and
 * RunPrintManagerJob repeat the order themselves. A job that fails before its commit is removed
 * with its folder, while a committed one stays even when the start fails.
 */
#include "print/jobs/JobWriters.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "gui/startup/ProgramEntry.h"
#include "platform/windows/Messages.h"
#include "print/composer/ComposerRun.h"
#include "print/composer/PrintLog.h"
#include "print/composer/TanComposerProcess.h"
#include "print/jobs/CancelFlags.h"
#include "print/jobs/JobFile.h"
#include "print/jobs/PrintFolders.h"
#include "print/receive/PrintReceiver.h"
#include "viewer/contextmenu/MenuSettingsIni.h"

namespace vistrel::print {

namespace {

// True selects the log of composer jobs, false that of print manager jobs; the returned function
// can be passed on to RenderPrintSet.
TLogLine LogTo(bool composer) {
  return [composer](const std::string& line) { WritePrintLog(line, composer); };
}

// Receives the job's images into the open job file; false when receiving failed.
using TReceive = std::function<bool(TJobFile& job, const std::string& destination, const TLogLine& log)>;

// What differs between the single composer jobs. The defaults describe a one-cell job without a
// Page element that may replace an existing job file and brings up the composer.
struct TSingleJob {
  std::string Type;
  int32_t Columns = 1, Rows = 1;
  std::optional<TJobPage> Page;
  bool ReplaceExisting = true;
  bool Activate = true;
  bool ShowOnce = true;
  bool ProcessMessagesFirst = true;
};

// The run's composer process, made with a new run id when there is none yet.
orn_tool::TanComposerProcess* Composer() {
  if (orn_tool::TanComposerProcess* composer = GetComposerProcess(false, nullptr)) return composer;
  return GetComposerProcess(true, GetRunId(true).c_str());
}

// One composer job: folder, temporary job file, images, final name, hand-over.
bool RunSingleComposerJob(const TSingleJob& spec, const TReceive& receive) {
  // Served before the cancel flag is cleared, so a cancel click handled here does not stop the job
  // that follows.
  if (spec.ProcessMessagesFirst) platform::ProcessMessages();
  const orn_ini::TanComposerIni settings;
  bool success = false;
  if (settings.IsValid()) {
    if (orn_tool::TanComposerProcess* composer = Composer()) {
      const TLogLine log = LogTo(true);
      WritePrintLog("", true);
      PrintCancelFlag(0);
      // The two parts are joined as they are, with no separator added. All jobs for this composer
      // process get their folders under this root, and the composer is started with the root, not
      // with a single job.
      const std::string root = std::string(settings.GetTempDir()) + composer->Id();
      const std::string folder = CreateUniqueFolder(root, "", "");
      if (!folder.empty()) {
        TJobFile job(folder);
        if (!job.Create()) {
          log("Unable to create a temporary JOB file.");
        } else {
          // The result can be ignored: a failed write marks the job file as failed, later writes
          // are refused, and Finish then returns false.
          job.WriteHeader(spec.Type, spec.Columns, spec.Rows, spec.Page);
          log("A temporary JOB file was created.");
          success = receive(job, folder + "/", log);
          // Finish stands first so that it runs even when receiving failed; with the operands
          // swapped, the file would not be closed here.
          success = job.Finish() && success;
        }
        if (success) {
          success = job.Commit(spec.ReplaceExisting);
          log("JOB was prepared.");
        } else {
          log("Unable to prepare JOB.");
        }
        if (success) {
          const std::string command = ComposerCommand(settings.GetExecutive(), root);
          // The job file and its folder stay together whatever the start gives: the composer
          // finds them when it next runs.
          const bool started = StartComposer(command, spec.Activate);
          log(command + (started ? " was started." : " can't be started."));
          // A failed start is reported as false although the committed job stays on the disk, so
          // false does not mean that nothing was left behind.
          success = started;
          if (started) {
            log("The task was finished successfully.");
            if (spec.ShowOnce) ShowComposerOnce();
          }
        } else {
          // Also reached when Create or Commit failed. Discard removes only a temporary file that
          // this job made, and the folder is this job's own.
          job.Discard();
          DeleteFolderTree(folder);
        }
      }
    }
  }
  PrintCancelFlag(0);
  return success;
}

// Page jobs: each page that received images is handed to the composer as soon as it is
// written, so a later page that fails leaves the earlier pages printing; the result still
// reports the failure. A page without images leaves nothing and does not stop the others.
bool RunPageJobs(iPRINT_CLIENT_AREA& area, iDICOM_PRINT_DIALOG_WRAPPER& dialog, bool print) {
  platform::ProcessMessages();
  const orn_ini::TanComposerIni settings;
  bool success = false;
  if (settings.IsValid()) {
    if (orn_tool::TanComposerProcess* composer = Composer()) {
      const TLogLine log = LogTo(true);
      WritePrintLog("", true);
      PrintCancelFlag(0);
      // A granularity below 1 counts as 1, which keeps the divisions below from dividing by zero
      // and gives at least one page.
      const int32_t C = area.Columns(), R = area.Rows(), G = std::max(1, area.ColumnGranularity()),
                    H = std::max(1, area.RowGranularity()), cells = area.CellCount();
      // The area is cut into G by H pages of PC by PR cells each. With 4 columns, 2 rows, G = 2
      // and H = 1 there are 2 pages of 2 by 2 cells.
      const int32_t pages = G * H, PC = C / G, PR = R / H;
      const std::string root = std::string(settings.GetTempDir()) + composer->Id();
      int32_t total = 0;
      // Starts as true because an empty page is no failure: when no page receives an image, the
      // result is still true.
      success = true;
      for (int32_t i = 0; i < pages && success; ++i) {
        const std::string folder = CreateUniqueFolder(root, "", "");
        if (folder.empty()) {
          success = false;
          break;
        }
        // Remembers the running image count, so that the page can tell afterwards whether it
        // received any images of its own.
        const int32_t before = total;
        TJobFile job(folder);
        if (!job.Create()) {
          log("Unable to create a temporary JOB file.");
          success = false;
        } else {
          std::optional<TJobPage> page;
          // Only print jobs number their pages, from 1; preview jobs have no Page element.
          if (print) page = TJobPage{i + 1, pages};
          job.WriteHeader(print ? kJobTypePrint : kJobTypePrintPreview, PC, PR, page);
          log("A temporary JOB file was created.");
          for (int32_t j = 0; j < PR && success; ++j)
            for (int32_t k = 0; k < PC && success; ++k) {
              // Pages run left to right, then down, and this turns a page's cell into an index
              // over the whole area, row by row. With C = 4, G = 2 and PC = PR = 2, page i = 1,
              // row j = 1, column k = 0 gives (0 * 2 + 1) * 4 + 1 * 2 + 0 = 6, the third cell of
              // the second row.
              const int32_t index = ((i / G) * PR + j) * C + (i % G) * PC + k;
              if (index >= cells) {
                success = false;
                break;
              }
              // A cell without a window is skipped and does not fail the page.
              if (iPRINT_WINDOW* window = area.CellWindow(index)) {
                int32_t count = 0;
                success = RenderPrintSet(*window, &dialog, folder + "/", job, total, count, {true}, log);
                if (success) total += count;
              }
            }
          success = job.Finish() && success;
        }
        const bool received = total > before;
        if (success && received) {
          // An existing job file of this name makes the commit fail, and the page is then
          // discarded below.
          success = job.Commit(false);
          log("JOB was prepared.");
        } else if (received) {
          log("Unable to prepare JOB.");
        }
        if (success && received) {
          // From here the page belongs to the composer, whatever the start gives.
          const std::string command = ComposerCommand(settings.GetExecutive(), root);
          // A failed start ends the loop, so the remaining pages are not written.
          success = StartComposer(command, true);
          log(command + (success ? " was started." : " can't be started."));
        } else {
          job.Discard();
          DeleteFolderTree(folder);
        }
      }
      if (success) {
        log("The task was finished successfully.");
        ShowComposerOnce();
      }
    }
  }
  PrintCancelFlag(0);
  return success;
}

// The callback holds the window by reference, so the window must outlive it; RunSingleComposerJob
// calls it before returning.
TReceive CurrentView(iPRINT_WINDOW& window) {
  return [&window](TJobFile& job, const std::string& destination, const TLogLine& log) {
    int32_t count = 0;
    return RenderPrintSet(window, nullptr, destination, job, 0, count, {true}, log);
  };
}

}  // namespace

// The program's path is quoted, for the reason given at ComposerCommand.
std::string PrintManagerCommand(const std::string& program, const std::string& jobFile, int64_t session) {
  // Both paths are quoted so that spaces do not split them, and any negative session is written as
  // -1: program p, job j.JOB and session -7 give "p" "j.JOB" -1 end.
  return "\"" + program + "\" \"" + jobFile + "\" " + std::to_string(session < 0 ? -1 : session) + " end";
}

// Sends the window as page 1 of 1 in a one-cell matrix, without activating the composer or calling
// ShowComposerOnce.
bool WritePrintScreenJob(iPRINT_WINDOW& window) {
  TSingleJob spec;
  spec.Type = kJobTypePrint;
  spec.Page = TJobPage{1, 1};
  spec.Activate = false;
  spec.ShowOnce = false;
  return RunSingleComposerJob(spec, CurrentView(window));
}

bool WriteWindowJob(iPRINT_WINDOW& window, const std::string& type) {
  TSingleJob spec;
  spec.Type = type;
  window.GetImageMatrix(spec.Columns, spec.Rows);
  return RunSingleComposerJob(spec, CurrentView(window));
}

// Sends only the active cell's window, but with the matrix of one page of the area: 4 columns with
// a granularity of 2 are written as 2. Without an active cell or a window in it, receiving fails
// and the job is discarded.
bool WriteComposerJob(iPRINT_CLIENT_AREA& area) {
  TSingleJob spec;
  spec.Type = kJobTypePreviewImage;
  const int32_t G = std::max(1, area.ColumnGranularity()), H = std::max(1, area.RowGranularity());
  spec.Columns = area.Columns() / G;
  spec.Rows = area.Rows() / H;
  spec.ReplaceExisting = false;
  spec.ProcessMessagesFirst = false;
  return RunSingleComposerJob(spec, [&area](TJobFile& job, const std::string& destination, const TLogLine& log) {
    const int32_t index = area.ActiveCellIndex();
    iPRINT_WINDOW* window = index < 0 ? nullptr : area.CellWindow(index);
    if (window == nullptr) return false;
    int32_t count = 0;
    return RenderPrintSet(*window, nullptr, destination, job, 0, count, {true}, log);
  });
}

// Like WriteWindowJob in taking the window's own matrix, but the images are received through the
// dialog wrapper.
bool RunComposerPreviewImageJob(iPRINT_WINDOW& window, iDICOM_PRINT_DIALOG_WRAPPER& dialog) {
  TSingleJob spec;
  spec.Type = kJobTypePreviewImage;
  window.GetImageMatrix(spec.Columns, spec.Rows);
  return RunSingleComposerJob(spec, [&](TJobFile& job, const std::string& destination, const TLogLine& log) {
    int32_t count = 0;
    return RenderPrintSet(window, &dialog, destination, job, 0, count, {true}, log);
  });
}

bool WriteComposerPrintJob(iPRINT_CLIENT_AREA& area, iDICOM_PRINT_DIALOG_WRAPPER& dialog) {
  return RunPageJobs(area, dialog, true);
}

bool WriteComposerPreviewJob(iPRINT_CLIENT_AREA& area, iDICOM_PRINT_DIALOG_WRAPPER& dialog) {
  return RunPageJobs(area, dialog, false);
}

// Follows the composer jobs' order without a composer process: the job folder lies directly in the
// configured folder, the matrix is one cell, and the command names the job file itself.
bool RunPrintManagerJob(iPRINT_WINDOW& window, iDICOM_PRINT_DIALOG_WRAPPER& dialog) {
  platform::ProcessMessages();
  const orn_ini::TanDicomPrintIni settings;
  bool success = false;
  if (settings.IsValid()) {
    const TLogLine log = LogTo(false);
    WritePrintLog("", false);
    PrintCancelFlag(0);
    const std::string folder = CreateUniqueFolder(settings.GetTempDir(), "", "");
    if (!folder.empty()) {
      TJobFile job(folder);
      if (!job.Create()) {
        log("Unable to create a temporary JOB file.");
      } else {
        job.WriteHeader(kJobTypePrint, 1, 1, std::nullopt);
        log("A temporary JOB file was created.");
        int32_t count = 0;
        success = RenderPrintSet(window, &dialog, folder + "/", job, 0, count, {false}, log);
        success = job.Finish() && success;
      }
      if (success) {
        // Unlike the page jobs, this one may replace an existing job file of the same name.
        success = job.Commit(true);
        log("JOB was prepared.");
      } else {
        log("Unable to prepare JOB.");
      }
      if (success) {
        const std::string command = PrintManagerCommand(settings.GetPrintManager(), job.JobPath(), app::SessionNumber());
        // Not started a second time while a process of its file name runs: that one finds the
        // new job file by itself.
        success = LaunchProcess(command, false);
        log(command + (success ? " was started." : " can't be started."));
        if (success) log("The task was finished successfully.");
      } else {
        job.Discard();
        DeleteFolderTree(folder);
      }
    }
  }
  // Cleared on every path out, so a cancel meant for this job does not linger.
  PrintCancelFlag(0);
  return success;
}

// Only sets the flag, so the running job stops when it next polls it. With no job running the
// click has no lasting effect, since each job clears the flag before receiving images.
uint8_t CancelPrint() { return PrintCancelFlag(1); }

}  // namespace vistrel::print
