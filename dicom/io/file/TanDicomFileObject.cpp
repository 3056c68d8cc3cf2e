/*
 * Reads a DICOM file from disk, a stream or a memory block into one object, giving back an error
 * text that is empty on success. File loads wrap the file in a stream and join the stream path;
 * memory blocks have a parallel path. Both run in a fixed order: clear the old content, check the
 * preamble, read the meta group, take the transfer syntax from it, then decode the data set with a
 * reader built for that syntax. The order matters because the meta group alone tells how the data
 * set is encoded.
 */
#include "dicom/io/file/TanDicomFileObject.h"

#include <istream>

#include "base/memory/TanIMalloc.h"
#include "components/tagbook/TagNames.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/io/iod/TanDDEFactory.h"
#include "platform/files/FileReadBuffer.h"

namespace ORN_dicom {

namespace {
constexpr uint32_t kMetaFirstTag = tag::FileMetaInformationGroupLength;
}  // namespace

TanDicomFileObject::TanDicomFileObject() { FMetaGroup.SetTransferSyntaxKind(TransferSyntaxKind::ExplicitLittle); }

TanDicomFileObject::~TanDicomFileObject() { Clear(); }

// Leaves FKeepPreamble alone: LoadForRewrite sets it before ReadStream calls this.
void TanDicomFileObject::Clear() {
  FMetaGroup.Clear();
  FDataSet.Clear();
  // Drops the link to a source file, so that a whole load after LoadForRewrite has no tail to
  // copy.
  FTail = {};
  FPassedOverPixelLength = 0;
  // Asks the process allocator to hand unused heap memory back to the system; this runs at the
  // start of each read as well as on destruction.
  if (platform::ITaskAllocator* malloc = ORN_std::TanIMalloc::Process().Get()) malloc->HeapMinimize();
}

TransferSyntaxKind TanDicomFileObject::KindFromTransferSyntax(const std::string& uid) {
  // Trims bytes up to 32 at both ends, since a UID of odd length is padded with a NUL:
  // "1.2.840.10008.1.2" is stored in 18 bytes and looked up as 17. The unsigned casts keep bytes
  // above 127 from comparing as negative and being trimmed. Blank text gives an empty string.
  std::size_t b = 0, e = uid.size();
  while (b < e && static_cast<unsigned char>(uid[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(uid[e - 1]) <= 32) --e;
  return TanIOD::KindOfUID(uid.substr(b, e - b));
}

TransferSyntaxKind TanDicomFileObject::GetTransferSyntaxKind() {
  // The meta group is searched only while the kind is unknown; a kind once found is kept, even if
  // the element changes later.
  if (FKind == TransferSyntaxKind::Unsupported) {
    if (iDDE* ts = FMetaGroup.Find(tag::TransferSyntaxUID)) FKind = KindFromTransferSyntax(ts->GetString());
  }
  return FKind;
}

std::string TanDicomFileObject::GetModality() const {
  iDDE* e = FDataSet.Find(tag::Modality);
  return e != nullptr ? e->GetString() : std::string();
}

bool TanDicomFileObject::HasContent() const { return !FDataSet.IsEmpty() && FDataSet.IsSuccess(); }

std::string TanDicomFileObject::LoadFromFile(const std::string& fileName, bool skip) {
  return LoadFile(fileName, skip, false);
}
std::string TanDicomFileObject::LoadHeaderFromFile(const std::string& fileName, bool skip) {
  return LoadFile(fileName, skip, true);
}
// The header flag stays false, so elements behind the pixel data are still read.
std::string TanDicomFileObject::LoadWithoutPixelValue(const std::string& fileName, bool skip) {
  return LoadFile(fileName, skip, false, true);
}
std::string TanDicomFileObject::ReadFromStream(std::istream& in, bool skip) { return ReadStream(in, skip, false); }
std::string TanDicomFileObject::ReadHeaderFromStream(std::istream& in, bool skip) {
  return ReadStream(in, skip, true);
}
std::string TanDicomFileObject::ReadFromMemory(const void* buffer, uint32_t count, bool skip) {
  return ReadMemory(buffer, count, skip, false);
}
std::string TanDicomFileObject::ReadHeaderFromMemory(const void* buffer, uint32_t count, bool skip) {
  return ReadMemory(buffer, count, skip, true);
}

std::string TanDicomFileObject::LoadFile(const std::string& fileName, bool skip, bool header,
                                         bool passOverPixelValue) {
  // The readers ask for the position element by element: this buffer answers without asking
  // the system each time.
  platform::FileReadBuffer buffer(fileName);
  if (!buffer.IsOpen()) return "Cannot open the file \"" + fileName + "\".";
  std::istream in(&buffer);
  std::string result = ReadStream(in, skip, header, passOverPixelValue);
  // Set after the read, because ReadStream empties the name on success.
  if (result.empty()) FFileName = fileName;
  return result;
}

std::string TanDicomFileObject::ReadStream(std::istream& in, bool skip, bool header, bool passOverPixelValue) {
  // Comes before any check, so a failed read also loses the previous content.
  Clear();
  if (!in.good()) return "Input stream is not good.";
  // The end is found once, before anything is buffered; the readers below take it from here
  // instead of seeking to it (each seek would drop the stream's buffer).
  std::streamoff end = -1;
  if (const std::streamoff first = in.tellg(); first >= 0) {
    // The seek to the end gives the position itself: no query after it.
    end = in.rdbuf()->pubseekoff(0, std::ios::end, std::ios::in);
    if (end < 0) in.setstate(std::ios::failbit);  // as seekg would
    // Finding the end moved the shared read position; the preamble must be read from where the
    // caller left it.
    in.seekg(first);
  }
  FPreamble.ReadFromStream(in);
  if (!FPreamble.IsDicm()) return "Preamble does not correspond with DICOM 3.0.";
  {
    TanIODFactory meta(TransferSyntaxKind::ExplicitLittle, 50);
    uint32_t count = 0xFFFFFFFFu;
    meta->FLowestTag = kMetaFirstTag;
    meta->FKnownStreamEnd = end;
    // Takes elements up to (0002,FFFF), leaving the stream at the first element of the data set.
    if (!meta->ReadFromStreamUntilTag(FMetaGroup, in, count, 0x0002, 0xFFFF, skip))
      return std::string("Unable to read a header (") + meta->GetLastMessage() + ").";
  }
  iDDE* ts = FMetaGroup.Find(tag::TransferSyntaxUID);
  if (ts == nullptr) return "Transfer Syntax UID is not presented.";
  const std::string uid = ts->GetString();
  FKind = KindFromTransferSyntax(uid);
  if (FKind == TransferSyntaxKind::Unsupported) return "Unsupported representation type (" + uid + ").";
  const std::streamoff at = in.tellg();
  const std::streamoff remaining = at < 0 || end < 0 ? 0 : end - at;
  // A file that ends with its meta group is a success with an empty data set.
  if (remaining <= 0) {
    FFileName.clear();
    return "";
  }
  TanIODFactory content(FKind, 50);
  content->FKnownStreamEnd = end;
  // Only native pixel data; encapsulated fragments are read as always.
  content->FPassOverPixelValue = passOverPixelValue && FKind <= TransferSyntaxKind::ExplicitBig;
  FDataSet.SetTransferSyntaxUID(uid);
  // Capped instead of merely cast: 5 GiB left would wrap to 1 GiB, while the cap gives 4294967295.
  uint32_t count = remaining > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(remaining);
  // A header read stops before (7FE0,0010), and LoadForRewrite relies on the stream standing there
  // afterwards.
  const bool ok = header ? content->ReadFromStreamUntilTag(FDataSet, in, count, 0x7FE0, 0x0000, skip)
                         : content->ReadFromStream(FDataSet, in, count, skip);
  if (!ok) return std::string("Unable to read a content (") + content->GetLastMessage() + ").";
  FPassedOverPixelLength = content->FPassedOverLength;
  FFileName.clear();
  return "";
}

std::string TanDicomFileObject::ReadPreambleAndMetaFromMemory(const void* buffer, uint32_t count, bool skip,
                                                              uint32_t& offset) {
  Clear();
  // The size check also keeps the subtraction for metaCount from wrapping.
  if (buffer == nullptr || count < TanPreamble::kSize) return "Preamble does not correspond with DICOM 3.0.";
  FPreamble.ReadFromMemory(buffer);
  if (!FPreamble.IsDicm()) return "Preamble does not correspond with DICOM 3.0.";
  TanIODFactory meta(TransferSyntaxKind::ExplicitLittle, 50);
  // Goes in as the bytes available and comes back as the bytes consumed. With a 132-byte preamble,
  // a block of 1000 passes 868; if the meta group takes 200, offset becomes 332 and ReadMemory has
  // 668 left.
  uint32_t metaCount = count - TanPreamble::kSize;
  meta->FLowestTag = kMetaFirstTag;
  if (!meta->ReadFromMemoryUntilTag(FMetaGroup, static_cast<const unsigned char*>(buffer) + TanPreamble::kSize,
                                    metaCount, 0x0002, 0xFFFF, skip))
    return std::string("Unable to read a header (") + meta->GetLastMessage() + ").";
  // The data set starts where the meta read stopped: dropped elements count too.
  offset = TanPreamble::kSize + metaCount;
  return "";
}

std::string TanDicomFileObject::ReadMemory(const void* buffer, uint32_t count, bool skip, bool header) {
  uint32_t offset = 0;
  std::string result = ReadPreambleAndMetaFromMemory(buffer, count, skip, offset);
  if (!result.empty()) return result;
  iDDE* ts = FMetaGroup.Find(tag::TransferSyntaxUID);
  if (ts == nullptr) return "Transfer Syntax UID is not presented.";
  const std::string uid = ts->GetString();
  FKind = KindFromTransferSyntax(uid);
  if (FKind == TransferSyntaxKind::Unsupported) return "Unsupported representation type (" + uid + ") .";
  TanIODFactory content(FKind, 50);
  FDataSet.SetTransferSyntaxUID(uid);
  // Here the count alone bounds the reader, so no stream end is set as in ReadStream.
  uint32_t remaining = count - offset;
  const auto* start = static_cast<const unsigned char*>(buffer) + offset;
  const bool ok = header ? content->ReadFromMemoryUntilTag(FDataSet, start, remaining, 0x7FE0, 0x0000, skip)
                         : content->ReadFromMemory(FDataSet, start, remaining, skip);
  if (!ok) return std::string("Unable to read a content (") + content->GetLastMessage() + ").";
  FFileName.clear();
  return "";
}

}  // namespace ORN_dicom
