/*
 * Reads, writes, positions, locks and truncates a file through a handle that its owner opened and
 * closes. Read and Write choose between Transfer, which works at the file position, and
 * TransferOverlapped, which carries its own offset; both repeat partial transfers and return the
 * byte count or -1. Results go through a shared error text, empty after success, which each
 * operation replaces.
 */
#include "base/files/TanFileIOService.h"

#include <stdexcept>

#include "platform/core/LastError.h"
#include "platform/core/SystemMessage.h"
#include "platform/files/FileIo.h"

namespace ORN_std {

using platform::MoveMethod;

// Both arguments are kept as references and must outlive the service. The handle is checked only
// here, not on later calls.
TanFileIOService::TanFileIOService(platform::FileHandle& fileHandle, std::string& errorText)
    : FHandle(fileHandle), FLastErrorText(errorText) {
  if (fileHandle == platform::kInvalidFileHandle) throw std::runtime_error("invalid-handle-value");
}

// Call it directly after the platform call, since another call in between could replace the last
// error.
bool TanFileIOService::Succeeded(bool ok) {
  FLastErrorText = ok ? std::string() : platform::SystemMessage(platform::GetLastError());
  return ok;
}

// A short read at the end of the file: the message of code 0 and the note, not an error.
void TanFileIOService::SetEofText() {
  FLastErrorText =
      platform::SystemMessage(platform::err::Success) + "However EOF has been reached.";
}

// Repeats the request for what is left until count bytes are moved, a call fails or a call moves
// nothing. For count 10, pieces of 4 and 6 return 10; a read that gets 4 and then 0 returns 4 with
// the end of file note.
int32_t TanFileIOService::Transfer(bool writing, char* buffer, uint32_t count) {
  uint32_t total = 0;
  uint32_t last = 0;
  bool ok = true;
  for (;;) {
    last = 0;
    ok = writing ? platform::WriteFile(FHandle, buffer + total, count - total, &last, nullptr)
                 : platform::ReadFile(FHandle, buffer + total, count - total, &last, nullptr);
    // A request met in one call leaves here with its bytes still in last, not yet in total; the
    // sum below counts them.
    if (!ok || last == 0 || last >= count) break;
    total += last;
    if (total >= count) {
      // These bytes are already in total and would otherwise be counted twice.
      last = 0;
      break;
    }
  }
  if (ok && total + last == count) {
    FLastErrorText.clear();
    return static_cast<int32_t>(count);
  }
  // Only a read may end short; a short write is a failure even when the platform call succeeded.
  if (writing || !ok) {
    Succeeded(false);
    return -1;
  }
  SetEofText();
  return static_cast<int32_t>(total + last);
}

// Starts at the current file position and advances record.offset itself. From position 100 with
// count 10, a wait that yields 4 bytes makes the next request ask for 6 at offset 104.
int32_t TanFileIOService::TransferOverlapped(bool writing, char* buffer, uint32_t count) {
  int64_t position = 0;
  if (!platform::SetFilePointer(FHandle, 0, MoveMethod::Current, &position)) {
    Succeeded(false);
    return -1;
  }
  platform::Overlapped record{};
  record.offset = static_cast<uint64_t>(position);
  uint32_t done = 0;
  uint32_t last = 0;
  for (;;) {
    last = 0;
    const bool ok = writing
                        ? platform::WriteFile(FHandle, buffer + done, count - done, &last, &record)
                        : platform::ReadFile(FHandle, buffer + done, count - done, &last, &record);
    // Only a pending request is waited for; one that finished or failed at once ends the loop.
    if (ok || platform::GetLastError() != platform::err::IoPending) break;
    const bool waited = platform::GetOverlappedResult(FHandle, &record, &last, true);
    if (!waited && platform::GetLastError() != platform::err::IoIncomplete) break;
    // A wait that moved nothing would repeat the same request for ever.
    if (done + last == count || last == 0) break;
    done += last;
    record.offset += last;
  }
  // Each way out of the loop leaves the last piece uncounted, so it is added here.
  done += last;
  if (done == count) {
    // The requests went by record.offset, so a complete transfer moves the file position past its
    // bytes for the next call.
    if (platform::SetFilePointer(FHandle, done, MoveMethod::Current, nullptr)) {
      FLastErrorText.clear();
      return static_cast<int32_t>(done);
    }
  }
  if (!writing && platform::GetLastError() == platform::err::HandleEof) {
    SetEofText();
    return static_cast<int32_t>(done);
  }
  Succeeded(false);
  return -1;
}

int32_t TanFileIOService::Read(void* buffer, uint32_t count, bool overlapped) {
  char* bytes = static_cast<char*>(buffer);
  return overlapped ? TransferOverlapped(false, bytes, count) : Transfer(false, bytes, count);
}

int32_t TanFileIOService::Write(const void* data, uint32_t count, bool overlapped) {
  // The cast only fits the buffer to the shared transfer code, which passes it to WriteFile when
  // writing.
  char* bytes = const_cast<char*>(static_cast<const char*>(data));
  const int32_t result =
      overlapped ? TransferOverlapped(true, bytes, count) : Transfer(true, bytes, count);
  // Flushed whatever the result; the result and error text stay those of the transfer.
  const uint32_t code = platform::GetLastError();
  platform::FlushFileBuffers(FHandle);
  platform::SetLastError(code);
  return result;
}

// The file ends at the current position afterwards, so Seek there first.
bool TanFileIOService::Truncate() { return Succeeded(platform::SetEndOfFile(FHandle)); }

// The offset counts from the start of the file, independent of the current position.
bool TanFileIOService::Lock(int64_t offset, uint32_t count) {
  return Succeeded(platform::LockFile(FHandle, static_cast<uint64_t>(offset), count));
}

bool TanFileIOService::Unlock(int64_t offset, uint32_t count) {
  return Succeeded(platform::UnlockFile(FHandle, static_cast<uint64_t>(offset), count));
}

// A move by 0 from the current position changes nothing and reports where it is.
int64_t TanFileIOService::GetPosition() {
  int64_t position = 0;
  return Succeeded(platform::SetFilePointer(FHandle, 0, MoveMethod::Current, &position)) ? position
                                                                                         : -1;
}

// With size 100 and position 30 this gives 70. GetPosition runs last, so the error text is its own
// unless the size query failed.
int64_t TanFileIOService::GetRemainingSize() {
  int64_t size = 0;
  if (!Succeeded(platform::GetFileSize(FHandle, &size))) return -1;
  const int64_t position = GetPosition();
  return position < 0 ? -1 : size - position;
}

// Origin 0 is the beginning, 2 the end, and any other value the current position. Returns the new
// position or -1.
int64_t TanFileIOService::Seek(int64_t distance, uint8_t origin) {
  // From the beginning and from the end the distance is taken without its sign bit; only a move
  // from the current position goes backwards.
  MoveMethod method = MoveMethod::Current;
  if (origin == 0 || origin == 2) {
    method = origin == 0 ? MoveMethod::Begin : MoveMethod::End;
    // Clears the sign bit and does not negate: -1 becomes INT64_MAX, not 1.
    distance &= INT64_MAX;
  }
  int64_t position = 0;
  return Succeeded(platform::SetFilePointer(FHandle, distance, method, &position)) ? position : -1;
}

}  // namespace ORN_std
