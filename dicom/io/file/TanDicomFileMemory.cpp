// Loading a file through memory: the whole file, or the bytes in front of its pixel data,
// brought in by overlapped reads into one virtual-memory block or as a read-only view.
#include <algorithm>

#include "base/memory/TanMSVirtualMemoryAlloc.h"
#include "components/tagbook/TagNames.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/io/file/TanPrivatePixelDataInfo.h"
#include "dicom/io/iod/TanDDEFactory.h"
#include "platform/core/LastError.h"
#include "platform/files/FileIo.h"
#include "platform/files/MappingOnFile.h"

namespace ORN_dicom {

namespace {
// Brings a file's bytes into one block, parses preamble, meta group and data set out of it in that
// order, and gives the block back before the load returns. The block is filled either by
// overlapped reads or by a mapped view, and the virtualMemory flag that picks the source must also
// accompany the buffer to its release. The meta group has to come first: its transfer syntax
// selects the factory for the data set, and its length tells where the data set starts. Loaders
// answer with a text, empty on success.
constexpr uint32_t kPiece = 1024 * 1024;
// The error code by which ReadFile says that an overlapped read has started but not finished; it
// is not a failure.
constexpr uint32_t kIoPending = 997;
// Bytes a header load tries first, in the hope that everything in front of the pixel data lies
// within them.
constexpr uint64_t kHeaderGuess = 102400;

// The readers take 32-bit counts.
uint32_t Count32(uint64_t n) { return n > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(n); }
}  // namespace

std::string TanDicomFileObject::LoadFromFileViaMemory(const std::string& fileName, bool skip) {
  return LoadFromFileInMemory(fileName, true, skip);
}
std::string TanDicomFileObject::LoadFromFileViaMemoryAlt(const std::string& fileName, bool skip) {
  return LoadFromFileInMemory(fileName, true, skip);
}
std::string TanDicomFileObject::LoadHeaderFromFileViaMemory(const std::string& fileName, bool skip) {
  return LoadHeaderFromFileInMemory(fileName, true, skip);
}

// The flag must be the one the buffer was loaded with, as a block and a view are given back by
// different calls. A null buffer is accepted, so a failed load can come through here too.
void TanDicomFileObject::ReleaseBuffer(unsigned char*& buffer, uint64_t& count, bool virtualMemory) {
  if (buffer != nullptr) {
    if (virtualMemory) ORN_std::TanMSVirtualMemoryAlloc().Free(buffer);
    else platform::UnmapViewOnFile(buffer);
  }
  buffer = nullptr;
  count = 0;
}

// On entry count is an upper limit, with 0 meaning the whole file; on success it becomes the
// number of bytes read. With a limit of 102400, a file of 50000 bytes gives 50000. On failure
// buffer is null and count keeps its entry value.
bool TanDicomFileObject::ReadFileToVirtualMemory(unsigned char*& buffer, uint64_t& count, const std::string& fileName) {
  buffer = nullptr;
  const platform::FileHandle file =
      platform::CreateFile(fileName, platform::access::GenericRead, platform::share::Read,
                           platform::Disposition::OpenExisting, platform::kFileFlagOverlapped);
  if (file == platform::kInvalidFileHandle) return false;
  struct Close {
    platform::FileHandle file;
    ~Close() {
      // MapFile builds its message from the last error after this destructor has run, so closing
      // the file must not replace the code.
      const uint32_t error = platform::GetLastError();
      platform::CloseFile(file);
      platform::SetLastError(error);
    }
  } close{file};
  int64_t fileSize = 0;
  if (!platform::GetFileSize(file, &fileSize) || fileSize <= 0) return false;
  uint64_t size = static_cast<uint64_t>(fileSize);
  if (count != 0) size = std::min(size, count);
  ORN_std::TanMSVirtualMemoryAlloc allocator;
  auto* block = static_cast<unsigned char*>(allocator.Allocate(size));
  uint64_t position = 0;
  while (position < size) {
    platform::Overlapped record;
    // An overlapped handle keeps no file position, so each read has to carry its own offset.
    record.offset = position;
    // A file of 2.5 MiB is read as 1 MiB, 1 MiB and 0.5 MiB.
    const auto piece = static_cast<uint32_t>(std::min<uint64_t>(size - position, kPiece));
    // The read may complete at once or stay pending; in the second case GetOverlappedResult waits
    // for it, so record and the block are not left while the system still writes to them.
    if (!platform::ReadFile(file, block + position, piece, nullptr, &record)) {
      if (platform::GetLastError() != kIoPending || !platform::GetOverlappedResult(file, &record, nullptr, true))
        break;
    }
    // A piece that moves nothing (the file shrank under us) ends the read: repeating it waited
    // for ever.
    if (record.transferred == 0) break;
    // Advancing by the bytes moved, not by the piece asked for, lets a short read go on where it
    // stopped.
    position += record.transferred;
  }
  // All or nothing: a partly filled block is freed and never reaches the caller.
  if (position != size) {
    allocator.Free(block);
    return false;
  }
  buffer = block;
  count = size;
  return true;
}

// Takes and returns count as ReadFileToVirtualMemory does, but the bytes are a read-only view that
// must not be written to.
bool TanDicomFileObject::MapFileView(unsigned char*& buffer, uint64_t& count, const std::string& fileName) {
  buffer = nullptr;
  const platform::FileHandle file = platform::CreateFile(fileName, platform::access::GenericRead,
                                                         platform::share::Read, platform::Disposition::OpenExisting, 0);
  if (file == platform::kInvalidFileHandle) return false;
  int64_t fileSize = 0;
  bool ok = platform::GetFileSize(file, &fileSize) && fileSize > 0;
  if (ok) {
    uint64_t size = static_cast<uint64_t>(fileSize);
    if (count != 0) size = std::min(size, count);
    const platform::MappingOnFileHandle mapping = platform::CreateMappingOnFile(file, platform::page::ReadOnly, size);
    void* view = nullptr;
    if (mapping != platform::kNoMappingOnFile) {
      view = platform::MapViewOnFile(mapping, platform::view_access::Read, 0, size);
      // The view keeps the mapping alive by itself, so both handles can be closed while the view
      // is in use.
      platform::CloseMappingOnFile(mapping);
    }
    ok = view != nullptr;
    if (ok) {
      buffer = static_cast<unsigned char*>(view);
      count = size;
    }
  }
  const uint32_t error = platform::GetLastError();
  platform::CloseFile(file);
  platform::SetLastError(error);
  return ok;
}

bool TanDicomFileObject::MapFileToMemory(unsigned char*& buffer, uint64_t& count, const std::string& fileName,
                                         bool virtualMemory) {
  return virtualMemory ? ReadFileToVirtualMemory(buffer, count, fileName) : MapFileView(buffer, count, fileName);
}

// On success the caller owns the buffer and must release it; on any failure it is released here
// and the text is not empty. The size is tested before the preamble is looked at, so a very short
// file is not read past its end.
std::string TanDicomFileObject::MapFile(const std::string& fileName, bool virtualMemory, unsigned char*& buffer,
                                        uint64_t& count, bool skip) {
  Clear();
  std::string result;
  // Resets the code so that an error left by an earlier call is not reported for this file.
  platform::SetLastError(0);
  if (!MapFileToMemory(buffer, count, fileName, virtualMemory)) {
    // No error code (a file of 0 bytes) has no message of its own.
    const uint32_t error = platform::GetLastError();
    const std::string system = error != 0 ? GetSystemErrorTextW(error) : std::string();
    result = !system.empty() ? system + " (" + fileName + ")."
                             : "Unable to open the file \"" + fileName + "\" to read.";
  } else if (count < TanPreamble::kSize || !TanPreamble(buffer).IsDicm()) {
    result = "Preamble of the file \"" + fileName + "\" does not correspond with DICOM 3.0.";
  } else {
    FPreamble.ReadFromMemory(buffer);
    // The meta group is explicit VR little endian whatever syntax the data set has.
    TanIODFactory meta(TransferSyntaxKind::ExplicitLittle, 50);
    uint32_t metaCount = Count32(count - TanPreamble::kSize);
    meta->FLowestTag = tag::FileMetaInformationGroupLength;
    if (!meta->ReadFromMemoryUntilTag(FMetaGroup, buffer + TanPreamble::kSize, metaCount, 0x0002, 0xFFFF, skip))
      result = "Unable to read a header of the file \"" + fileName + "\" (" + meta->GetLastMessage() + ").";
  }
  if (!result.empty()) ReleaseBuffer(buffer, count, virtualMemory);
  return result;
}

// Needs the meta group that MapFile has read. Sets FKind and hands back the UID itself, since
// several UIDs can share one kind, as with lossy JPEG.
std::string TanDicomFileObject::TakeKindFromMeta(const std::string& fileName, std::string& uid) {
  iDDE* ts = FMetaGroup.Find(tag::TransferSyntaxUID);
  if (ts == nullptr) return "Transfer Syntax UID is not presented for the file \"" + fileName + "\" .";
  uid = ts->GetString();
  FKind = KindFromTransferSyntax(uid);
  if (FKind == TransferSyntaxKind::Unsupported)
    return "The file \"" + fileName + "\" has an unsupported representation type (" + uid + ") .";
  return "";
}

// Gives a loaded buffer back however the load ends; ReleaseBuffer clears it, so a buffer
// released early along the way is not released twice.
struct TanDicomFileObject::BufferRelease {
  // References, so that when a header load replaces its buffer, the replacement is what gets
  // released.
  unsigned char*& buffer;
  uint64_t& count;
  bool virtualMemory;
  ~BufferRelease() { ReleaseBuffer(buffer, count, virtualMemory); }
};

std::string TanDicomFileObject::LoadFromFileInMemory(const std::string& fileName, bool virtualMemory, bool skip) {
  unsigned char* buffer = nullptr;
  uint64_t count = 0;
  std::string result = MapFile(fileName, virtualMemory, buffer, count, skip);
  if (!result.empty()) return result;
  // The buffer goes when this method returns, so nothing kept in the object may point into it.
  const BufferRelease release{buffer, count, virtualMemory};
  std::string uid;
  result = TakeKindFromMeta(fileName, uid);
  if (!result.empty()) return result;
  const uint64_t offset = uint64_t{TanPreamble::kSize} + FMetaGroup.GetLength();
  // Without this test the unsigned subtraction would wrap when the file ends within or right after
  // the meta group. Here 0 remaining bytes skip the read and leave an empty data set, which counts
  // as success.
  uint32_t remaining = offset < count ? Count32(count - offset) : 0;
  TanIODFactory content(FKind, 50);
  FDataSet.SetTransferSyntaxUID(uid);
  if (remaining > 0 && !content->ReadFromMemory(FDataSet, buffer + offset, remaining, skip))
    return "Unable to read a content of the file \"" + fileName + "\" (" + content->GetLastMessage() + ").";
  FFileName = fileName;
  return "";
}

// Reads up to group 7FE0 in at most two tries: the first bytes of the file, then a larger part.
// The meta group is parsed only once, so offset holds for both tries.
std::string TanDicomFileObject::LoadHeaderFromFileInMemory(const std::string& fileName, bool virtualMemory,
                                                           bool skip) {
  unsigned char* buffer = nullptr;
  uint64_t count = kHeaderGuess;
  std::string result = MapFile(fileName, virtualMemory, buffer, count, skip);
  if (!result.empty()) return result;
  const BufferRelease release{buffer, count, virtualMemory};
  std::string uid;
  result = TakeKindFromMeta(fileName, uid);
  if (!result.empty()) return result;
  const uint64_t offset = uint64_t{TanPreamble::kSize} + FMetaGroup.GetLength();
  uint32_t remaining = offset < count ? Count32(count - offset) : 0;
  TanIODFactory first(FKind, 50);
  FDataSet.SetTransferSyntaxUID(uid);
  if (first->ReadFromMemoryUntilTag(FDataSet, buffer + offset, remaining, 0x7FE0, 0x0000, skip)) {
    FFileName = fileName;
    return "";
  }
  // Too few bytes brought in: once more up to the first fragment the index records, or the
  // whole file without an index.
  FDataSet.Clear();
  FDataSet.SetTransferSyntaxUID(uid);
  // Stays 0, the whole file, unless the index gives a first fragment. Index offsets count from the
  // start of the file, so the value serves directly as a byte count.
  uint64_t limit = 0;
  {
    TanPrivatePixelDataInfo index(*this);
    if (!index.FFrames.IsEmpty() && !index.FFrames.First().IsEmpty()) limit = index.FFrames.First().GetFrameOffset();
  }
  // An index that points before the data set is of no use: the whole file then.
  if (limit != 0 && limit <= offset) limit = 0;
  // Must precede both the new limit, as it sets count to 0, and the next read, which overwrites
  // the buffer pointer and would lose the old block.
  ReleaseBuffer(buffer, count, virtualMemory);
  count = limit;
  // Composed now from the first reader's message; the same text is returned whichever part of the
  // second try fails.
  const std::string failure =
      "Unable to read a content of the file \"" + fileName + "\" (" + first->GetLastMessage() + ").";
  // Calls the readers directly because MapFile would clear the object and with it the meta group
  // already parsed. A count that ends at or before offset holds no data set bytes and is refused.
  if (!(virtualMemory ? ReadFileToVirtualMemory(buffer, count, fileName) : MapFileView(buffer, count, fileName)) ||
      count <= offset) {
    FDataSet.Clear();
    return failure;
  }
  remaining = Count32(count - offset);
  TanIODFactory second(FKind, 50);
  if (!second->ReadFromMemoryUntilTag(FDataSet, buffer + offset, remaining, 0x7FE0, 0x0000, skip)) return failure;
  FFileName = fileName;
  return "";
}

}  // namespace ORN_dicom
