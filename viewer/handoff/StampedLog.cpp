#include "viewer/handoff/StampedLog.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "platform/files/AppendToLog.h"
#include "platform/files/FileTime.h"

namespace vistrel::handoff {

namespace {

// "[yyyy.mm.dd HH:nn:ss.zzz] - " in local time.
std::string Stamp() {
  const int64_t ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  platform::FileTime local;
  platform::SystemTime t;
  if (!platform::FileTimeToLocalFileTime(platform::FileTimeFromUnix(ns / 1000000000, ns % 1000000000), &local) ||
      !platform::FileTimeToSystemTime(local, &t))
    return "[] - ";
  char text[64];
  std::snprintf(text, sizeof text, "[%04u.%02u.%02u %02u:%02u:%02u.%03u] - ", t.year, t.month, t.day, t.hour, t.minute,
                t.second, t.milliseconds);
  return text;
}

std::mutex logMutex;  // lines of an asynchronous start and of the GUI thread never interleave

}  // namespace

void AppendStampedLine(const std::string& path, const std::string& text) {
  if (path.empty()) return;
  std::lock_guard<std::mutex> lock(logMutex);
  if (text.empty()) {
    // The log starts afresh: an empty file stands where the old one was.
    platform::RemoveLog(path);
    platform::AppendToLog(path, "");
    return;
  }
  platform::AppendToLog(path, Stamp() + text + "\n");
}

}  // namespace vistrel::handoff
