// Writing a file object back as a Part 10 file: through a stream, one buffer written in
// pieces, a file mapping, or into a caller's memory block.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/memory/TanMSVirtualMemoryAlloc.h"
#include "components/tagbook/TagNames.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/elements/factory/MakeElement.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/io/file/TanMappedWindowBuffer.h"
#include "platform/files/SafeFileWrite.h"
#include "dicom/io/iod/TanDDEFactory.h"
#include "platform/core/LastError.h"
#include "platform/core/SystemMessage.h"
#include "platform/files/FileIo.h"
#include "platform/files/MappingOnFile.h"

namespace ORN_dicom {

namespace {
constexpr uint32_t kPiece = 0x100000;
constexpr uint32_t kIoPending = 997;
// The texts of a save that fails: the file cannot be opened, or its writing fails.
constexpr const char* kSaveFailed = "Error occured while saving.";
std::string CannotOpenForSaving(const std::string& name) {
  return "Cannot open the file \"" + name + "\" for saving.";
}
constexpr const char* kImplementationClassUID = "2.25.40263187551.0.20041017";
// The writers that fill one buffer with the whole file do not take pixel data left in the
// source file by LoadForRewrite: the buffer would hold all of it.
constexpr const char* kTailInFile = "The pixel data is left in the source file; it is written only through a stream.";

std::string Trimmed(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

std::string TextOf(const TanIOD& set, uint32_t tag) {
  const int32_t i = set.IndexOf(tag);
  return i < 0 ? std::string() : set.At(static_cast<uint32_t>(i))->GetString();
}

// The set's encoded size in 64 bits: the set's own 32-bit length stops short of a set of 4 GiB
// or more, and a buffer sized by it would be too small for what CopyTo fills in.
uint64_t EncodedSize(const TanIOD& set) {
  uint64_t size = 0;
  for (uint32_t i = 0; i < set.Count(); ++i) size += set.At(i)->Size();
  return size;
}

// Appends or inserts an element the factory made; an element it did not make, or one that
// is not valid, never reaches the set.
void Add(TanIOD& set, iDDE* e, bool insert) {
  if (e == nullptr) throw std::runtime_error("Cannot make the file meta information.");
  if (!e->IsValid() || !(insert ? set.Insert(e) : set.Append(e))) {
    delete e;
    throw std::runtime_error("Cannot make the file meta information.");
  }
}
// A block of virtual memory the whole file is filled into, given back when it goes.
class VirtualBlock {
 public:
  explicit VirtualBlock(uint64_t size)
      : FData(static_cast<unsigned char*>(ORN_std::TanMSVirtualMemoryAlloc().Allocate(size))) {}
  ~VirtualBlock() { ORN_std::TanMSVirtualMemoryAlloc().Free(FData); }
  VirtualBlock(const VirtualBlock&) = delete;
  VirtualBlock& operator=(const VirtualBlock&) = delete;
  unsigned char* Data() const { return FData; }

 private:
  unsigned char* FData;
};

}  // namespace

std::function<bool(uint64_t)> TanDicomFileObject::FWriteFaultHook;

std::string TanDicomFileObject::GetSystemErrorTextA(uint32_t code) { return platform::SystemMessage(code); }

std::string TanDicomFileObject::GetSystemErrorTextW(uint32_t code) {
  std::string text = platform::SystemMessage(code);
  const std::size_t crlf = text.find("\r\n");
  if (crlf != std::string::npos) text.erase(crlf, 2);
  return text;
}

uint32_t TanDicomFileObject::GetEncodedSize() const {
  return TanPreamble::kSize + FMetaGroup.GetLength() + FDataSet.GetLength();
}

void TanDicomFileObject::BuildDefaultMetaGroup() {
  TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
  static const unsigned char kVersion[2] = {0x00, 0x01};
  const std::string sopClass = TextOf(FDataSet, tag::SOPClassUID);
  const std::string sopInstance = TextOf(FDataSet, tag::SOPInstanceUID);
  const std::string uid = FDataSet.GetTransferSyntaxUID();
  iDDEFactory& f = *factory;
  Add(FMetaGroup, MakeElement<tag::FileMetaInformationVersion>(f, std::span<const uint8_t>(kVersion)), false);
  // An empty UID gives the element without a value.
  Add(FMetaGroup,
      sopClass.empty() ? MakeElement<tag::MediaStorageSOPClassUID>(f)
                       : MakeElement<tag::MediaStorageSOPClassUID>(f, sopClass),
      false);
  Add(FMetaGroup,
      sopInstance.empty() ? MakeElement<tag::MediaStorageSOPInstanceUID>(f)
                          : MakeElement<tag::MediaStorageSOPInstanceUID>(f, sopInstance),
      false);
  Add(FMetaGroup, MakeElement<tag::TransferSyntaxUID>(f, uid), false);
  Add(FMetaGroup, MakeElement<tag::ImplementationClassUID>(f, kImplementationClassUID), false);
  Add(FMetaGroup, MakeElement<tag::ImplementationVersionName>(f, "ORN_V3"), false);
  Add(FMetaGroup, MakeElement<tag::SourceApplicationEntityTitle>(f, "No AETitle"), false);
  const uint32_t length = FMetaGroup.GetLength();
  Add(FMetaGroup, MakeElement<tag::FileMetaInformationGroupLength>(f, length), true);
}

// A data set without a transfer syntax would be written and reported as saved although no
// reader can open the result (a data set of unknown encoding): such writes are refused with a
// text instead. An empty meta group is given the default one by the writers that build it
// (buildMeta); the stream and memory writers write whatever it holds ("DICM" followed directly
// by the data set).
bool TanDicomFileObject::CheckWritable(bool buildMeta) {
  const TransferSyntaxKind kind = FDataSet.GetTransferSyntaxKind();
  if (kind == TransferSyntaxKind::Unsupported || kind > TransferSyntaxKind::LossyJpeg) {
    FLastError = "The data set has no transfer syntax the file can be written in.";
    return false;
  }
  if (buildMeta && FMetaGroup.IsEmpty()) BuildDefaultMetaGroup();
  return true;
}

void TanDicomFileObject::FillBuffer(unsigned char* target) const {
  if (FKeepPreamble) FPreamble.WriteHeldToMemory(target);
  else TanPreamble::WriteToMemory(target);
  FMetaGroup.CopyTo(target + TanPreamble::kSize);
  FDataSet.CopyTo(target + TanPreamble::kSize + FMetaGroup.GetLength());
}

void TanDicomFileObject::WriteParts(std::ostream& out, bool holes) const {
  if (FKeepPreamble) FPreamble.WriteHeldToStream(out);
  else TanPreamble::WriteToStream(out);
  FMetaGroup.WriteTo(out);
  FDataSet.WriteTo(out);
  if (out.good() && !CopyTail(out, holes)) out.setstate(std::ios::badbit);
}

bool TanDicomFileObject::SaveToStream(std::ostream& out) { return WriteStream(out, false); }

bool TanDicomFileObject::WriteStream(std::ostream& out, bool holes) {
  if (!out.good()) {
    FLastError = "Output stream is not good.";
    return false;
  }
  if (!CheckWritable(false)) return false;
  WriteParts(out, holes);
  bool ok = !out.bad() && !out.fail();
  if (ok) {
    out.flush();
    ok = !out.bad() && !out.fail();
  }
  if (ok) FLastError.clear();
  else
    FLastError = kSaveFailed;
  return ok;
}

bool TanDicomFileObject::SaveToFile(const std::string& fileName) {
  const std::string name = Trimmed(fileName).empty() ? FFileName : fileName;
  platform::SafeFileWrite temporary(name);
  if (!WriteToTemporary(temporary)) return false;
  if (!temporary.Commit()) {
    FLastError = kSaveFailed;
    return false;
  }
  return true;
}

bool TanDicomFileObject::WriteToTemporary(platform::SafeFileWrite& temporary) {
  const std::string& name = temporary.Target();
  if (!CheckWritable(false)) return false;
  if (!temporary.CreateClosed()) {
    FLastError = CannotOpenForSaving(name);
    return false;
  }
  bool ok = false;
  {
    // A reused file is written over, not emptied first (which would free its blocks), and cut
    // at the new end once written; its old bytes would show through holes, so it gets none.
    const bool reused = temporary.Reused();
    std::ofstream out(temporary.Name(), std::ios::binary | (reused ? std::ios::in | std::ios::out : std::ios::trunc));
    if (out.bad() || out.fail()) {
      FLastError = CannotOpenForSaving(name);
      return false;
    }
    ok = WriteStream(out, !reused);
    // The failing write's reason (a full disk) stays the last error for the caller.
    if (!ok) platform::SetLastErrorFromErrno();
    if (ok && FWriteFaultHook && !FWriteFaultHook(0)) ok = false;
    const std::streamoff end = ok && reused ? static_cast<std::streamoff>(out.tellp()) : 0;
    out.close();
    if (ok && (out.fail() || end < 0)) {
      platform::SetLastErrorFromErrno();
      ok = false;
    }
    if (ok && reused) {
      std::error_code error;
      std::filesystem::resize_file(temporary.Name(), static_cast<uintmax_t>(end), error);
      ok = !error;
    }
    if (!ok) FLastError = kSaveFailed;
  }
  if (!ok) temporary.Discard();
  return ok;
}

bool TanDicomFileObject::WriteBytesToTemporary(platform::SafeFileWrite& temporary, const void* bytes,
                                               std::size_t size, std::string& error) {
  if (!temporary.CreateClosed()) {
    error = CannotOpenForSaving(temporary.Target());
    return false;
  }
  // Only a new temporary is written through its own descriptor: a spare's file taken over
  // (Reused) is written by name, over its old bytes (WriteToTemporary).
  bool ok = !temporary.Reused() && temporary.Write(bytes, size);
  if (ok && FWriteFaultHook && !FWriteFaultHook(0)) ok = false;
  if (!ok) {
    error = kSaveFailed;
    temporary.Discard();
  }
  return ok;
}

bool TanDicomFileObject::Save(bool asynchronous) {
  if (FFileName.empty()) return false;
  return SaveAs(FFileName, asynchronous);
}

bool TanDicomFileObject::SaveAs(const std::string& fileName, bool asynchronous) {
  CreateFolders(fileName);
  return asynchronous ? WriteAsynchronous(fileName) : WriteMapped(fileName);
}

bool TanDicomFileObject::CreateFolders(const std::string& fileName) {
  const std::size_t slash = fileName.find_last_of('/');
  if (slash == std::string::npos) return true;
  const std::string folders = fileName.substr(0, slash);
  std::string path;
  std::size_t start = 0;
  bool first = true;
  while (start <= folders.size()) {
    std::size_t end = folders.find('/', start);
    if (end == std::string::npos) end = folders.size();
    const std::string part = folders.substr(start, end - start);
    path += part;
    // A leading "/" is the root, which exists, as a drive such as "C:" does.
    if (!(first && part.empty())) {
      std::error_code ec;
      if (!std::filesystem::is_directory(path, ec)) {
        std::filesystem::create_directory(path, ec);
        if (ec || !std::filesystem::is_directory(path, ec)) return false;
      }
    }
    first = false;
    path += '/';
    start = end + 1;
  }
  return true;
}

bool TanDicomFileObject::WriteAsynchronous(const std::string& fileName) {
  FLastError.clear();
  platform::SafeFileWrite temporary(fileName);
  const platform::FileHandle file = temporary.Create(platform::access::GenericRead | platform::access::GenericWrite,
                                                     platform::kFileFlagOverlapped);
  if (file == platform::kInvalidFileHandle) {
    FLastError = GetSystemErrorTextA(platform::GetLastError());
    return false;
  }
  if (!CheckWritable(true)) return false;
  if (HasSourceTail()) {
    FLastError = kTailInFile;
    return false;
  }
  const uint64_t size = TanPreamble::kSize + EncodedSize(FMetaGroup) + EncodedSize(FDataSet);
  const VirtualBlock buffer(size);
  FillBuffer(buffer.Data());
  uint64_t position = 0;
  while (position < size) {
    platform::Overlapped record;
    record.offset = position;
    const auto piece = static_cast<uint32_t>(std::min<uint64_t>(size - position, kPiece));
    bool written;
    if (FWriteFaultHook && !FWriteFaultHook(position)) {
      platform::SetLastError(platform::err::DiskFull);
      written = false;
    } else {
      written = platform::WriteFile(file, buffer.Data() + position, piece, nullptr, &record);
    }
    if (!written) {
      const uint32_t error = platform::GetLastError();
      if (error != kIoPending || !platform::GetOverlappedResult(file, &record, nullptr, true)) {
        FLastError = GetSystemErrorTextW(error != kIoPending ? error : record.status);
        break;
      }
    }
    // A piece that moved nothing would never finish the loop.
    if (record.transferred == 0) break;
    position += record.transferred;
  }
  if (position != size) {
    if (FLastError.empty()) FLastError = "Error of asynchronous writting operation.";
    return false;
  }
  if (!temporary.Commit()) {
    FLastError = GetSystemErrorTextA(platform::GetLastError());
    if (FLastError.empty()) FLastError = "Internal error occured while asynchronous writting operation.";
    return false;
  }
  return true;
}

bool TanDicomFileObject::WriteMapped(const std::string& fileName) {
  FLastError.clear();
  platform::SafeFileWrite temporary(fileName);
  const platform::FileHandle file =
      temporary.Create(platform::access::GenericRead | platform::access::GenericWrite, 0);
  if (file == platform::kInvalidFileHandle) {
    FLastError = GetSystemErrorTextA(platform::GetLastError());
    return false;
  }
  if (!CheckWritable(true)) return false;
  const uint64_t size = TanPreamble::kSize + EncodedSize(FMetaGroup) + EncodedSize(FDataSet) + FTail.WrittenLength();
  // The blocks are reserved before the mapping is written: a page of a mapping that the disk
  // has no room for would end the process with SIGBUS. A file system that cannot reserve
  // gets the bytes through the handle instead, where a full disk is an error code.
  bool reserved;
  if (FWriteFaultHook && !FWriteFaultHook(0)) {
    platform::SetLastError(platform::err::DiskFull);
    reserved = false;
  } else {
    reserved = platform::ReserveFileSpace(file, size);
  }
  // The blocks, the mapping or a window that cannot be had fail the writer with its own message.
  static const char* const kMappedWriteFailed = "Internal error occured while synchronous writting operation.";
  if (!reserved) {
    if (platform::GetLastError() != platform::err::NotSupported) {
      FLastError = kMappedWriteFailed;
      return false;
    }
    return WriteThroughHandle(file, size) && CommitTemporary(temporary);
  }
  // The file is filled through one window of the mapping at a time, each unmapped before the
  // next, so that a large file is never resident in the process as a whole; the commit flushes
  // the whole file to the disk once.
  bool ok = false;
  const platform::MappingOnFileHandle mapping = platform::CreateMappingOnFile(file, platform::page::ReadWrite, size);
  if (mapping != platform::kNoMappingOnFile) {
    struct Close {
      platform::MappingOnFileHandle mapping;
      ~Close() { platform::CloseMappingOnFile(mapping); }
    } close{mapping};
    TanMappedWindowBuffer windows(mapping, size, TanMappedWindowBuffer::kWindow, FWriteFaultHook);
    std::ostream out(&windows);
    WriteParts(out);
    ok = windows.Finish() && out.good();
  }
  if (!ok) {
    FLastError = kMappedWriteFailed;
    return false;
  }
  return CommitTemporary(temporary);
}

bool TanDicomFileObject::CommitTemporary(platform::SafeFileWrite& temporary) {
  if (temporary.Commit()) return true;
  FLastError = GetSystemErrorTextW(platform::GetLastError());
  if (FLastError.empty()) FLastError = "Internal error occured while synchronous writting operation.";
  return false;
}

bool TanDicomFileObject::WriteThroughHandle(platform::FileHandle file, uint64_t size) {
  if (HasSourceTail()) {
    FLastError = kTailInFile;
    return false;
  }
  const VirtualBlock buffer(size);
  FillBuffer(buffer.Data());
  for (uint64_t position = 0; position < size;) {
    const auto piece = static_cast<uint32_t>(std::min<uint64_t>(size - position, kPiece));
    uint32_t moved = 0;
    if (!platform::WriteFile(file, buffer.Data() + position, piece, &moved, nullptr) || moved == 0) {
      FLastError = GetSystemErrorTextW(platform::GetLastError());
      if (FLastError.empty()) FLastError = kSaveFailed;
      return false;
    }
    position += moved;
  }
  return true;
}

bool TanDicomFileObject::WriteToMemory(void* block) {
  if (block == nullptr) return false;
  // The memory writer leaves the last error text as it was, whatever it refuses.
  const std::string lastError = FLastError;
  const bool writable = CheckWritable(false) && !HasSourceTail();
  FLastError = lastError;
  if (!writable) return false;
  try {
    FillBuffer(static_cast<unsigned char*>(block));
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace ORN_dicom
