#include "derived/keyimages/StandaloneRecovery.h"

#include "derived/keyimages/KeyImageCleaner.h"
#include "derived/mpr/MprTaskCleaner.h"
#include "fileset/proxy/KeyObjectFolder.h"
#include "fileset/proxy/iDICOM_FILE_SET_PROXY.h"
#include "fileset/set/TanDicomFileSet.h"
#include "platform/files/FileOperations.h"

namespace orn_key_images {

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
      vistrel::RemoveWhatAnEndedRunLeft(folder);
    }
  // Every write of the DICOMDIR renames a new file over it.
  return !platform::GetFileId(dicomDir, &after) || !(after == before);
}

}  // namespace orn_key_images
