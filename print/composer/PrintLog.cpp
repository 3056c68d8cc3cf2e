#include "print/composer/PrintLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>

#include "platform/vcl/SysUtils.h"
#include "viewer/contextmenu/MenuSettingsIni.h"
#include "viewer/contextmenu/TanSecondaryMPRSeriesIni.h"

namespace vistrel::print {

namespace {

// "yyyy.mm.dd HH:nn:ss.zzz" in local time.
std::string Stamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const int millis = int(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
  static std::mutex clockMutex;  // std::localtime shares one buffer
  {
    std::lock_guard<std::mutex> lock(clockMutex);
    local = *std::localtime(&seconds);
  }
  char text[96];
  std::snprintf(text, sizeof text, "%04d.%02d.%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis);
  return text;
}

std::mutex logMutex;  // lines of the asynchronous start and the GUI thread never interleave

}  // namespace

void WriteLogLine(const std::string& path, const std::string& text) {
  if (path.empty()) return;
  const std::string line = Trim(text);
  std::lock_guard<std::mutex> lock(logMutex);
  if (line.empty()) std::remove(path.c_str());
  std::ofstream file(path, std::ios::app);
  if (file && !line.empty()) file << "[" << Stamp() << "] - " << line << "\n" << std::flush;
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

void WriteMprLog(const std::string& text) {
  const orn_ini::TanSecondaryMPRSeriesIni settings;
  if (const char* path = settings.GetLogFile(); path && *path) WriteLogLine(path, text);
}

}  // namespace vistrel::print
