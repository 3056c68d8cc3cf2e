#include "derived/keyimages/KeyImageFiles.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string_view>

#include "components/tagbook/TagNames.h"
#include "derived/DerivedDataSetBuilder.h"
#include "derived/capture/TanKeyImagesIni.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "platform/core/Clock.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/FileOperations.h"
#include "platform/files/OwnFolders.h"
#include "platform/process/Process.h"
#include "platform/process/ProcessIdentity.h"
#include "platform/vcl/SysUtils.h"

namespace ORN_key_images {

namespace {

constexpr uint32_t kStateBits = platform::attr::ReadOnly | platform::attr::Hidden | platform::attr::Archive |
                                platform::attr::Offline;

bool HexField(const std::string& text, size_t at, uint32_t& value) {
  value = 0;
  for (size_t i = at; i < at + 8; ++i) {
    const char c = text[i];
    uint32_t digit;
    if (c >= '0' && c <= '9') digit = uint32_t(c - '0');
    else if (c >= 'A' && c <= 'F') digit = uint32_t(c - 'A' + 10);
    else return false;
    value = (value << 4) | digit;
  }
  return true;
}

// Writes the state bits until they read back as `wanted` (other bits of the word stay).
bool SetState(const std::string& path, uint32_t wanted) {
  for (int attempt = 0; attempt < kAttributeAttempts; ++attempt) {
    // Read-only is cleared first on its own: a read-only file takes no other change on Windows.
    platform::SetFileAttributes(path, platform::attr::Normal);
    platform::SetFileAttributes(path, wanted == 0 ? platform::attr::Normal : wanted);
    const uint32_t now = platform::GetFileAttributes(path);
    if (now == platform::kInvalidFileAttributes) return false;  // the file is gone
    if ((now & kStateBits) == wanted) return true;
  }
  return false;
}

std::mutex gRootLock;
std::string& KeptRoot() {
  static auto* root = new std::string();
  return *root;
}

}  // namespace

std::string ProcessFolderName(uint32_t processId, uint64_t creationTime) {
  char text[25];
  std::snprintf(text, sizeof text, "%08X%08X%08X", uint32_t(creationTime >> 32), uint32_t(creationTime), processId);
  return text;
}

bool ParseProcessFolderName(const std::string& name, uint32_t& processId, uint64_t& creationTime) {
  if (name.size() != 24) return false;
  uint32_t high = 0, low = 0;
  if (!HexField(name, 0, high) || !HexField(name, 8, low) || !HexField(name, 16, processId)) return false;
  creationTime = (uint64_t(high) << 32) | low;
  return true;
}

namespace {

// The records of process folders: one per folder in the state folder's "runfolders", named by the
// key of the folder's resolved path and holding that path.
std::string ProcessFolderRecords() { return platform::UserStateSubfolder("runfolders"); }

std::string Resolved(const std::string& path) {
  std::string resolved;
  return platform::ResolvedPath(path, &resolved) ? resolved : std::string();
}

// The folder's record key from its parent resolved and its own name (the folder itself is never
// resolved: a link in its place would lead elsewhere).
std::string RecordedPathOf(const std::string& folder) {
  const size_t slash = folder.find_last_of('/');
  if (slash == std::string::npos || slash + 1 == folder.size()) return {};
  const std::string parent = Resolved(slash == 0 ? "/" : folder.substr(0, slash));
  return parent.empty() ? std::string() : (parent == "/" ? "" : parent) + "/" + folder.substr(slash + 1);
}

// The records of the folders' owners: one per folder in the state folder's "runowners", named as
// its record in "runfolders" and holding its path, the owner's id and its start since boot. An
// earlier version reads neither these nor anything but the name.
std::string ProcessFolderOwners() { return platform::UserStateSubfolder("runowners"); }

std::string OwnerRecordText(const std::string& recorded, uint32_t processId, const platform::StartSinceBoot& start,
                            uint64_t pidNamespace) {
  std::string text = recorded + "\n" + std::to_string(processId) + "\n" + platform::StartSinceBootText(start) + "\n";
  if (pidNamespace != 0) text += platform::PidNamespaceText(pidNamespace) + "\n";
  return text;
}

// The start since boot of the folder's owner, and its PID namespace where recorded, from its
// record; false, with `owner` as it was, when there is none or it does not read as the record of
// this folder and of the process its name gives (the name then decides, as for a folder of an
// earlier version).
bool RecordedOwner(const std::string& folder, uint32_t processId, platform::ProcessIdentity& owner) {
  const std::string recorded = RecordedPathOf(folder);
  const std::string owners = recorded.empty() ? std::string() : ProcessFolderOwners();
  std::string text;
  if (owners.empty() || !platform::ReadRecord(owners, platform::TextKey(recorded), text)) return false;
  const std::string head = recorded + "\n" + std::to_string(processId) + "\n";
  if (text.compare(0, head.size(), head) != 0 || text.back() != '\n') return false;
  const std::string_view lines = std::string_view(text).substr(head.size(), text.size() - head.size() - 1);
  const size_t end = lines.find('\n');
  platform::StartSinceBoot start;
  uint64_t pidNamespace = 0;
  if (!platform::ParseStartSinceBoot(lines.substr(0, end), start) ||
      (end != std::string_view::npos && !platform::ParsePidNamespace(lines.substr(end + 1), pidNamespace)))
    return false;
  owner.Start = start;
  owner.PidNamespace = pidNamespace;
  return true;
}

std::mutex gOwnNameLock;

}  // namespace

std::string OwnProcessFolderName() {
  // Named once: the creation time moves with each step of the wall clock, the process's folder
  // must not.
  std::lock_guard<std::mutex> hold(gOwnNameLock);
  static auto* name = new std::string();
  if (name->empty()) {
    platform::ProcessIdentity self;
    if (platform::ProcessIdentity::Current(self)) *name = ProcessFolderName(self.Pid, self.Created);
  }
  return *name;
}

bool IsLiveProcessFolder(const std::string& folder) {
  const size_t slash = folder.find_last_of('/');
  const std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1);
  uint32_t id = 0;
  uint64_t named = 0;
  if (!ParseProcessFolderName(name, id, named)) return false;
  // The owner's start since boot when recorded, which no step of the clock moves; else the name's
  // creation time. A folder whose process cannot be looked at now is taken for live: it is never
  // cleaned then.
  platform::ProcessIdentity owner{id, named, {}};
  if (slash != std::string::npos) RecordedOwner(folder, id, owner);
  return owner.MayStillRun();
}

bool RecordProcessFolderOwner(const std::string& folder, uint32_t processId, const platform::StartSinceBoot& start,
                              uint64_t pidNamespace) {
  const std::string recorded = RecordedPathOf(folder);
  const std::string owners = recorded.empty() ? std::string() : ProcessFolderOwners();
  if (owners.empty() || start.bootId.empty()) return false;
  const std::string key = platform::TextKey(recorded),
                    text = OwnerRecordText(recorded, processId, start, pidNamespace);
  std::string kept;
  if (platform::ReadRecord(owners, key, kept) && kept == text) return true;
  // Another one under this key is of an ended process whose folder had this path (a record
  // never replaces): it goes first.
  platform::RemoveRecord(owners, key);
  return platform::WriteRecord(owners, key, text);
}

std::string MakeProcessFolder(const std::string& root) {
  const std::string name = OwnProcessFolderName();
  return name.empty() ? std::string() : MakeProcessFolder(root, name);
}

std::string MakeProcessFolder(const std::string& root, const std::string& name) {
  if (root.empty() || name.empty()) return {};
  const std::string folder = root + "/" + name;
  const std::string recorded = RecordedPathOf(folder);
  const std::string records = ProcessFolderRecords();
  const bool recordedNow = !recorded.empty() && !records.empty() &&
                           !platform::IsFolderNoLink(folder) &&
                           platform::WriteRecord(records, platform::TextKey(recorded), recorded);
  // This process's own folder has its start since boot recorded before it is made, so that no
  // step of the clock makes it look stale to another run.
  platform::ProcessIdentity self;
  if (name == OwnProcessFolderName() && platform::ProcessIdentity::Current(self))
    RecordProcessFolderOwner(folder, self.Pid, self.Start, self.PidNamespace);
  if (platform::MakeOwnFolder(folder)) return folder;
  if (recordedNow) ForgetProcessFolder(folder);
  return {};
}

bool IsRecordedProcessFolder(const std::string& folder) {
  if (!platform::IsOwnFolder(folder)) return false;
  const std::string recorded = RecordedPathOf(folder);
  std::string text;
  return !recorded.empty() && platform::ReadRecord(ProcessFolderRecords(), platform::TextKey(recorded), text) &&
         text == recorded + "\n";
}

void ForgetProcessFolder(const std::string& folder) {
  const std::string recorded = RecordedPathOf(folder);
  if (recorded.empty()) return;
  platform::RemoveRecord(ProcessFolderRecords(), platform::TextKey(recorded));
  platform::RemoveRecord(ProcessFolderOwners(), platform::TextKey(recorded));
}

std::string GetKeyImageTempFolder() {
  std::string root;
  {
    std::lock_guard<std::mutex> hold(gRootLock);
    if (KeptRoot().empty()) {
      orn_ini::TanKeyImagesIni settings;
      if (const char* dir = settings.GetTempDir()) {
        std::string text = Trim(std::string(dir));
        if (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
        KeptRoot() = text;
      }
    }
    root = KeptRoot();
  }
  return MakeProcessFolder(root);
}

std::string MakeKeyImageFileName(const std::string& folder) {
  int millis = 0;
  const std::tm local = platform::LocalTimeNow(&millis);
  char text[96];  // room for any values of the fields
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%03d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis);
  platform::Sleep(1);
  return folder + "/" + text + kKeyImageExtension;
}

bool HasKeyImageExtension(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  return path.compare(dot, std::string::npos, kKeyImageExtension) == 0;
}

bool IsTransientKeyImage(const std::string& path) {
  if (!HasKeyImageExtension(path)) return false;
  const uint32_t attributes = platform::GetFileAttributes(path);
  return attributes != platform::kInvalidFileAttributes && (attributes & platform::attr::Directory) == 0 &&
         (attributes & kStateBits) == platform::attr::Hidden;
}

bool MakeTransient(const std::string& path) { return SetState(path, platform::attr::Hidden); }

bool MarkForSaving(const std::string& path) {
  return SetState(path, platform::attr::ReadOnly | platform::attr::Archive);
}

bool MarkDiscarded(const std::string& path) { return SetState(path, platform::attr::Offline); }

bool RenumberKeyImage(const std::string& path, int32_t number) {
  try {
    ORN_dicom::TanDicomFileObject file;
    if (!file.LoadFromFileViaMemory(path, false).empty()) return false;
    file.FDataSet.DeleteByTag(tag::InstanceNumber);
    ORN_derived::TDataSetBuilder(file.FDataSet).Text(tag::InstanceNumber, std::to_string(number));
    file.BuildPrivatePixelDataInfo();
    // The writable word first: a read-only file could not be replaced.
    if (!SetState(path, 0)) return false;
    // Written back under the name it was loaded from (an overlapped write); the writer replaces
    // the file only when the new one is whole and on the disk.
    if (!file.Save(true)) {
      MakeTransient(path);
      return false;
    }
    return MakeTransient(path);
  } catch (...) {
    return false;
  }
}

}  // namespace ORN_key_images
