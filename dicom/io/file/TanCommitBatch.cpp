#include "dicom/io/file/TanCommitBatch.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <thread>
#include <utility>

#include "platform/files/FileOperations.h"

namespace ORN_dicom {

namespace {
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}
}  // namespace

std::function<void()> TanCommitBatch::FBeforeRename;

void TanCommitBatch::Add(std::unique_ptr<TanTemporaryTarget> temporary, uint64_t bytes) {
  temporary->Close();
  FPending.push_back(std::move(temporary));
  FBytes += bytes;
}

bool TanCommitBatch::Commit(std::vector<std::string>* failed) {
  std::vector<std::unique_ptr<TanTemporaryTarget>> pending;
  pending.swap(FPending);
  FBytes = 0;
  if (pending.empty()) return true;
  bool ok = true;
  auto fail = [&](std::unique_ptr<TanTemporaryTarget>& temporary) {
    if (failed != nullptr) failed->push_back(temporary->Target());
    temporary.reset();  // removes the temporary: the target keeps its old content
    ok = false;
  };

  // The temporaries by file system: one sync writes all of a file system's to the disk. Where
  // that sync fails, each temporary is flushed alone, so only the failing ones are dropped.
  std::map<std::string, platform::FileId> folderIds;
  std::map<uint64_t, std::vector<std::unique_ptr<TanTemporaryTarget>*>> byDevice;
  for (auto& temporary : pending) {
    const std::string folder = FolderOf(temporary->Name());
    auto found = folderIds.find(folder);
    if (found == folderIds.end()) {
      platform::FileId id;
      if (!platform::GetFileId(folder, &id)) id.device = ~0ull;  // flushed file by file
      found = folderIds.emplace(folder, id).first;
    }
    byDevice[found->second.device].push_back(&temporary);
  }
  for (auto& [device, temporaries] : byDevice) {
    const bool synced = device != ~0ull && platform::FlushFileSystem(FolderOf((*temporaries.front())->Name()));
    if (synced) continue;
    for (auto* temporary : temporaries)
      if (!platform::FlushFileData((*temporary)->Name())) fail(*temporary);
  }

  // Every temporary left is on the disk: each rename now replaces a whole file. Renaming over
  // an image frees the old image's blocks, which can wait for the disk (on a file system that
  // discards freed blocks, milliseconds a file): several threads rename, so the waits overlap.
  std::vector<char> published(pending.size(), 0);
  std::atomic<std::size_t> next{0};
  auto rename = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < pending.size();)
      if (pending[i]) {
        if (FBeforeRename) FBeforeRename();
        published[i] = pending[i]->Publish() ? 1 : 0;
      }
  };
  {
    std::vector<std::thread> threads;
    const std::size_t count = std::min<std::size_t>(kRenameThreads, pending.size()) - 1;
    for (std::size_t t = 0; t < count; ++t) threads.emplace_back(rename);
    rename();
    for (std::thread& thread : threads) thread.join();
  }
  std::set<std::string> folders;
  for (std::size_t i = 0; i < pending.size(); ++i) {
    if (!pending[i]) continue;
    if (published[i])
      folders.insert(FolderOf(pending[i]->Target()));
    else
      fail(pending[i]);
  }
  for (const std::string& folder : folders)
    if (!platform::FlushFolder(folder)) ok = false;
  return ok;
}

}  // namespace ORN_dicom
