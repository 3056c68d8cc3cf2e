// One DICOM Part 10 file in memory: the leading 132 bytes, the file meta group and the data
// set, read from a file, a stream or a memory block, whole or up to the pixel data. Every
// reading operation returns an error text, empty for success, and never throws for bad input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "base/memory/HeapAllocated.h"
#include "dicom/elements/dataset/TanIOD.h"
#include "dicom/io/file/TanPreamble.h"
#include "platform/files/FileHandle.h"

namespace platform {
class SafeFileWrite;
}

namespace ORN_dicom {

class TanEPDValue;

// File objects are made in large numbers, all of one size: they come from the private heap of
// their size.
class TanDicomFileObject : public nalloc::HeapAllocated<TanDicomFileObject> {
 public:
  TanDicomFileObject();
  ~TanDicomFileObject();
  TanDicomFileObject(const TanDicomFileObject&) = delete;
  TanDicomFileObject& operator=(const TanDicomFileObject&) = delete;

  std::string LoadFromFile(const std::string& fileName, bool skip);
  std::string LoadHeaderFromFile(const std::string& fileName, bool skip);
  // As LoadFromFile, except that a native pixel data value is not read: it is checked to lie
  // inside the file, and the data set holds the element empty. For taking attributes (the
  // records of a file set) at the cost of a header read; such an object is never written.
  std::string LoadWithoutPixelValue(const std::string& fileName, bool skip);
  std::string ReadFromStream(std::istream& in, bool skip);
  std::string ReadHeaderFromStream(std::istream& in, bool skip);
  std::string ReadFromMemory(const void* buffer, uint32_t count, bool skip);
  std::string ReadHeaderFromMemory(const void* buffer, uint32_t count, bool skip);

  // For a rewrite in place: as LoadFromFile, except that pixel data of kStreamedValue bytes
  // or more stays in the file; SaveToFile, SaveToStream and WriteMapped copy it, with all that
  // follows it, from the file in windows of 1 MiB, and the index counts it. That is native
  // pixel data, and encapsulated pixel data whose frames its item headers give alone (one
  // frame, or one fragment per frame); other encapsulated values are loaded whole. The file
  // must stay as it is until the write (a changed pixel data header or fragment layout fails
  // the write).
  // It also keeps the preamble (see KeepPreamble).
  std::string LoadForRewrite(const std::string& fileName, bool skip);
  // The writers write the 128 preamble bytes read last instead of zeros: a rewrite in place
  // of a user's file changes nothing the file set does not own (a TIFF/DICOM dual file keeps
  // its TIFF header). New files always get zeros.
  void KeepPreamble() { FKeepPreamble = true; }
  static constexpr uint32_t kStreamedValue = 64u << 20;
  // The pixel data and what follows it are left in the source file.
  bool HasSourceTail() const;

  void Clear();
  TransferSyntaxKind GetTransferSyntaxKind();
  std::string GetModality() const;
  bool HasContent() const;

  // Writing. Every file writer writes a temporary file in the target's folder and renames it
  // over the target only when the whole file is written and flushed, so a failed write leaves
  // an existing file as it was. The flag results leave the reason in FLastError.
  bool SaveToFile(const std::string& fileName);
  // The whole file into a new temporary beside the temporary's target, closed but neither
  // flushed nor renamed: the caller publishes it (with others through TanCommitBatch).
  bool WriteToTemporary(platform::SafeFileWrite& temporary);
  // A whole file's bytes (as WriteToMemory gives them) into a new temporary, as WriteToTemporary
  // writes one; it touches no object, so that another thread may write while this one reads the
  // next file. False with the writer's text in `error` (the last error gives the system's).
  static bool WriteBytesToTemporary(platform::SafeFileWrite& temporary, const void* bytes, std::size_t size,
                                    std::string& error);
  bool SaveToStream(std::ostream& out);
  bool Save(bool asynchronous);
  bool SaveAs(const std::string& fileName, bool asynchronous);
  static bool CreateFolders(const std::string& fileName);
  bool WriteAsynchronous(const std::string& fileName);
  bool WriteMapped(const std::string& fileName);
  bool WriteToMemory(void* block);
  uint32_t GetEncodedSize() const;
  static std::string GetSystemErrorTextA(uint32_t code);
  static std::string GetSystemErrorTextW(uint32_t code);

  // The private pixel-data index in (0002,0100) and (0002,0102).
  bool BuildPrivatePixelDataInfo();
  bool HasPixelData() const;
  // How many whole frames the pixel data holds: native, its value length (also when read
  // without the value or left in the source) over the bytes of one frame of Rows x Columns x
  // Samples per Pixel x Bits Allocated (a 4:2:2 YBR row: four samples per two columns);
  // encapsulated, its fragments (a frame takes one at least). -1 when that cannot be told (no
  // pixel data, no frame size).
  int64_t WholeFramesPresent();
  // Pixel data (7FE0,0010) at index 2 or later of the set.
  static bool HasPixelDataIn(const TanIOD& set);

  // Re-encoding into a transfer-syntax kind other than Unsupported (Lossless: lossless JPEG for
  // MONOCHROME images, RLE for the rest), directly or through explicit VR little endian; the
  // meta group follows. A failure leaves data set, meta group and kind as they were, the reason
  // in FLastError.
  bool ChangeTransferSyntax(TransferSyntaxKind kind, uint8_t quality);
  bool ConvertTo(TransferSyntaxKind kind, uint8_t quality);
  TransferSyntaxKind ResolveTargetKind(TransferSyntaxKind kind) const;
  // Moves every element of source into the data set, which keeps its identity.
  void ReplaceDataSet(TanIOD& source);

  // Loading through memory: the whole file, or only the bytes in front of its pixel data.
  std::string LoadFromFileViaMemory(const std::string& fileName, bool skip);
  std::string LoadFromFileViaMemoryAlt(const std::string& fileName, bool skip);
  std::string LoadHeaderFromFileViaMemory(const std::string& fileName, bool skip);
  // The same in either mode: set, overlapped reads into virtual memory; clear, a mapped view.
  std::string LoadFromFileInMemory(const std::string& fileName, bool virtualMemory, bool skip);
  std::string LoadHeaderFromFileInMemory(const std::string& fileName, bool virtualMemory, bool skip);

  // Test hook: called before each piece a file writer writes with the piece's file offset;
  // false makes that write fail as a full disk does.
  static std::function<bool(uint64_t offset)> FWriteFaultHook;

  static TransferSyntaxKind KindFromTransferSyntax(const std::string& uid);
  static TransferSyntaxKind TransferSyntaxKindOf(const std::string& uid) { return KindFromTransferSyntax(uid); }

  std::string FFileName;
  std::string FLastError;
  TransferSyntaxKind FKind = TransferSyntaxKind::Unsupported;
  TanPreamble FPreamble;
  TanIOD FMetaGroup;
  TanIOD FDataSet;

 private:
  std::string LoadFile(const std::string& fileName, bool skip, bool header, bool passOverPixelValue = false);
  std::string ReadStream(std::istream& in, bool skip, bool header, bool passOverPixelValue = false);
  std::string ReadMemory(const void* buffer, uint32_t count, bool skip, bool header);
  // Preamble and meta group; on success offset is where the data set starts.
  std::string ReadPreambleAndMetaFromMemory(const void* buffer, uint32_t count, bool skip, uint32_t& offset);

  // Refuses what cannot be read back; with buildMeta an empty meta group gets the default one.
  bool CheckWritable(bool buildMeta);
  void BuildDefaultMetaGroup();
  void FillBuffer(unsigned char* target) const;
  // Preamble, meta group and data set, as every stream writer puts them, then the bytes left
  // in the source file; with holes, windows of zeros are sought over instead of written.
  void WriteParts(std::ostream& out, bool holes = false) const;
  bool WriteStream(std::ostream& out, bool holes);

  // What LoadForRewrite left in the source: from the pixel data element's tag to the end.
  struct SourceTail {
    std::string file;
    uint64_t offset = 0;
    uint64_t length = 0;
    uint32_t valueLength = 0;
    uint32_t headerSize = 0;
    unsigned char header[12] = {};  // the pixel data element's header as loaded
    // Encapsulated pixel data: the offset table item's value length and the fragments' lengths.
    uint32_t tableLength = 0;
    std::vector<uint32_t> fragments;
    // The offset table a whole read fills for an empty one when each frame is one fragment;
    // written in place of the source's empty table, so that both rewrites write the same bytes.
    std::vector<uint32_t> filledTable;
    uint32_t WrittenTableLength() const {
      return filledTable.empty() ? tableLength : static_cast<uint32_t>(4 * filledTable.size());
    }
    uint64_t WrittenLength() const { return length + 4 * uint64_t{filledTable.size()}; }
  };
  SourceTail FTail;
  uint64_t FPassedOverPixelLength = 0;  // the native pixel value LoadWithoutPixelValue stepped over
  bool FKeepPreamble = false;
  bool CopyTail(std::ostream& out, bool holes) const;
  // The mapped writer's way when the file system cannot reserve blocks: the whole file
  // written through the temporary's handle.
  bool WriteThroughHandle(platform::FileHandle file, uint64_t size);
  bool CommitTemporary(platform::SafeFileWrite& temporary);

  static TransferSyntaxKind ResolveKindFor(const TanIOD& set, TransferSyntaxKind kind);
  bool ConvertSet(TanIOD& source, TransferSyntaxKind kind, uint8_t quality, TanIOD& target);
  void TakeConverted(TanIOD& converted, TransferSyntaxKind kind);
  void SetMetaTransferSyntax(TransferSyntaxKind kind);
  void SetMetaGroupLength();

  bool BuildPrivatePixelDataInfoImpl();
  bool IndexEncapsulatedFrames(iDDE* pixelData, uint64_t valueOffset, uint32_t frames);
  static bool FramesOfTheOffsetTable(TanEPDValue& value, uint32_t frames, std::vector<uint32_t>& counts,
                                     std::vector<uint32_t>& lengths);
  bool FramesAsDecoded(TanEPDValue& value, uint32_t frames, std::vector<uint32_t>& counts,
                       std::vector<uint32_t>& lengths);
  bool IndexNativeFrames(uint32_t valueLength, uint64_t valueOffset, uint32_t frames);
  bool IndexStreamedFragments(uint64_t valueOffset, uint32_t frames);
  // The index of fragments given by their lengths, counts[i] of them for frame i, the first
  // one's item following the offset table item of tableItemSize bytes at valueOffset.
  bool WriteFragmentIndex(const std::vector<uint32_t>& counts, const std::vector<uint32_t>& lengths,
                          uint64_t valueOffset, uint64_t tableItemSize);
  bool PutIndexElements(uint32_t length, uint64_t extent, iDDE*& index);

  std::string MapFile(const std::string& fileName, bool virtualMemory, unsigned char*& buffer, uint64_t& count,
                      bool skip);
  static bool MapFileToMemory(unsigned char*& buffer, uint64_t& count, const std::string& fileName,
                              bool virtualMemory);
  static bool ReadFileToVirtualMemory(unsigned char*& buffer, uint64_t& count, const std::string& fileName);
  static bool MapFileView(unsigned char*& buffer, uint64_t& count, const std::string& fileName);
  static void ReleaseBuffer(unsigned char*& buffer, uint64_t& count, bool virtualMemory);
  struct BufferRelease;  // gives a loaded buffer back however a load ends
  // The kind of the meta group's transfer syntax into FKind; an error text when there is none.
  std::string TakeKindFromMeta(const std::string& fileName, std::string& uid);
};

}  // namespace ORN_dicom
