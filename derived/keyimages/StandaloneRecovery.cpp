#include "derived/keyimages/StandaloneRecovery.h"

#include <algorithm>
#include <string>

#include "derived/keyimages/KeyImageCleaner.h"
#include "derived/keyimages/KeyImageFiles.h"
#include "derived/mpr/MprTaskCleaner.h"
#include "fileset/proxy/KeyFileProtocol.h"
#include "fileset/proxy/KeyObjectFolder.h"
#include "fileset/proxy/iDICOM_FILE_SET_PROXY.h"
#include "fileset/set/TanDicomFileSet.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/FileOperations.h"
#include "platform/files/FileReadBuffer.h"
#include "platform/files/OwnFolders.h"

namespace orn_key_images {

namespace {

namespace attr = platform::attr;

// A saver killed while it took a stored key image (its word cleared on the way to offline)
// leaves it neither ready nor taken, and the run's folder would keep it for good. One of the
// ended run's key images in such a state (neither ready, transient nor taken) whose instance
// the file set lists is stored: it is taken now, for the removal. Any other stays.
void TakeStoredKeyImages(const std::string& folder, const std::string& dicomDir) {
  ORN_dicom::TanDicomFileSet fileSet{std::string()};
  for (const std::string& path : ORN_dicom_impl::key_file::FilesBelow(folder)) {
    const uint32_t word = platform::GetFileAttributes(path);
    if (word == platform::kInvalidFileAttributes || (word & (attr::Hidden | attr::Offline)) != 0 ||
        ORN_dicom_impl::key_file::IsReady(path))
      continue;
    // Read once, after the save above may have written it.
    if (!fileSet.FValid && (!fileSet.OpenDicomDir(dicomDir) || !fileSet.FValid)) return;
    if (ORN_dicom_impl::key_objects::ListsInstance(fileSet, ORN_dicom_impl::key_objects::InstanceUidOf(path)))
      ORN_key_images::MarkDiscarded(path);
  }
}

// What changes with every write of the DICOMDIR: its stamp (its identity alone does not, as a
// file system gives a freed inode back at once) and its meta group, whose Media Storage SOP
// Instance UID is new with each write.
struct DicomDirVersion {
  platform::FileStamp Stamp;
  std::string Head;
  bool operator==(const DicomDirVersion&) const = default;
};

DicomDirVersion VersionOf(const std::string& path) {
  constexpr int64_t kHead = 1024;  // the preamble and the meta group
  DicomDirVersion version;
  version.Stamp = platform::PlainFileStamp(path);
  platform::FileReadBuffer in(path);
  if (in.IsOpen()) {
    version.Head.resize(static_cast<std::size_t>(std::min(in.Size(), kHead)));
    const std::streamsize read = in.sgetn(version.Head.data(), static_cast<std::streamsize>(version.Head.size()));
    version.Head.resize(static_cast<std::size_t>(std::max<std::streamsize>(read, 0)));
  }
  return version;
}

}  // namespace

bool RecoverEndedStandaloneRuns(ORN_dicom::iDICOM_FILE_SET_PROXY* proxy, const std::string& dicomDir,
                                const std::vector<std::string>& roots, ORN_dicom::TanDicomFileSet* accepted) {
  ORN_dicom::TanDicomFileSet read{std::string()};
  if (!accepted) {
    // Nothing is touched in a file set whose DICOMDIR does not read or is not the program's own.
    if (!read.OpenDicomDir(dicomDir) || !read.FValid || !read.IsOwnDicomDir()) return false;
    accepted = &read;
  }
  const DicomDirVersion before = VersionOf(dicomDir);
  ORN_dicom_impl::key_objects::RemoveLeftovers(*accepted);
  for (const std::string& root : roots)
    for (const std::string& name : TanKeyImageCleanerImplementation::FindStaleFolders(root)) {
      const std::string folder = root + "/" + name;
      // Nobody is told of these objects: no window gets the reports.
      if (proxy) proxy->CallSaveKeyObjects(folder.c_str(), 0);
      TakeStoredKeyImages(folder, dicomDir);
      vistrel::RemoveWhatAnEndedRunLeft(folder);
    }
  // Every write of the DICOMDIR renames a new file over it, with a new meta group.
  const DicomDirVersion after = VersionOf(dicomDir);
  return !after.Stamp.Known() || !(after == before);
}

}  // namespace orn_key_images
