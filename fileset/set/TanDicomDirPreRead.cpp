/*
 * Reads a DICOMDIR on a second thread and hands the resulting file set over at most once. Start
 * launches Read, whose result waits in a future; Wait polls that future, and Take empties it. The
 * file's identity is sampled before the read, after it and again in Take, and a mismatch at either
 * check makes Take return null.
 */
#include "fileset/set/TanDicomDirPreRead.h"

#include <filesystem>
#include <system_error>

namespace ORN_dicom {

TanFileIdentity TanFileIdentity::Of(const std::string& path) {
  TanFileIdentity identity;
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error) return identity;
  const auto modified = std::filesystem::last_write_time(path, error);
  if (error) return identity;
  if (!platform::GetFileId(path, &identity.id)) return identity;
  identity.size = size;
  identity.modified = static_cast<int64_t>(modified.time_since_epoch().count());
  // Set last, so a failure at an earlier step returns an identity that is not present.
  identity.present = true;
  return identity;
}

std::unique_ptr<TanDicomDirPreRead> TanDicomDirPreRead::Start(const std::string& path, TAfterRead afterRead) {
  std::unique_ptr<TanDicomDirPreRead> preRead(new TanDicomDirPreRead(path));
  try {
    preRead->FResult = std::async(std::launch::async, &TanDicomDirPreRead::Read, path, std::move(afterRead));
  } catch (...) {
    return nullptr;  // no thread: the caller reads the file itself
  }
  return preRead;
}

TanDicomDirPreRead::~TanDicomDirPreRead() {
  // Waiting, unlike get, does not rethrow what the read threw.
  if (FResult.valid()) FResult.wait();
}

TanDicomDirPreRead::TResult TanDicomDirPreRead::Read(const std::string& path, const TAfterRead& afterRead) {
  TResult result;
  // Identified before and after the read: a file replaced or written meanwhile is not taken.
  const TanFileIdentity before = TanFileIdentity::Of(path);
  result.set.reset(new TanDicomFileSet());  // null when its heap is full
  if (!result.set) return result;
  result.set->OpenDicomDir(path);
  if (before.present && TanFileIdentity::Of(path) == before) result.identity = before;
  if (afterRead && result.identity.present && result.set->FValid) afterRead(*result.set);
  return result;
}

bool TanDicomDirPreRead::Wait(const std::function<void()>& serve, std::chrono::milliseconds limit,
                              std::chrono::milliseconds slice) {
  if (!FResult.valid()) return true;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (FResult.wait_for(slice) != std::future_status::ready) {
    // Tested once per slice, so the wait can overrun: with a limit of 25 ms and slices of 10,
    // serve runs after about 10 and 20 ms, and false comes at about 30.
    if (std::chrono::steady_clock::now() >= end) return false;
    if (serve) serve();
  }
  return true;
}

std::unique_ptr<TanDicomFileSet> TanDicomDirPreRead::Take(const std::string& path) {
  if (!FResult.valid() || FResult.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return nullptr;
  TResult result;
  try {
    // This empties the future even when a check below refuses the set, so a later Take returns
    // null.
    result = FResult.get();
  } catch (...) {
    return nullptr;  // the caller's own read meets the same failure and reports it
  }
  if (path != FPath || !result.set || !result.set->FValid || !result.identity.present) return nullptr;
  if (!(TanFileIdentity::Of(path) == result.identity)) return nullptr;
  return std::move(result.set);
}

}  // namespace ORN_dicom
