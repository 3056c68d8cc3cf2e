#include "fileset/set/PixelDataPass.h"

#include <cstring>
#include <memory>
#include <utility>

#include "base/files/FolderContainment.h"
#include "dicom/entities/records/ReferencedFileID.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "dicom/entities/tree/TanGeneralDirectoryInfo.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "fileset/set/FileSetFiles.h"
#include "fileset/set/TanImageWriteBehind.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/FileReadBuffer.h"
#include "platform/files/SafeFileWrite.h"

namespace ORN_dicom {

using namespace fileset_files;

namespace {

// Files up to this size are read in one go and compared with what the pixel-data pass would
// write; larger ones are read as a stream and rewritten, as a second copy would cost too much.
constexpr uint64_t kLargestCompared = 64ull << 20;

// The bytes of a file of at most kLargestCompared bytes into the buffer; false when it is
// larger or cannot be read.
bool ReadSmallFile(const std::string& path, std::vector<unsigned char>& bytes) {
  platform::FileReadBuffer in(path);  // the size comes with the open: no seeks
  const int64_t size = in.Size();
  if (!in.IsOpen() || static_cast<uint64_t>(size) > kLargestCompared) return false;
  bytes.resize(static_cast<std::size_t>(size));
  return in.sgetn(reinterpret_cast<char*>(bytes.data()), size) == size;
}

// Whether the stored bytes are exactly what the object would write: then rewriting the file
// would change nothing, and its flush to the disk (the cost of a rewrite) is spared.
bool HoldsEncoding(const std::vector<unsigned char>& stored, TanDicomFileObject& file,
                   std::vector<unsigned char>& encoded) {
  const uint64_t size = file.GetEncodedSize();
  if (size != stored.size()) return false;
  encoded.resize(static_cast<std::size_t>(size));
  if (!file.WriteToMemory(encoded.data())) return false;
  return std::memcmp(stored.data(), encoded.data(), stored.size()) == 0;
}

}  // namespace

TanPixelDataPass::TanPixelDataPass(TanDicomDirObject& dicomDir, const std::string& folder,
                                   const std::string& folderWithSeparator, const TanPassHandlers& handlers)
    : FDicomDir(dicomDir), FFolder(folder), FFolderWithSeparator(folderWithSeparator), FHandlers(handlers) {}

bool TanPixelDataPass::AddPixelDataInfo(const std::string& path, const std::string* patientID, TanBuffers& buffers,
                                        TanCommitBatch& batch, bool wholeSave, TanImageWriteBehind* behind,
                                        const std::string& fileID, std::string& reason, bool& unreadable) {
  unreadable = false;
  // The image as it is read: a whole save writes over nothing else (TanCommitBatch).
  const platform::FileStamp readAs = platform::PlainFileStamp(path);
  TanDicomFileObject file;
  // The image is the user's: its own preamble goes back with it.
  file.KeepPreamble();
  // A Patient ID given to the image goes in before the index is built over what it will hold.
  auto put = [&] {
    if (patientID != nullptr) reason = TanGeneralDirectoryInfo::PutPendingPatientID(file, *patientID);
    return reason.empty();
  };
  // A small file is parsed from the bytes just read, which the comparison takes again: one
  // read per file. A large native pixel value stays in the file and is copied over in windows.
  const bool small = ReadSmallFile(path, buffers.stored);
  reason = small ? file.ReadFromMemory(buffers.stored.data(), static_cast<uint32_t>(buffers.stored.size()), false)
                 : file.LoadForRewrite(path, false);
  if (!reason.empty()) {
    unreadable = true;
    return false;
  }
  if (!put()) return false;
  if (!file.BuildPrivatePixelDataInfo()) {
    reason = file.FLastError;
    return false;
  }
  if (small && HoldsEncoding(buffers.stored, file, buffers.encoded)) return true;  // indexed before, unchanged since
  // A whole save hands the image's bytes to the writer behind it (which fills a new temporary
  // beside the image, added to the batch when taken back) and goes on to the next image.
  if (behind != nullptr && small) {
    TanImageWriteBehind::TanImage image;
    image.bytes = behind->TakeBuffer();
    image.bytes.resize(file.GetEncodedSize());
    if (file.WriteToMemory(image.bytes.data())) {
      image.temporary = std::make_unique<platform::SafeFileWrite>(path);
      image.readAs = readAs;
      image.fileID = fileID;
      behind->Put(std::move(image));
      return true;
    }
    behind->GiveBackBuffer(std::move(image.bytes));
  }
  // The writer fills a temporary beside the image (over the old file of an image replaced
  // before, where the batch has one); the batch swaps it with the image once it is on the
  // disk: the image is never missing, and no other copy is left behind.
  auto temporary = std::make_unique<platform::SafeFileWrite>(path);
  temporary->OfferSpare(batch.TakeSpare());
  bool written = file.WriteToTemporary(*temporary);
  bool committed = true;
  if (!written && !wholeSave && (!batch.IsEmpty() || batch.HoldsSpares())) {
    // The pending temporaries and the old images kept may have taken the disk's last space:
    // once the temporaries replace their images and the old images are removed, that space is
    // free again, as for a rewrite of one image at a time.
    committed = batch.Commit();
    batch.DropSpares();
    written = file.WriteToTemporary(*temporary);
  }
  if (written && wholeSave && !(platform::PlainFileStamp(path) == readAs)) {
    reason = "it was changed by another program while it was read.";
    return false;
  }
  if (written) batch.Add(std::move(temporary), file.GetEncodedSize(), wholeSave ? readAs : platform::FileStamp());
  else reason = SystemReason(file.FLastError);
  return written && committed;
}

bool TanPixelDataPass::Run(TanCommitBatch& batch, bool wholeSave, PendingByFile* pending) {
  bool ok = true;
  std::string unreachable;
  TanBuffers buffers;  // reused from file to file: no allocation per image
  auto commit = [&] {
    if (!batch.Commit()) ok = false;
  };
  // A whole save ends at its first image that cannot be saved, and tells that one.
  const auto saveFailed = [&](const std::string& fileID, const std::string& reason) {
    if (ok && wholeSave) FLastError = "The file " + Quoted(fileID) + " cannot be saved: " + reason;
    ok = false;
  };
  // A whole save's images are written behind the pass (TanImageWriteBehind); each one taken
  // back joins the batch, and the first that failed ends the save.
  std::unique_ptr<TanImageWriteBehind> behind;
  const auto takenBack = [&](TanImageWriteBehind::TanImage& image) {
    if (image.written) {
      const uint64_t size = image.bytes.size();
      batch.Add(std::move(image.temporary), size, image.readAs);
    } else if (image.reason.empty()) {
      ok = false;  // not written because an earlier one failed, which was told
    } else {
      saveFailed(image.fileID, image.reason);
    }
    behind->GiveBackBuffer(std::move(image.bytes));
  };
  if (wholeSave) behind = std::make_unique<TanImageWriteBehind>(takenBack);
  const auto takeWritten = [&](bool wait) {
    TanImageWriteBehind::TanImage image;
    while (behind && behind->Take(image, wait)) takenBack(image);
  };
  ORN_std::TanContainedFiles contained(ORN_std::ResolvedFolder(FFolder));
  const int32_t total = FDicomDir.GetImageCount();
  // A whole save's gauge goes on through its commit, which takes steps for every image too.
  const int32_t maximum = wholeSave ? total * static_cast<int32_t>(1 + TanCommitBatch::kStepsPerFile) : total;
  int32_t k = 0;
  for (TanPatientIE* patient : FDicomDir.Patients()) {
    if (!ok) break;
    for (TanStudyIE* study : patient->FStudies)
      for (TanSeriesIE* series : study->FSeries)
        for (TanImageIE* image : series->FImages) {
          // A whole save ends at the first image that fails: none of them is written then.
          if (!ok && wholeSave) break;
          const std::string fileID = image->GetReferencedFileID();
          const std::string path = FFolderWithSeparator + SafePathOfFileID(fileID);
          // Only a regular file inside the folder is rewritten; through a symbolic link its
          // target is, so the link stays a link.
          std::string target;
          const bool safe = IsSafeReferencedFileID(fileID);
          if (safe && contained.IsRegularFileInside(path, &target)) {
            const std::string* patientID = pending != nullptr ? pending->Take(target) : nullptr;
            std::string reason;
            bool unreadable = false;
            // Outside a whole save, an image that cannot be read is left alone and the pass goes
            // on: nothing is lost, and the other images still get their index.
            if (!AddPixelDataInfo(target, patientID, buffers, batch, wholeSave, behind.get(), fileID, reason,
                                  unreadable) &&
                (wholeSave || !unreadable))
              saveFailed(fileID, reason);
            takeWritten(false);
            if (!wholeSave && batch.IsFull()) commit();
            // The buffers of a large file are not kept for the next ones.
            if (buffers.stored.capacity() + buffers.encoded.capacity() > (16u << 20)) buffers = {};
          } else if (!wholeSave && safe && !PathExists(path)) {
            // An image that is gone is skipped, as one that cannot be read.
          } else {
            // In a whole save a missing file fails as one that cannot be read; one that is
            // there but out of reach is named.
            if (unreachable.empty() && (!safe || PathExists(path))) unreachable = fileID;
            if (ok && wholeSave) FLastError = "The file " + Quoted(fileID) + " cannot be read.";
            ok = false;
          }
          ++k;
          FHandlers.FileDone(total, k, path);
          FHandlers.Progress(k, maximum);
          FHandlers.Minimize();
        }
  }
  if (ok) takeWritten(true);
  if (!wholeSave) commit();
  if (!ok && !wholeSave) FLastError = "Unable to build some Private Pixel Data Info objects.";
  if (!unreachable.empty()) FLastError += " The file \"" + unreachable + "\" is out of reach of the file set.";
  return ok;
}

const std::string* TanPixelDataPass::PendingByFile::Take(const std::string& path) {
  platform::FileId id;
  if (!platform::GetFileId(path, &id)) return nullptr;
  for (Entry& entry : Entries)
    if (entry.file == id && !entry.taken) {
      entry.taken = true;
      return &entry.patientID;
    }
  return nullptr;
}

}  // namespace ORN_dicom
