#include "platform/files/OwnFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files/DiskSteps.h"
#include "platform/files/OpenFileTable.h"
#include "platform/files/ReadWholeFile.h"
#include "platform/files/SafeFileWrite.h"
#include "platform/files/StateHome.h"

namespace platform {

namespace {

constexpr size_t kMaxRecord = 64 * 1024;
constexpr const char* kRecordEnd = "end\n";

// Makes a folder when missing (a link or a file in its place is left as it is).
void MakeMissing(const std::string& path, mode_t mode) {
  if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return;
}

}  // namespace

std::string PerUserName(const std::string& prefix) { return prefix + std::to_string(::geteuid()); }

bool IsOwnFolder(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

bool IsPlainFileNoLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolderNoLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {
uint64_t FileSystemIdOf(const struct statfs& fsInfo) {
  static_assert(sizeof fsInfo.f_fsid == 2 * sizeof(uint32_t));
  uint32_t words[2] = {};
  std::memcpy(words, &fsInfo.f_fsid, sizeof words);
  return static_cast<uint64_t>(words[0]) | static_cast<uint64_t>(words[1]) << 32;
}
}  // namespace

uint64_t FileSystemId(int fd) {
  struct statfs fsInfo {};
  return ::fstatfs(fd, &fsInfo) == 0 ? FileSystemIdOf(fsInfo) : 0;
}

namespace {
// The plain file at the path, never a link: its stat and the identifier of its file system
// (statfs looks at the path without opening anything; a link put at the name between the two
// looks gives another file system's identifier at worst, which tells another file).
bool PlainFileAt(const std::string& path, struct stat& st, uint64_t& fileSystem) {
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  struct statfs fsInfo {};
  fileSystem = ::statfs(path.c_str(), &fsInfo) == 0 ? FileSystemIdOf(fsInfo) : 0;
  return true;
}
}  // namespace

FileIdentity PlainFileIdentity(const std::string& path) {
  struct stat st {};
  uint64_t fileSystem = 0;
  if (!PlainFileAt(path, st, fileSystem)) return {};
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), fileSystem};
}

FileStamp PlainFileStamp(const std::string& path) {
  struct stat st {};
  uint64_t fileSystem = 0;
  if (!PlainFileAt(path, st, fileSystem)) return {};
  FileStamp stamp;
  stamp.Identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), fileSystem};
  stamp.Size = static_cast<uint64_t>(st.st_size);
  stamp.Modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return stamp;
}

FileIdentity OpenFileIdentity(FileHandle handle) {
  const auto file = files_detail::Lookup(handle);
  if (!file) return {};
  return {static_cast<uint64_t>(file->device), static_cast<uint64_t>(file->inode), FileSystemId(file->fd)};
}

bool RemoveSameFile(const std::string& path, const FileIdentity& identity) {
  return identity.Known() && PlainFileIdentity(path) == identity && ::unlink(path.c_str()) == 0;
}

bool MakeOwnFolder(const std::string& path) {
  MakeMissing(path, 0700);
  return IsOwnFolder(path);
}

std::string MakeNewOwnFolder(const std::string& parent, const std::string& prefix) {
  std::string pattern = parent + "/" + prefix + "XXXXXX";
  return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

std::string UserStateFolder() {
  const std::string base = UserStateHome();
  if (base.empty()) return {};
  // The state home's missing parts are made as `mkdir -p` makes them.
  for (size_t slash = base.find('/', 1); slash != std::string::npos; slash = base.find('/', slash + 1))
    MakeMissing(base.substr(0, slash), 0700);
  MakeMissing(base, 0700);
  const std::string folder = base + "/vistrel";
  return MakeOwnFolder(folder) ? folder : std::string();
}

std::string UserStateSubfolder(const std::string& name) {
  const std::string state = UserStateFolder();
  if (state.empty()) return {};
  const std::string folder = state + "/" + name;
  return MakeOwnFolder(folder) ? folder : std::string();
}

bool WriteRecord(const std::string& folder, const std::string& name, const std::string& text) {
  DiskStepAhead(DiskStep::Write);
  if (folder.empty() || !IsOwnFolder(folder)) return false;
  // Whole or not at all, never over an entry of that name (a link included): the one writer's
  // unnamed temporary, linked to the name once on the disk, the folder flushed after.
  const std::string bytes = text + (text.empty() || text.back() == '\n' ? "" : "\n") + kRecordEnd;
  return WriteFileSafely(folder + "/" + name, bytes, nullptr, SafeFileWrite::Existing::NeverReplace);
}

bool ReadRecord(const std::string& folder, const std::string& name, std::string& text) {
  text.clear();
  // Only the user's own records count (in an own folder no one else can have put one; the look
  // is made before the read, which refuses a link, a FIFO or an oversized file by itself).
  const std::string path = folder + "/" + name;
  struct stat st {};
  std::string bytes;
  if (::lstat(path.c_str(), &st) != 0 || st.st_uid != ::geteuid() || !ReadWholeFile(path, kMaxRecord, bytes))
    return false;
  const std::string end = kRecordEnd;
  const bool whole = bytes == end || (bytes.size() > end.size() &&
                                      bytes.compare(bytes.size() - end.size(), end.size(), end) == 0 &&
                                      bytes[bytes.size() - end.size() - 1] == '\n');
  if (!whole) return false;
  text = bytes.substr(0, bytes.size() - end.size());
  return true;
}

std::vector<std::string> RecordNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != ".." && IsPlainFileNoLink(folder + "/" + name)) names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

bool RemoveRecord(const std::string& folder, const std::string& name) {
  // Only what WriteRecord can have made: a plain file named by one component, in an own folder
  // (no folder, when the state folder could not be made, is never the root; a name holding a
  // slash or "." and ".." never reaches out of the folder).
  if (folder.empty() || name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      !IsOwnFolder(folder))
    return false;
  const std::string path = folder + "/" + name;
  return IsPlainFileNoLink(path) && ::unlink(path.c_str()) == 0;
}

std::string TextKey(const std::string& text) {
  uint64_t hash = 1469598103934665603ull;
  for (const unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  static const char kDigits[] = "0123456789abcdef";
  std::string key(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) key[static_cast<size_t>(i)] = kDigits[hash & 0xF];
  return key;
}

}  // namespace platform
