// The file set the application works on: one DICOMDIR object (the record tree) and the folder
// of the referenced files. It is filled by reading a DICOMDIR from disk or memory, by building it
// from every Part 10 file below a folder, or by adding single files; it forms the display
// stacks, adds the private pixel-data index to the image files of a new file set, and writes
// the DICOMDIR back. Every operation returns a flag and keeps the reason of a failure in the
// last error text. Files that cannot be added may go to a reject folder, with a log.
//
// The face of the file set's pipelines, each in a file of its own: the build from a folder
// (FolderBuild), the files left out and the reject folder (LeftOutFiles), the pixel-data pass
// (PixelDataPass) and the save of a folder's file set (FolderSave).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/memory/HeapAllocated.h"
#include "fileset/dicomdir/TanDicomDirObject.h"
#include "fileset/set/FileSetPass.h"
#include "fileset/set/LeftOutFiles.h"
#include "platform/vcl/TStringList.h"

namespace platform {
class ITaskAllocator;
}

namespace ORN_dicom {

class TanDicomFileSet : public nalloc::HeapAllocated<TanDicomFileSet> {
 public:
  // (total, number from 1, full path of the file)
  using TFileDoneHandler = ORN_dicom::TFileDoneHandler;
  // (minimum, position, maximum)
  using TProgress = TProgressHandler;

  static constexpr const char* kNotInitialized = "The structure 'Dicom File Set' is not initialized.";
  static constexpr const char* kRejectLogName = TanLeftOutFiles::kRejectLogName;

  // A file that a build or AddFile left out of the record tree: its path and why.
  using TanLeftOutFile = ORN_dicom::TanLeftOutFile;

  explicit TanDicomFileSet(const std::string& rejectFolder = std::string());
  ~TanDicomFileSet();
  TanDicomFileSet(const TanDicomFileSet&) = delete;
  TanDicomFileSet& operator=(const TanDicomFileSet&) = delete;

  bool OpenDicomDir(const std::string& path);
  bool OpenFromBlob(const void* address, uint32_t length);
  bool BuildFromFolder(const std::string& folder, bool moveRejected);
  bool AddFile(const std::string& path);

  bool DeleteInstance(const std::string& sopInstanceUID, const std::string& seriesUID, const std::string& studyUID,
                      const std::string& patientID);
  bool FindInstance(const std::string& sopInstanceUID, int32_t* instanceIndex, int32_t* seriesIndex,
                    int32_t* studyIndex, int32_t* patientIndex, TanIEKind* kind);
  bool DeleteSeries(const std::string& seriesUID, const std::string& studyUID, const std::string& patientID);
  bool Refresh();
  bool IsOwnDicomDir() const;
  uint32_t GetDicomDirLength();
  void Close();
  // Added: exchanges what is open (record tree, folder, validity, last error text) with `other`;
  // the handlers and reject folder stay with each object. A caller reads a new file set aside and
  // takes it over only once accepted: reading into the open file set and closing it when the new
  // one is refused lost the file set the user was working on.
  void SwapContents(TanDicomFileSet& other);

  bool BuildStacks(bool rebuild);
  bool BuildPrivatePixelDataInfo();
  bool SaveDicomDir(bool asynchronous);
  // Added: saving the index pass's images and then the DICOMDIR one after the other left a
  // folder half saved when a later write failed. This saves a file set built from a folder, all
  // or nothing: the pixel-data index and the Patient
  // IDs the records gave go into their files, each new file and the DICOMDIR first into a
  // temporary beside its target, and only once every one is written and on the disk do they
  // replace their targets. On failure every file is as it was, and the last error text gives
  // the reason and says so (or names the files that could not be put back).
  // The file set's lock (which the savers of key images take) is held for the whole save, and
  // what they listed in the DICOMDIR on the disk since the tree was read is added first
  // (KeepListedMeanwhile), so that the DICOMDIR written still lists it.
  // OnProgress moves for every image written, then for every step of the commit (each file's
  // data on the disk, each swap, each old file removed), and reaches its end with the last.
  bool SaveWithImages();
  bool SaveToBlob(void* buffer);
  // Added: the files of the IMAGE records that are not in the folder (deleted or moved since
  // the DICOMDIR was written), as paths in the folder, in record order; an opened DICOMDIR that
  // lists them otherwise failed image by image later without saying which files are gone.
  std::vector<std::string> MissingImageFiles() const;
  // The same in two steps, so that the files can be looked at off the thread that owns the
  // records: the paths of the IMAGE records' files in the folder, in record order, then those
  // of them that name no file below folderWithSeparator (which reads no record).
  std::vector<std::string> ImageFilePaths() const;
  static std::vector<std::string> MissingFiles(const std::string& folderWithSeparator,
                                               const std::vector<std::string>& paths);

  TanDicomDirObject* GetDicomDir() const { return FDicomDir.get(); }
  TanDicomDirObject* GetDicomDirObject() const { return FDicomDir.get(); }
  std::string GetLastError() const { return FLastError; }
  const std::string& GetFolder() const { return FFolder; }
  const std::string& GetFolderWithSeparator() const { return FFolderWithSeparator; }
  const std::string& GetRejectFolder() const { return FLeftOut.RejectFolder(); }
  // Added: the log that names every file left out while there is no reject folder, so that
  // every left-out file is named. Such a file stays where it is, untouched: it is the user's,
  // and nobody agreed to move it. Empty: no such log.
  void SetLeftOutLog(const std::string& logPath) { FLeftOut.SetLeftOutLog(logPath); }
  // Added, for the same reason: the files the last BuildFromFolder left out (a file without
  // "DICM" at byte 128 is no such file: it is passed over silently), so that the user is told
  // which; AddFile appends its own.
  const std::vector<TanLeftOutFile>& GetLeftOutFiles() const { return FLeftOut.Files(); }

  static void FilterDicomFiles(TStringList& list);
  static void AppendErrorLog(const std::string& text, const std::string& logPath);
  static std::string MakeRejectFolder(const std::string& path);

  bool FValid = false;
  TFileDoneHandler OnFileDone;
  TProgress OnProgress;

 private:
  // The handlers of a pass, read at each call.
  TanPassHandlers Handlers() const { return {OnFileDone, OnProgress, FTaskAllocator}; }
  void Minimize();
  void Progress(int32_t position, int32_t maximum);

  platform::ITaskAllocator* FTaskAllocator = nullptr;
  std::unique_ptr<TanDicomDirObject> FDicomDir;
  std::string FLastError;
  std::string FFolder;
  std::string FFolderWithSeparator;
  // Named relative to the folder above, which it reads at each call; stays with this object
  // when the contents are swapped, as the reject folder does.
  TanLeftOutFiles FLeftOut;
};

}  // namespace ORN_dicom
