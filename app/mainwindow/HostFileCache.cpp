#include "app/mainwindow/HostFileCache.h"

#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>

#include "app/mainwindow/RunPresence.h"
#include "derived/keyimages/KeyImageCleaner.h"
#include "derived/keyimages/KeyImageFiles.h"
#include "platform/files/FileOperations.h"
#include "platform/files/OwnFolders.h"
#include "platform/files/SafeFileWrite.h"
#include "platform/files/StateHome.h"
#include "platform/text/CForm.h"

namespace vistrel_main {

namespace {

// "vistrel-host-<user id>" in the parent (the temporary folder when none is given): the folder
// of this user's runs, without a trailing separator. Empty when there is no parent.
std::string RunsRoot(const std::string& given) {
  std::string parent = given.empty() ? platform::TemporaryFolder() : given;
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  return parent.empty() ? std::string() : parent + "/" + platform::PerUserName("vistrel-host-");
}

// This run's presence on the runs' root (RunPresence.h), taken at its first look at the root and
// held to its end, one for the whole process; whether another run holds it too.
bool OthersPresentOnRoot(const std::string& root) {
  static std::mutex guard;
  static auto* held = new std::map<std::string, platform::Lock>();  // never destroyed: held to the end
  const std::lock_guard<std::mutex> hold(guard);
  platform::Lock& presence = (*held)[root];
  if (!presence.Held()) presence = TakeRunPresence(root);
  return presence.OthersPresent();
}

// Removes the folder with all in it; a link met inside is removed, never followed.
bool RemoveTree(const std::string& folder) {
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  return !error;
}

}  // namespace

THostFileCache::THostFileCache(std::string parent) : FParent(std::move(parent)) {}

THostFileCache::~THostFileCache() { RemoveCopies(); }

void THostFileCache::RemoveCopies() {
  if (!FFolder.empty()) RemoveTree(FFolder);
  FFolder.clear();
  FCopies.clear();
  // Only once empty: another cache of the run may have its folder there.
  if (!FRunFolder.empty() && platform::RemoveDirectory(FRunFolder)) ORN_key_images::ForgetProcessFolder(FRunFolder);
  FRunFolder.clear();
}

int THostFileCache::RemoveEndedRunsCopies(const std::string& parent) {
  const std::string root = RunsRoot(parent);
  if (root.empty() || !platform::IsOwnFolder(root)) return 0;
  // Another run at work reads its copies meanwhile: while one is there nothing goes, also not a
  // folder whose process looks ended from here but is not (a run in another PID namespace).
  if (OthersPresentOnRoot(root)) return 0;
  int removed = 0;
  // Recorded as made by the program, still the user's own and closed to others, its process
  // ended: nothing in it is anyone else's.
  for (const std::string& name : orn_key_images::TanKeyImageCleanerImplementation::FindStaleFolders(root)) {
    const std::string folder = root + "/" + name;
    // Removed whole: only a folder the program recorded as a run's own.
    if (!ORN_key_images::IsRecordedProcessFolder(folder) || !RemoveTree(folder)) continue;
    ORN_key_images::ForgetProcessFolder(folder);
    ++removed;
  }
  return removed;
}

std::string THostFileCache::CopyOf(const std::string& patientID, const std::string& fileID, const TWriter& write) {
  std::string patient = patientID;
  for (char& c : patient)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  if (patient.empty()) patient = "_";
  std::string relative = fileID;
  for (char& c : relative)
    if (c == '\\') c = '/';
  if (relative.empty() || relative.find("..") != std::string::npos || relative[0] == '/') return std::string();
  // The copy's name carries an extension: a name with one is a path on disk to the file proxies,
  // while a host's file ID has none (named as the ID, the copy was asked of the host).
  relative = patient + "/" + relative + ".dcm";

  FLastFailure.clear();
  // The system's reason, read right after the step that failed.
  const auto failed = [&](const std::string& what) {
    const int error = errno;
    FLastFailure = what + ": " + (error != 0 ? platform::ErrorTextC(error) : "it is not a folder of this user's own");
    return std::string();
  };
  if (FFolder.empty()) {
    // The run's folder is recorded before it is made, so that a later start can tell it for
    // the program's own; the cache's folder in it is new, whatever another cache left.
    const std::string root = RunsRoot(FParent);
    errno = 0;
    if (root.empty()) return failed("no folder for the copies");
    if (!platform::MakeOwnFolder(root)) return failed("the folder " + root + " cannot be made");
    OthersPresentOnRoot(root);  // held from now on: another run's start leaves the copies alone
    if (FRunFolder.empty()) FRunFolder = ORN_key_images::MakeProcessFolder(root);
    if (FRunFolder.empty()) return failed("no folder of this run can be made in " + root);
    FFolder = platform::MakeNewOwnFolder(FRunFolder, "copies-");
    if (FFolder.empty()) return failed("no folder of copies can be made in " + FRunFolder);
  }
  const std::string path = FFolder + "/" + relative;
  if (FCopies.count(path)) return path;
  const size_t slash = relative.find_last_of('/');
  if (!MakeFolders(relative.substr(0, slash))) return failed("the folder of " + path + " cannot be made");

  // Takes its name only when whole and on the disk, never over an entry that is there.
  // Written through the temporary's own descriptor, never reopened by a name.
  std::ostringstream content;
  if (!write(content)) return std::string();
  platform::SafeFileWrite copy(path, platform::SafeFileWrite::Existing::NeverReplace);
  if (copy.Create() == platform::kInvalidFileHandle || !copy.Write(content.view()) || !copy.Commit())
    return failed("the copy " + path + " cannot be written");
  FCopies.insert(path);
  return path;
}

bool THostFileCache::MakeFolders(const std::string& relative) {
  for (size_t end = relative.find('/'); ; end = relative.find('/', end + 1)) {
    const std::string folder = FFolder + "/" + relative.substr(0, end);
    if (!platform::CreateDirectory(folder) && !platform::IsFolderNoLink(folder)) return false;
    if (end == std::string::npos) return true;
  }
}

}  // namespace vistrel_main
