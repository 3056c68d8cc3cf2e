// Starting the key-object saver (Markstow.exe) for a folder of key-image files and waking it
// when the folder holds work. The saver reads its command line, makes a window titled
// "Saver<pid> <folder>" and takes the message 0x8407 as the signal to look at its folder.
#pragma once

#include <cstdint>
#include <string>

#include "platform/windows/WindowTypes.h"

namespace ORN_key_images {

// One started saver: its process id (0 while none was started) and its folder.
struct TgbKeyImagesProcess {
  uint32_t ProcessId = 0;
  std::string Folder;
};

// Modes of the saver's command line.
constexpr int kSaverArchive = 0;
constexpr int kSaverArchiveAndRemove = 1;
constexpr int kSaverRemove = 2;

// Path, the calling process id, the window that receives the progress messages, the folder in
// quotes with a blank before the closing quote, the mode, the session number as an unsigned
// 64-bit decimal and "end", one blank apart. The window handle is written whole (handles are
// pointer-sized here).
std::string BuildSaverCommandLine(const std::string& saverPath, int64_t processId, platform::WindowHandle window,
                                  const std::string& folder, int mode, uint32_t sessionLow, uint32_t sessionHigh);

// "Saver" + the process id + " " + the folder, one trailing "/" or "\" removed.
std::string SaverWindowTitle(const TgbKeyImagesProcess& record);

// True when the record's saver was started before (nothing else happens) or is started now.
bool StartKeyObjectSaver(TgbKeyImagesProcess& record, const std::string& saverPath, const std::string& folder,
                         platform::WindowHandle window, uint32_t sessionLow, uint32_t sessionHigh);

// The record's saver still runs.
bool IsKeyObjectSaverRunning(const TgbKeyImagesProcess& record);

// Looks for the saver's window and posts it 0x8407 (0, 0); true when posted. Up to 1000 tries
// 1 ms apart, or up to `startGraceMs` for a saver that may still be starting.
bool NotifyKeyObjectSaver(const TgbKeyImagesProcess& record, uint32_t startGraceMs = 0);

// Whether the saver the data-broker proxy of this process started for the folder has ended
// (false when none was started for it). A saver ends only with the workstation: one that ended
// before, killed or crashed, left its folder's reports unsent.
bool KeyObjectSaverEnded(const std::string& folder);

}  // namespace ORN_key_images
