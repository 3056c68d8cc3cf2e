#include "derived/keyimages/StandaloneRecovery.h"

#include "derived/keyimages/KeyImageCleaner.h"
#include "derived/keyimages/KeyImageFiles.h"
#include "derived/mpr/MprTaskCleaner.h"
#include "fileset/proxy/KeyFileProtocol.h"
#include "fileset/proxy/KeyObjectFolder.h"
#include "fileset/proxy/iDICOM_FILE_SET_PROXY.h"
#include "fileset/set/TanDicomFileSet.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/FileOperations.h"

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

}  // namespace

bool RecoverEndedStandaloneRuns(ORN_dicom::iDICOM_FILE_SET_PROXY* proxy, const std::string& dicomDir,
                                const std::vector<std::string>& roots, ORN_dicom::TanDicomFileSet* accepted) {
  ORN_dicom::TanDicomFileSet read{std::string()};
  if (!accepted) {
    // Nothing is touched in a file set whose DICOMDIR does not read or is not the program's own.
    if (!read.OpenDicomDir(dicomDir) || !read.FValid || !read.IsOwnDicomDir()) return false;
    accepted = &read;
  }
  platform::FileId before, after;
  platform::GetFileId(dicomDir, &before);
  ORN_dicom_impl::key_objects::RemoveLeftovers(*accepted);
  for (const std::string& root : roots)
    for (const std::string& name : TanKeyImageCleanerImplementation::FindStaleFolders(root)) {
      const std::string folder = root + "/" + name;
      // Nobody is told of these objects: no window gets the reports.
      if (proxy) proxy->CallSaveKeyObjects(folder.c_str(), 0);
      TakeStoredKeyImages(folder, dicomDir);
      vistrel::RemoveWhatAnEndedRunLeft(folder);
    }
  // Every write of the DICOMDIR renames a new file over it.
  return !platform::GetFileId(dicomDir, &after) || !(after == before);
}

}  // namespace orn_key_images
