// The message line's word on a series or study export, which runs in the export program: the
// number of pictures and the folder when it starts, and how it ended once the program has
// ended. The program is looked at on the GUI thread's timer, never waited for.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "derived/export/ExportJob.h"
#include "platform/process/Process.h"

namespace ORN_xml {

using TExportMessageLine = std::function<void(const std::string& message)>;

// How often and how long the program is looked at; after kWatchMs nothing more is said.
inline constexpr uint32_t kExportLookMs = 500;
inline constexpr uint32_t kExportWatchMs = 60 * 60 * 1000;

// The pictures a job asks for: one per frame of every stack.
int32_t JobPictureCount(const TanJobInfo& job);

// The word at the start, and the word on the program's exit code (derived/export/ExportExit.h).
std::string ExportStartedMessage(int32_t pictures, const std::string& folder);
std::string ExportEndedMessage(uint32_t exitCode, int32_t pictures, const std::string& folder);

// Says the start on the message line, then the end once the program has ended. The message
// line must stay callable after the asking window has gone (the main window's).
void WatchExportJob(std::unique_ptr<platform::Process> program, int32_t pictures, const std::string& folder,
                    const TExportMessageLine& messageLine);

}  // namespace ORN_xml
