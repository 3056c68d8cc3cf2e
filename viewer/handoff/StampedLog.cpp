#include "viewer/handoff/StampedLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>

namespace vistrel::handoff {

namespace {

std::string Stamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const int millis = int(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[96];
  std::snprintf(text, sizeof text, "[%04d.%02d.%02d %02d:%02d:%02d.%03d] - ", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis);
  return text;
}

std::mutex logMutex;  // lines of an asynchronous start and of the GUI thread never interleave

}  // namespace

void AppendStampedLine(const std::string& path, const std::string& text) {
  if (path.empty()) return;
  std::lock_guard<std::mutex> lock(logMutex);
  if (text.empty()) {
    std::remove(path.c_str());
    return;
  }
  std::ofstream file(path, std::ios::app);
  if (file) file << Stamp() << text << "\n" << std::flush;
}

}  // namespace vistrel::handoff
