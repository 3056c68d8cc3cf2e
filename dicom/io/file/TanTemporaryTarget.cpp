#include "dicom/io/file/TanTemporaryTarget.h"

#include <atomic>

#include "base/files/WriterTemporaries.h"
#include "platform/core/LastError.h"
#include "platform/core/Clock.h"
#include "platform/files/FileIo.h"
#include "platform/files/FileOperations.h"
#include "platform/files/RemoveOnInterrupt.h"

namespace ORN_dicom {

namespace {
std::atomic<uint32_t> gSerial{0};

std::string FolderOf(const std::string& target) {
  const std::size_t slash = target.find_last_of('/');
  return slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
}
}  // namespace

platform::FileHandle TanTemporaryTarget::Create(uint32_t access, uint32_t flags) {
  Discard();
  if (FTarget.empty() || FTarget.back() == '/') {
    // No file name: fail as creating that name fails.
    return platform::CreateFile(FTarget, access, platform::share::None, platform::Disposition::CreateAlways, flags);
  }
  // Leftovers of writers killed in this folder go before a new temporary joins them.
  ORN_std::CleanStaleWriterTemporaries(FolderOf(FTarget));
  for (int attempt = 0; attempt < 16; ++attempt) {
    const uint32_t n = platform::TickCount() * 31u + gSerial.fetch_add(1);
    FName = ORN_std::WriterTemporaryName(FTarget, n);
    FHandle = platform::CreateFile(FName, access, platform::share::None, platform::Disposition::CreateNew, flags);
    if (FHandle != platform::kInvalidFileHandle) {
      FCreated = true;
      std::string full;
      FInterruptSlot = platform::RemoveOnInterrupt(platform::FullPath(FName, &full) ? full : FName);
      return FHandle;
    }
    if (platform::GetLastError() != platform::err::FileExists) break;
  }
  FName.clear();
  return platform::kInvalidFileHandle;
}

// Moves the spare's file beside this target, under a temporary's name, and readies it to be
// written over; false when it cannot be taken (the spare then still holds it, or it is gone).
bool TanTemporaryTarget::TakeOver(TanTemporaryTarget& spare) {
  Discard();
  if (!spare.FCreated || FTarget.empty() || FTarget.back() == '/') return false;
  spare.Close();
  ORN_std::CleanStaleWriterTemporaries(FolderOf(FTarget));
  std::string name = ORN_std::WriterTemporaryName(FTarget, platform::TickCount() * 31u + gSerial.fetch_add(1));
  std::string full;
  const int slot = platform::RemoveOnInterrupt(platform::FullPath(name, &full) ? full : name);
  if (!platform::MoveFile(spare.FName, name, 0)) {
    platform::KeepOnInterrupt(slot);
    return false;
  }
  platform::KeepOnInterrupt(spare.FInterruptSlot);
  spare.FInterruptSlot = -1;
  spare.FCreated = false;
  FName = std::move(name);
  FCreated = true;
  FInterruptSlot = slot;
  if (!platform::ReadyForReuse(FName)) {
    Discard();
    return false;
  }
  FReused = true;
  return true;
}

bool TanTemporaryTarget::CreateClosed() {
  if (std::unique_ptr<TanTemporaryTarget> spare = std::move(FSpare); spare && TakeOver(*spare)) return true;
  if (Create(platform::access::GenericWrite, 0) == platform::kInvalidFileHandle) return false;
  platform::CloseFile(FHandle);
  FHandle = platform::kInvalidFileHandle;
  return true;
}

bool TanTemporaryTarget::Commit() {
  if (!FCreated) return false;
  bool ok = true;
  // A writer that wrote by name closed its handle: open it again to flush it to the disk.
  if (FHandle == platform::kInvalidFileHandle)
    FHandle = platform::CreateFile(FName, platform::access::GenericWrite, platform::share::None,
                                   platform::Disposition::OpenExisting, 0);
  if (FHandle != platform::kInvalidFileHandle) {
    ok = platform::FlushFileBuffers(FHandle);
    const uint32_t error = platform::GetLastError();
    ok = platform::CloseFile(FHandle) && ok;
    FHandle = platform::kInvalidFileHandle;
    if (!ok) {
      if (error != 0) platform::SetLastError(error);
      Discard();
      return false;
    }
  }
  return Publish();
}

void TanTemporaryTarget::Close() {
  if (FHandle == platform::kInvalidFileHandle) return;
  platform::CloseFile(FHandle);
  FHandle = platform::kInvalidFileHandle;
}

bool TanTemporaryTarget::Publish() {
  if (!FCreated) return false;
  Close();
  if (!platform::MoveFile(FName, FTarget, platform::move_flags::ReplaceExisting)) {
    const uint32_t error = platform::GetLastError();
    Discard();
    platform::SetLastError(error);
    return false;
  }
  FCreated = false;
  platform::KeepOnInterrupt(FInterruptSlot);
  FInterruptSlot = -1;
  return true;
}

bool TanTemporaryTarget::PublishKeepingOld() {
  if (!FCreated) return false;
  Close();
  if (platform::ExchangeFiles(FName, FTarget)) {
    FReused = false;  // the name now holds the target's old file, removed on an interrupt too
    return true;
  }
  return Publish();
}

void TanTemporaryTarget::Discard() {
  const uint32_t error = platform::GetLastError();
  if (FHandle != platform::kInvalidFileHandle) {
    platform::CloseFile(FHandle);
    FHandle = platform::kInvalidFileHandle;
  }
  if (FCreated) {
    platform::DeleteFile(FName);
    FCreated = false;
  }
  FReused = false;
  platform::KeepOnInterrupt(FInterruptSlot);
  FInterruptSlot = -1;
  platform::SetLastError(error);
}

}  // namespace ORN_dicom
