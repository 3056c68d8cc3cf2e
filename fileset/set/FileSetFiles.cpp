#include "fileset/set/FileSetFiles.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <thread>

#include "platform/com/Library.h"
#include "platform/core/Clock.h"
#include "platform/files/AppendToLog.h"
#include "platform/files/FileReadBuffer.h"
#include "platform/files/WriterJournal.h"
#include "platform/text/CForm.h"

namespace ORN_dicom::fileset_files {

namespace {

std::string WithoutTrailingSeparators(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string TrimText(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32) --e;
  return text.substr(b, e - b);
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool PathExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

bool FolderExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

bool IsDicomPart10File(const std::string& path) { return TestPart10File(path) == Part10Test::Part10; }

Part10Test TestPart10File(const std::string& path) {
  // Only a regular file is opened: a FIFO put at a listed name since the listing would
  // otherwise hold the build until a writer came.
  platform::FileReadBuffer in(path, 4);
  if (!in.IsOpen()) return Part10Test::NotReadable;
  char magic[4];
  if (in.Size() < 132 || in.pubseekpos(128, std::ios::in) != std::streampos(128) || in.sgetn(magic, 4) != 4)
    return Part10Test::Other;
  static const char kUpper[4] = {'D', 'I', 'C', 'M'};
  for (int i = 0; i < 4; ++i)
    if ((magic[i] & ~0x20) != kUpper[i]) return Part10Test::Other;
  return Part10Test::Part10;
}

bool IsDicomDirName(const std::string& path) {
  const std::string name = FileNameOf(path);
  static const char kUpper[] = "DICOMDIR";
  if (name.size() != sizeof kUpper - 1) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (platform::AsciiUpper(name[i]) != kUpper[i]) return false;
  return true;
}

bool IsReferenceableName(const std::string& entry) {
  for (const char c : entry) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '\\') return false;
  }
  return true;
}

std::string PrintableName(const std::string& name) {
  std::string shown;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", u);
      shown += escaped;
    } else {
      shown += c;
    }
  }
  return shown;
}

void AppendNotMovedLog(const std::string& reason, const std::string& entry, const std::string& logPath) {
  // Two entries: the reason and the file, running on into the second one's time stamp.
  AppendErrorLog(reason + "[ file: " + entry + "]", logPath);
  AppendErrorLog(" - is not moved\n", logPath);
}

void AppendLeftInPlaceLog(const std::string& reason, const std::string& file, const std::string& logPath) {
  AppendErrorLog(reason + "[ file: " + file + "]\n", logPath);
}

void FilterDicomFiles(TStringList& list) {
  for (int i = list.Count() - 1; i >= 0; --i)
    if (!IsDicomPart10File(list.Strings[i])) list.Delete(i);
}

void AppendErrorLog(const std::string& text, const std::string& logPath) {
  const std::tm t = platform::LocalTimeNow();
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%02d/%02d/%04d %02d:%02d:%02d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900,
                t.tm_hour, t.tm_min, t.tm_sec);
  // The text's own line end ends the entry; a line break inside it (a file's name may hold
  // one) is written as "\xNN", so no entry can pass itself off as another.
  std::string line = text;
  const bool ends = !line.empty() && line.back() == '\n';
  if (ends) line.pop_back();
  std::string shown;
  for (const char c : line) {
    if (c == '\n' || c == '\r') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
      shown += escaped;
    } else {
      shown += c;
    }
  }
  // One entry, appended whole; a link, a pipe or a folder planted at the log's name in the user's
  // folder takes nothing.
  platform::AppendToLog(logPath, std::string(stamp) + " Error : " + shown + (ends ? "\n" : ""));
}

std::string MakeRejectFolder(const std::string& path) {
  const std::string folder = WithoutTrailingSeparators(TrimText(path));
  if (folder.empty()) return WithoutTrailingSeparators(platform::ProgramFolder());
  // A relative folder is looked for in the current folder. One found there is
  // returned as a full path, so that the reject folder stays that folder when a later pass runs
  // in another current folder (else its files and log would be split over two folders).
  if (FolderExists(folder)) {
    if (folder[0] == '/') return folder;
    std::error_code ec;
    const std::string full = WithoutTrailingSeparators(std::filesystem::absolute(folder, ec).lexically_normal().string());
    return ec ? std::string() : full;
  }
  // The parent is made first; a relative name without a parent (one component) is made in the
  // program's folder.
  const size_t slash = folder.find_last_of('/');
  const std::string parent = slash == std::string::npos ? std::string() : folder.substr(0, slash);
  const std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1);
  // "/x" has the root as its parent.
  std::string made = slash == 0 ? std::string("/") : MakeRejectFolder(parent);
  if (made.empty()) return std::string();
  if (made.back() != '/') made += '/';
  const std::string result = made + name;
  if (FolderExists(result)) return result;
  std::error_code ec;
  if (!std::filesystem::create_directory(result, ec) && !FolderExists(result)) return std::string();
  return result;
}

std::string TimeStamp() {
  int millis = 0;
  const std::tm t = platform::LocalTimeNow(&millis);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "_%04d%02d%02d%02d%02d%02d%03d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec, millis);
  return stamp;
}

std::string RejectTarget(const std::string& rejectFolder, const std::string& entry) {
  std::string target = rejectFolder + "/" + FileNameOf(entry);
  if (!PathExists(target)) return target;
  std::string stamp = TimeStamp();
  while (PathExists(target + stamp)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stamp = TimeStamp();
  }
  return target + stamp;
}

bool IsWriterTemporary(const std::string& name) {
  if (platform::HasWriterTemporaryToken(name)) return true;
  constexpr std::size_t kPart = 5;  // ".part"
  if (name.size() <= 1 + kPart || name[0] != '.' || name.compare(name.size() - kPart, kPart, ".part") != 0) return false;
  const std::size_t dot = name.rfind('.', name.size() - kPart - 1);
  const std::string number = dot == std::string::npos ? std::string() : name.substr(dot + 1, name.size() - kPart - dot - 1);
  return dot > 0 && !number.empty() && number.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace ORN_dicom::fileset_files

namespace ORN_dicom::fileset_files {

TanCurrentFolder::TanCurrentFolder(const std::string& folder) {
  std::error_code ec;
  FPrevious = std::filesystem::current_path(ec).string();
  if (folder.empty()) return;
  std::filesystem::current_path(folder, ec);
  FChanged = !ec;
  FFailed = static_cast<bool>(ec);
}

TanCurrentFolder::~TanCurrentFolder() {
  if (!FChanged || FPrevious.empty()) return;
  std::error_code ec;
  std::filesystem::current_path(FPrevious, ec);
}

}  // namespace ORN_dicom::fileset_files
