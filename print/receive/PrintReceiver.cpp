#include "print/receive/PrintReceiver.h"

#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/core/LastError.h"
#include "platform/files/ReadWholeFile.h"
#include "platform/windows/Messages.h"
#include "print/composer/PrintLog.h"
#include "print/jobs/CancelFlags.h"
#include "print/jobs/PrintFolders.h"
#include "print/overlay/ScreenInfoHandler.h"
#include "print/state/PresentationStateFiles.h"
#include "protocol/EngineMessages.h"
#include "protocol/PrintRecords.h"
#include "viewer/handoff/EngineFileHandoff.h"

namespace vistrel::print {

namespace fs = std::filesystem;
namespace msg = ORN_image::engine_msg;

namespace {

// A rendered picture larger than this is refused rather than read into memory.
constexpr uint64_t kMaxPictureFileBytes = uint64_t(1) << 30;

bool Send(iPRINT_WINDOW& window, uint32_t code, const msg::PrintRenderRequest& request, bool composer) {
  const platform::WindowHandle engine = window.EngineWindow();
  if (engine == 0) return false;
  platform::CopyDataStruct record{code, uint32_t(sizeof request), &request};
  return platform::SendMessage(engine, platform::kWmCopyData, platform::WParam(composer ? 1 : 0),
                               platform::LParam(&record)) != 0;
}

bool NotARangeRequest(msg::PrintRenderRequest& request, const std::string& folder) {
  request.First = request.Last = request.Skip = -1;
  return msg::CopyTextField(request.Folder, folder);
}

void Log(const TLogLine& log, const std::string& line) {
  if (log) log(line);
}

// The whole rendered file; false when it cannot be opened, is empty or does not fit into
// memory. Only a plain file is read: a link or a pipe planted in the print folder is refused at
// once, as a file that cannot be opened.
bool ReadWhole(const std::string& path, std::vector<uint8_t>& bytes, const TLogLine& log) {
  const bool read = platform::ReadWholeFile(path, kMaxPictureFileBytes, bytes);
  if (!read && platform::GetLastError() != platform::err::FileTooLarge) return false;
  Log(log, "File was opened.");
  return read && !bytes.empty();
}

// Whether a file named like the output with an extension lies beside it (its presentation
// states).
bool HasStateFiles(const std::string& output) {
  const fs::path path(output);
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(path.parent_path(), error)) {
    const fs::path name = entry.path().filename();
    if (name.stem() == path.filename() && name.has_extension() && name.extension() != ".") return true;
  }
  return false;
}

}  // namespace

int32_t RangeImageCount(int32_t first, int32_t last, int32_t skip) {
  // Images first, first + skip + 1, ... up to last: the engine renders exactly these. A span of
  // one with a skip renders the first image alone; counting two there would wait for a picture
  // that never comes and fail the job.
  return (last - first) / (skip + 1) + 1;
}

bool RequestPrintRange(iPRINT_WINDOW& window, const std::string& folder, int32_t first, int32_t last, int32_t skip,
                       bool composer, int32_t& count, const TLogLine& log) {
  // Image numbers are 1-based: 0 would become the "not a range" sentinel -1.
  if (first < 1 || first > last || skip < 0) return false;
  msg::PrintRenderRequest request{};
  request.First = first - 1;
  request.Last = last - 1;
  request.Skip = skip;
  if (!msg::CopyTextField(request.Folder, folder)) return false;
  const int32_t images = RangeImageCount(first, last, skip);
  Log(log, "The range of images was defined. The number of images to be printed is " + std::to_string(images));
  Log(log, "Request to Pixtrane is sent.");
  if (!Send(window, msg::kPrintRange, request, composer)) {
    Log(log, "Pixtrane failed.");
    return false;
  }
  count = images;
  Log(log, "Pixtrane began working.");
  return true;
}

bool RequestPrintMarked(iPRINT_WINDOW& window, const std::string& folder, bool composer, int32_t& count) {
  const int32_t marked = window.MarkedImageCount();
  msg::PrintRenderRequest request{};
  if (marked <= 0 || !NotARangeRequest(request, folder)) return false;
  if (!Send(window, msg::kPrintMarks, request, composer)) return false;
  count = marked;
  return true;
}

bool RequestPrintCurrentView(iPRINT_WINDOW& window, const std::string& folder, bool composer, int32_t& count) {
  msg::PrintRenderRequest request{};
  if (!NotARangeRequest(request, folder)) return false;
  if (!Send(window, msg::kPrintJob3, request, composer)) return false;
  count = 1;
  return true;
}

bool ReceivePrintFiles(iPRINT_WINDOW& window, iDICOM_PRINT_DIALOG_WRAPPER* dialog, const std::string& destination,
                       const std::string& folder, TJobFile& job, int32_t firstIndex, int32_t count,
                       const TReceiveOptions& options, const TLogLine& log) {
  handoff::THandoffRun run;
  run.Engine = window.EngineWindow();
  run.StopMessage = msg::kPrintTransfer;
  run.Cancelled = [] { return PrintCancelFlag(-1) != 0; };
  run.Log = log;
  run.FileWaitMs = run.MarkerWaitMs = options.WaitLimitMs;
  run.PollMs = options.PollMs;
  run.TakeFile = [&](int32_t i, const std::string& rendered) {
    std::vector<uint8_t> bytes;
    bool ok = ReadWhole(rendered, bytes, log);
    const std::string output = destination + Hex8(uint32_t(firstIndex + i));
    const uint8_t* picture = bytes.data();
    uint64_t pictureBytes = bytes.size();
    ORN_image::engine_msg::RenderedImageState state{};
    ORN_image::TanScreenInfoHandler texts;
    if (ok && options.Composer) {
      // The image state, the overlay texts, then at least one byte of picture.
      ok = bytes.size() > sizeof state;
      if (ok) {
        std::memcpy(&state, bytes.data(), sizeof state);
        ok = texts.Load(bytes.data() + sizeof state, bytes.size() - sizeof state);
      }
      if (ok) {
        // The block's own length gives where the picture starts: the size of the sets read
        // again (Size) falls short of it when the block holds more than its sets, and the
        // picture would then start inside the block.
        const uint64_t header = sizeof state + texts.LoadedSize();
        ok = header < bytes.size();
        picture = bytes.data() + header;
        pictureBytes = bytes.size() - header;
      }
    }
    if (ok) ok = window.SecondaryCapture(picture, int64_t(pictureBytes), output);
    if (ok && options.Composer) {
      // The writer's own lines go to the print log, whichever log this job keeps.
      ok = WritePresentationStateFiles(window.InfoShown(), state, texts, output,
                                       [](const std::string& line) { WritePrintLog(line, false); });
      Log(log, ok ? "Presentation State XML file was created." : "Unable to cretae Presentation State XML file.");
    }
    if (!ok) return false;
    TJobFileEntry entry;
    entry.Name = output;
    if (options.Composer && HasStateFiles(output)) {
      entry.Info = output;
      entry.Default = window.InfoShown() ? "info" : "name";
    }
    int32_t limit = -1, row = -1, column = -1;
    if (window.GetCellPosition(i, limit, row, column) && i < limit && row > -1 && column > -1) {
      entry.Row = row;
      entry.Column = column;
    }
    return job.WriteFile(entry);
  };
  run.Taken = [&](int32_t i) {
    if (dialog) dialog->SetProgress(0, firstIndex + i + 1, -1, "File: ...\\" + Hex8(uint32_t(firstIndex + i)));
  };
  // A negative first index names no output file: nothing is received.
  return handoff::ReceiveEngineFiles(run, folder, firstIndex < 0 ? 0 : count) == handoff::THandoffEnd::Done;
}

bool RenderPrintSet(iPRINT_WINDOW& window, iDICOM_PRINT_DIALOG_WRAPPER* dialog, const std::string& destination,
                    TJobFile& job, int32_t firstIndex, int32_t& count, const TReceiveOptions& options,
                    const TLogLine& log) {
  std::string folder;
  if (!CreatePrintTempFolder(destination, folder)) {
    Log(log, "Unable to create a temporary folder.");
    return false;
  }
  Log(log, "A temporary folder was created.");
  bool accepted = false;
  bool ranged = false;
  int32_t first = -1, last = -1, skip = -1;
  if (dialog != nullptr && dialog->IsMarkedImagesMode())
    accepted = RequestPrintMarked(window, folder, options.Composer, count);
  else if (dialog == nullptr || dialog->IsCurrentViewMode())
    accepted = RequestPrintCurrentView(window, folder, options.Composer, count);
  else if (dialog->GetRange(first, last, skip))
    accepted = ranged = RequestPrintRange(window, folder, first, last, skip, options.Composer, count, log);
  bool ok = false;
  if (accepted) {
    Log(log, "The set of images to be printed was defined.");
    handoff::LogHandoffSet(log, destination, folder, count);
    // Range images have no cells of their own.
    struct TNoCells : iPRINT_WINDOW {
      explicit TNoCells(iPRINT_WINDOW& inner) : Inner(inner) {}
      platform::WindowHandle EngineWindow() const override { return Inner.EngineWindow(); }
      int32_t MarkedImageCount() const override { return Inner.MarkedImageCount(); }
      bool InfoShown() const override { return Inner.InfoShown(); }
      bool SecondaryCapture(const uint8_t* p, int64_t n, const std::string& o) override {
        return Inner.SecondaryCapture(p, n, o);
      }
      bool GetCellPosition(int32_t, int32_t&, int32_t&, int32_t&) override { return false; }
      iPRINT_WINDOW& Inner;
    } noCells(window);
    iPRINT_WINDOW& receiver = ranged && options.Composer ? static_cast<iPRINT_WINDOW&>(noCells) : window;
    ok = ReceivePrintFiles(receiver, dialog, destination, folder, job, firstIndex, count, options, log);
  } else {
    Log(log, "The set of images to be printed was not defined.");
  }
  DeleteFolderTree(folder);
  return ok;
}

}  // namespace vistrel::print
