// The pixel-data pass over every image of a file set: each image read (up to 64 MiB in one piece,
// parsed from those bytes and compared with what its rewrite would write, so that an image
// indexed before and unchanged since is not written again; a larger one as a stream), given the
// private pixel-data index (and a Patient ID waiting for its file) and rewritten through a
// temporary beside it into the commit batch. Outside a whole save, an image that is gone or
// cannot be read is left alone and the batch is committed as it fills; a whole save writes its
// images on threads of its own (TanImageWriteBehind), commits nothing and stops at the first
// image that fails, naming it.
#pragma once

#include <string>
#include <vector>

#include "dicom/io/file/TanCommitBatch.h"
#include "fileset/dicomdir/TanDicomDirObject.h"
#include "fileset/set/FileSetPass.h"
#include "platform/files/FileOperations.h"

namespace ORN_dicom {

class TanImageWriteBehind;

class TanPixelDataPass {
 public:
  // The Patient IDs waiting for their files, by file, for a save that writes each file once.
  struct PendingByFile {
    struct Entry {
      platform::FileId file;
      std::string path;
      std::string patientID;
      bool taken = false;
    };
    std::vector<Entry> Entries;
    // The ID waiting for the file at `path`, now taken; nullptr when none waits.
    const std::string* Take(const std::string& path);
  };

  // The images of the tree, in the folder given as a full path without a trailing separator
  // and with one.
  TanPixelDataPass(TanDicomDirObject& dicomDir, const std::string& folder, const std::string& folderWithSeparator,
                   const TanPassHandlers& handlers);

  // Runs the pass into the batch; false with the reason in LastError (which starts empty).
  bool Run(TanCommitBatch& batch, bool wholeSave, PendingByFile* pending);
  const std::string& LastError() const { return FLastError; }

 private:
  // The buffers for a file's stored bytes and its new encoding.
  struct TanBuffers {
    std::vector<unsigned char> stored;
    std::vector<unsigned char> encoded;
  };
  // Adds one image's rewrite (with the Patient ID given, if any) to the batch; false with the
  // reason, and unreadable set when the file could not be read. Outside a whole save, a full
  // disk first commits the batch to free space, and tries again.
  // A whole save gives the image's bytes to `behind` to be written (a large file it writes
  // itself): the batch gets it when Run takes it back.
  bool AddPixelDataInfo(const std::string& path, const std::string* patientID, TanBuffers& buffers,
                        TanCommitBatch& batch, bool wholeSave, TanImageWriteBehind* behind, const std::string& fileID,
                        std::string& reason, bool& unreadable);

  TanDicomDirObject& FDicomDir;
  const std::string& FFolder;
  const std::string& FFolderWithSeparator;
  const TanPassHandlers& FHandlers;
  std::string FLastError;
};

}  // namespace ORN_dicom
