// Markstow.exe: the key-object saver of a host session. Started by the workstation with
//   Markstow.exe <process id> <window> "<folder> " <mode> <session> end
// it makes a window titled "Saver<own process id> <folder>" and, on each message 0x8407,
// stores the ready key-image files of its folder into the host store, posting 0x8407 back to
// the workstation's window once per file (lParam its code: fileset/proxy/ProxyCodes.h). It ends with the
// process that started it. Modes 1 and 2 clean the key-image root named in place of the folder
// (CleanStaleFolders) and end.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "components/fetchbay/HostStore.h"
#include "derived/keyimages/KeyImageCleaner.h"
#include "derived/keyimages/KeyImageStore.h"
#include "derived/mpr/MprTaskCleaner.h"
#include "fileset/proxy/KeyObjectSaver.h"
#include "fileset/proxy/ProxyCodes.h"
#include "outside/markstow/KeyObjectStore.h"
#include "platform/files/OpenFileLimit.h"
#include "platform/files/WriterJournal.h"
#include "platform/process/CommandLine.h"
#include "platform/process/Process.h"
#include "platform/windows/Application.h"
#include "platform/windows/Messages.h"
#include "platform/windows/Window.h"

namespace {

constexpr uint32_t kWorkMessage = ORN_dicom::proxy_code::kKeyObjectSavedMessage;
// How often the saver looks whether the workstation still runs.
constexpr uint32_t kParentCheckMs = 1000;

struct TSaverArguments {
  uint32_t ProcessId = 0;
  platform::WindowHandle Window = 0;
  std::string Folder;
  int Mode = -1;
  int64_t Session = -1;
};

bool ParseArguments(const std::vector<std::string>& arguments, TSaverArguments& parsed) {
  // The program name, six fields, the last "end".
  if (arguments.size() != 7 || arguments[6] != "end") return false;
  char* end = nullptr;
  parsed.ProcessId = static_cast<uint32_t>(std::strtoul(arguments[1].c_str(), &end, 10));
  if (*end) return false;
  parsed.Window = static_cast<platform::WindowHandle>(std::strtoll(arguments[2].c_str(), &end, 10));
  if (*end) return false;
  parsed.Folder = arguments[3];
  while (!parsed.Folder.empty() && parsed.Folder.back() == ' ') parsed.Folder.pop_back();
  if (parsed.Folder.size() > 1 && (parsed.Folder.back() == '/' || parsed.Folder.back() == '\\'))
    parsed.Folder.pop_back();
  parsed.Mode = std::atoi(arguments[4].c_str());
  parsed.Session = static_cast<int64_t>(std::strtoull(arguments[5].c_str(), &end, 10));
  return !*end && !parsed.Folder.empty();
}

// Modes 1 and 2: every stale folder below the root (of a process that has ended) first has its
// files marked for saving stored, with mode 1 also its transient ones, and then loses what is
// done with: the stored and discarded files, with mode 2 also the transient ones and what
// secondary MPR runs left in their task folders. What could not be stored stays marked, so
// nothing the user kept is lost.
void CleanStaleFolders(const std::string& root, const std::string& store, int64_t session, int mode) {
  for (const std::string& name : orn_key_images::TanKeyImageCleanerImplementation::FindStaleFolders(root)) {
    const std::string folder = root + "/" + name;
    markstow::TKeyObjectStore keys(folder, store, session);
    keys.RecoverClaimed();
    if (mode == ORN_key_images::kSaverArchiveAndRemove) ORN_key_images::TanKeyImageStore::MarkFolderForSaving(folder);
    keys.StoreReadyFiles([](const std::string&, int32_t) {});
    if (mode == ORN_key_images::kSaverRemove)
      vistrel::RemoveWhatAnEndedRunLeft(folder);
    else
      orn_key_images::RemoveFinishedKeyImages(folder, false);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Descriptors enough for a save or a settling of thousands of files (OpenFileLimit.h).
  platform::RaiseOpenFileLimit();
  // What writers of ours that were killed left, and nothing else (platform/files/WriterJournal.h).
  platform::RemoveEndedWritersTemporaries();
  std::vector<std::string> arguments(argv, argv + argc);
  TSaverArguments saver;
  if (!ParseArguments(arguments, saver)) {
    std::fprintf(stderr, "Markstow: usage: Markstow.exe <process id> <window> \"<folder> \" <mode> <session> end\n");
    return 2;
  }
  if (saver.Mode < 0 || saver.Mode > 2) {
    std::fprintf(stderr, "Markstow: mode %d is not served\n", saver.Mode);
    return 3;
  }
  // Without the store a taken file cannot be told from a stored one: nothing is removed.
  const std::string store = fetchbay::THostStore::Locate();
  if (store.empty()) {
    std::fprintf(stderr, "Markstow: no host store\n");
    return 4;
  }
  if (saver.Mode != 0) {
    // What killed savers left in the host goes before anything is stored.
    markstow::TKeyObjectStore::RemoveLeftovers(store);
    CleanStaleFolders(saver.Folder, store, saver.Session, saver.Mode);
    return 0;
  }
  platform::Application application(argc, argv, false);
  markstow::TKeyObjectStore keys(saver.Folder, store, saver.Session);

  const std::string title = "Saver" + std::to_string(platform::CurrentProcessId()) + " " + saver.Folder;
  platform::Window window(
      [&](uint32_t message, platform::WParam, platform::LParam) -> platform::LResult {
        if (message == kWorkMessage) {
          // What an earlier saver of the folder took and never stored (it was killed) is
          // stored with the rest; the window exists first, so that the workstation's wake is
          // never held up by a saver that holds the store.
          keys.RecoverClaimed();
          keys.StoreReadyFiles([&](const std::string&, int32_t code) {
            platform::PostMessage(saver.Window, kWorkMessage, 0, code);
          });
        } else if (message == platform::kWmTimer) {
          // The workstation is gone: nothing will ask any more.
          std::unique_ptr<platform::Process> parent = platform::Process::Open(saver.ProcessId);
          if (!parent || parent->ExitCode() != platform::kStillActive) platform::PostQuitMessage(0);
        }
        return 0;
      },
      title);
  platform::SetTimer(window.Handle(), 1, kParentCheckMs);
  return platform::RunMessageLoop();
}
