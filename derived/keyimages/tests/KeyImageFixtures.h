// Test-only: what the key-image and saver tests make again and again: the folder name of a
// process that has ended, and a key image of the synthetic host store's first study.
#pragma once

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>
#include <string>

#include "derived/keyimages/KeyImageFiles.h"
#include "fileset/proxy/testing/HostStoreBuilder.h"
#include "fileset/proxy/testing/KeyObjectChecks.h"
#include "fileset/testing/TestImages.h"
#include "platform/files/FileAttributes.h"
#include "platform/process/Process.h"
#include "platform/process/ProcessSnapshot.h"
#include "tests/tools/Eventually.h"

namespace key_image_fixtures {

// A process as a run's folder and records name it: its id, creation time and start since boot.
struct ProcessStart {
  uint32_t pid = 0;
  uint64_t created = 0;
  platform::StartSinceBoot start;
};

// The start of a process that runs now; a zero pid when it cannot be read.
inline ProcessStart StartOf(uint32_t pid) {
  ProcessStart process;
  if (platform::ProcessCreationTime(pid, process.created) && platform::ProcessStartSinceBoot(pid, process.start))
    process.pid = pid;
  return process;
}

// A process that has ended: started suspended, looked at while it waits, then let run to its
// end. A zero pid when no process could be started.
inline ProcessStart EndedProcess() {
  platform::Process::Options options;
  options.suspended = true;
  std::unique_ptr<platform::Process> process = platform::Process::Start("/bin/true", options);
  if (!process) return {};
  const ProcessStart ended = StartOf(process->Id());
  process->Resume();
  vistrel_tests::Eventually([&] { return process->ExitCode() != platform::kStillActive; });
  return ended;
}

// The folder name of a process that has ended; empty when no process could be started.
inline std::string EndedProcessFolder() {
  const ProcessStart ended = EndedProcess();
  return ended.pid == 0 ? std::string() : ORN_key_images::ProcessFolderName(ended.pid, ended.created);
}

// The folder of an ended run below the root (made when missing), as the run left it: named for
// an ended process, made closed to others and recorded by MakeProcessFolder. Empty on failure.
inline std::string EndedRunFolder(const std::filesystem::path& root) {
  std::filesystem::create_directories(root);
  const std::string name = EndedProcessFolder();
  return name.empty() ? std::string() : ORN_key_images::MakeProcessFolder(root.string(), name);
}

// What a key image is made of: its number in the key-image series, its patient and study, its
// size (256 x 256 makes a copy take a while) and its state in the attribute word.
struct KeyImageSpec {
  int number = 1;
  std::string patientID = "HOSTPID1";
  std::string studyUID = host_store_test::StudyUID(1, 1);
  uint16_t size = 0;  // 0: the test image's own size
  uint32_t attributes = platform::attr::ReadOnly | platform::attr::Archive;  // ready for the saver
};

// Writes the key image at `path` (its folders made); its SOP Instance UID, empty on failure.
inline std::string WriteKeyImage(const std::filesystem::path& path, const KeyImageSpec& spec) {
  ORN_dicom::testing::TestImage image;
  image.patientID = spec.patientID;
  image.patientName = "Alpha^Ann";
  image.studyUID = spec.studyUID;
  image.seriesUID = spec.studyUID + ".99";
  image.sopInstance = image.seriesUID + "." + std::to_string(spec.number);
  image.modality = "OT";
  // Numbered as the workstation numbers a new key-image series: after the study's series 1.
  image.seriesNumber = "2";
  if (spec.size != 0) image.rows = image.columns = spec.size;
  std::filesystem::create_directories(path.parent_path());
  if (!ORN_dicom::testing::WriteTestImage(path.string(), image)) return {};
  if (!platform::SetFileAttributes(path.string(), spec.attributes)) return {};
  return image.sopInstance;
}

// The key images a kill test made: ready 256 x 256 images (a copy takes a while), numbered in
// turn, their SOP Instance UIDs and bytes, for the checks after each kill.
struct KeyImageLedger {
  int count = 0;
  std::vector<std::string> uids;
  std::set<std::string> bytes;

  // Writes the next key image at `path`; its path, or empty when it could not be written.
  std::filesystem::path Write(const std::filesystem::path& path) {
    KeyImageSpec spec;
    spec.number = ++count;
    spec.size = 256;
    const std::string uid = WriteKeyImage(path, spec);
    if (uid.empty()) return {};
    uids.push_back(uid);
    bytes.insert(key_object_checks::ReadAll(path));
    return path;
  }
  // Three key images of a kill round: of a run's folder, or slices of a secondary MPR series in
  // the run's task folder; empty paths for those that could not be written.
  std::vector<std::filesystem::path> WriteRound(const std::filesystem::path& folder, bool series) {
    std::vector<std::filesystem::path> written;
    for (int i = 0; i < 3; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, series ? "00000001/%08X.ornkitmp" : "K%d.ornkitmp", i);
      written.push_back(Write(folder / name));
    }
    return written;
  }
};

// The name of the next entry made in a folder watched by the inotify descriptor `fd` whose name
// passes the test, within the time; "" when none came.
template <class Test>
std::string NextEntry(int fd, int milliseconds, Test test) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  alignas(inotify_event) char buffer[4096];
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5) <= 0) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    for (ssize_t at = 0; n > 0 && at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      const std::string name = event->len ? event->name : "";
      if (test(name)) return name;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return {};
}

}  // namespace key_image_fixtures
