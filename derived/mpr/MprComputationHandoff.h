// The creation run of a secondary MPR series, run inside the dialog's Next: a task folder under
// the program's MPR folder, the engine folder in it, the series request to the stack's engine,
// then each computed slice, in order, handed to the data side (the per-file callback), with the
// MPR log written at every step. The waits, markers and cancel handshake are the engine
// hand-off's (viewer/handoff/EngineFileHandoff.h): every wait pumps messages, sleeps between
// looks and is bounded; it also ends when the dialog's cancel request is set or the engine's
// process has ended. The engine writes each slice under a temporary name and renames it when
// complete, so only a complete file is ever handed on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "derived/mpr/SecondaryMprDialogWrapper.h"
#include "platform/windows/WindowTypes.h"

namespace vistrel {

// The data side's handling of one computed slice: computed file, target file, index, first,
// last, user's name, series name, series description, MIP flag. True when the slice became an
// object of the new series.
using MprFileCallback =
    std::function<bool(const std::string& computed, const std::string& target, int32_t index, bool first,
                       bool last, const std::string& user, const std::wstring& name,
                       const std::wstring& description, bool mip)>;

struct MprTaskSettings {
  platform::WindowHandle Engine = 0;
  std::string TempDir;   // the MPR temporary folder (empty: no valid settings)
  std::string LogFile;   // empty: no log
  std::string UserName;
  bool Mip = false;      // the stack shows a maximum-intensity projection
  MprFileCallback OnFile;
  // The error message box; empty: nothing shown. A run that ends without the series for any
  // reason but the user's cancel or a slice the data side refused (which tells its own) shows
  // ErrorSaving and the reason.
  std::function<void(const std::wstring& text)> ShowError;
  std::wstring ErrorSaving = L"Some images of Secondary MPR Series were not saved.";
  // Waits: the pause between looks, the longest wait for one slice and for a final marker.
  uint32_t PollMs = 10;
  uint32_t SliceTimeoutMs = 120000;
  uint32_t MarkerTimeoutMs = 30000;
};

// Appends "[yyyy.mm.dd HH:nn:ss.zzz] - text" to the log; an empty text deletes the log file.
void WriteMprLog(const std::string& logFile, const std::string& text);

// The whole run; true when the whole series was created. Clears the cancel request at its start
// and end.
bool RunMprTask(const MprTaskSettings& settings, iSECONDARY_MPR_SERIES_CREATION_GUI_CALLBACK& gui);

// The process folder of this program run, made at its first call and held for the run: the
// MPR folder, then 24 hexadecimal digits of the process's start and id. Empty when it could
// not be made then, and for the rest of the run.
const std::string& MprProcessFolder(const std::string& tempDir);
// That folder once a run has made it; empty before.
const std::string& MadeMprProcessFolder();

}  // namespace vistrel
