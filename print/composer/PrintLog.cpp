#include "print/composer/PrintLog.h"

#include "platform/files/AppendToLog.h"
#include "platform/vcl/SysUtils.h"
#include "viewer/contextmenu/MenuSettingsIni.h"
#include "viewer/handoff/StampedLog.h"

namespace vistrel::print {

// One line an entry: paths and commands in it come from the settings and the job folders.
void WriteLogLine(const std::string& path, const std::string& text) {
  handoff::AppendStampedLine(path, platform::LogLineText(Trim(text)));
}

void WritePrintLog(const std::string& text, bool composer) {
  const char* path = nullptr;
  if (composer) {
    const orn_ini::TanComposerIni settings;
    path = settings.GetLogFile();
    if (path) WriteLogLine(path, text);
  } else {
    const orn_ini::TanDicomPrintIni settings;
    path = settings.GetLogFile();
    if (path) WriteLogLine(path, text);
  }
}

}  // namespace vistrel::print
