#include "fileset/proxy/KeyObjectSaver.h"

#include "fileset/proxy/ProxyCodes.h"
#include "platform/core/Clock.h"
#include "platform/process/Process.h"
#include "platform/windows/Messages.h"

namespace ORN_key_images {

std::string BuildSaverCommandLine(const std::string& saverPath, int64_t processId, platform::WindowHandle window,
                                  const std::string& folder, int mode, uint32_t sessionLow, uint32_t sessionHigh) {
  const uint64_t session = (static_cast<uint64_t>(sessionHigh) << 32) | sessionLow;
  return saverPath + " " + std::to_string(processId) + " " + std::to_string(static_cast<int64_t>(window)) + " \"" +
         folder + " \" " + std::to_string(mode) + " " + std::to_string(session) + " end";
}

std::string SaverWindowTitle(const TgbKeyImagesProcess& record) {
  std::string title = "Saver" + std::to_string(record.ProcessId) + " " + record.Folder;
  if (!title.empty() && (title.back() == '/' || title.back() == '\\')) title.pop_back();
  return title;
}

bool StartKeyObjectSaver(TgbKeyImagesProcess& record, const std::string& saverPath, const std::string& folder,
                         platform::WindowHandle window, uint32_t sessionLow, uint32_t sessionHigh) {
  if (record.ProcessId > 0) return true;
  const std::string commandLine = BuildSaverCommandLine(saverPath, platform::CurrentProcessId(), window, folder,
                                                        kSaverArchive, sessionLow, sessionHigh);
  platform::Process::Options options;
  options.suspended = true;
  options.hidden = true;
  std::unique_ptr<platform::Process> process = platform::Process::Start(commandLine, options);
  if (!process) return false;
  record.ProcessId = process->Id();
  record.Folder = folder;
  process->Resume();
  return true;
}

bool IsKeyObjectSaverRunning(const TgbKeyImagesProcess& record) {
  if (record.ProcessId == 0) return false;
  std::unique_ptr<platform::Process> process = platform::Process::Open(record.ProcessId);
  return process && process->ExitCode() == platform::kStillActive;
}

bool NotifyKeyObjectSaver(const TgbKeyImagesProcess& record, uint32_t startGraceMs) {
  if (record.ProcessId == 0) return false;
  const std::string title = SaverWindowTitle(record);
  const uint32_t started = platform::TickCount();
  // The wait ends early when the saver has ended: its window will never come.
  std::unique_ptr<platform::Process> process = platform::Process::Open(record.ProcessId);
  for (int attempt = 0;; ++attempt) {
    if (platform::WindowHandle saver = platform::FindWindow(title))
      return platform::PostMessage(saver, ORN_dicom::proxy_code::kKeyObjectSavedMessage, 0, 0);
    if (!process || process->ExitCode() != platform::kStillActive) return false;
    if (attempt >= 999 && platform::TickCount() - started >= startGraceMs) return false;
    platform::Sleep(1);
  }
}

}  // namespace ORN_key_images
