// Rendering and receiving the images of a print or composer job: the render requests to the
// stack's engine, the wait for each rendered picture in the working folder, its secondary-
// capture file in the job folder (with its presentation-state files for the composer), one
// File line per image in the job file, and the closing handshake of marker files.
//
// The waits, the markers and the cancel handshake are the engine hand-off's
// (viewer/handoff/EngineFileHandoff.h): every wait serves the window messages, sleeps a little
// between looks, watches the engine's process and ends after a bounded time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "print/dialog/DicomPrintDialogInterfaces.h"
#include "print/jobs/JobFile.h"
#include "print/receive/PrintWindow.h"

namespace vistrel::print {

using TLogLine = std::function<void(const std::string&)>;

struct TReceiveOptions {
  bool Composer = false;  // pictures carry the image state and overlay texts; composer log
  uint32_t WaitLimitMs = 120000;  // the longest wait for one picture or marker
  uint32_t PollMs = 0;            // the pause between two looks: none, the messages run between them
};

// The render requests (first, last 1-based for the range). The count is written only when the
// engine accepted.
bool RequestPrintRange(iPRINT_WINDOW& window, const std::string& folder, int32_t first, int32_t last, int32_t skip,
                       bool composer, int32_t& count, const TLogLine& log);
bool RequestPrintMarked(iPRINT_WINDOW& window, const std::string& folder, bool composer, int32_t& count);
bool RequestPrintCurrentView(iPRINT_WINDOW& window, const std::string& folder, bool composer, int32_t& count);
// The number of images a range request renders.
int32_t RangeImageCount(int32_t first, int32_t last, int32_t skip);

// The receive loop over `count` pictures of the working folder into `destination` (the job
// folder with a trailing '/'), output names counting from firstIndex. True only when every
// picture was received and the engine reported success.
bool ReceivePrintFiles(iPRINT_WINDOW& window, iDICOM_PRINT_DIALOG_WRAPPER* dialog, const std::string& destination,
                       const std::string& folder, TJobFile& job, int32_t firstIndex, int32_t count,
                       const TReceiveOptions& options, const TLogLine& log);

// Makes the working folder below the destination, asks for the dialog's choice (marked images,
// current view or range; without a dialog the current view), receives, and removes the folder.
bool RenderPrintSet(iPRINT_WINDOW& window, iDICOM_PRINT_DIALOG_WRAPPER* dialog, const std::string& destination,
                    TJobFile& job, int32_t firstIndex, int32_t& count, const TReceiveOptions& options,
                    const TLogLine& log);

}  // namespace vistrel::print
