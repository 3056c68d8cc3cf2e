#include "derived/keyimages/StandaloneRecovery.h"

#include "derived/keyimages/KeyImageCleaner.h"
#include "derived/mpr/MprTaskCleaner.h"
#include "fileset/proxy/KeyObjectFolder.h"
#include "fileset/proxy/iDICOM_FILE_SET_PROXY.h"
#include "fileset/set/TanDicomFileSet.h"

namespace orn_key_images {

void RecoverEndedStandaloneRuns(ORN_dicom::iDICOM_FILE_SET_PROXY* proxy, const std::string& dicomDir,
                                const std::vector<std::string>& roots) {
  ORN_dicom_impl::key_objects::RemoveLeftoversBeside(dicomDir);
  for (const std::string& root : roots)
    for (const std::string& name : TanKeyImageCleanerImplementation::FindStaleFolders(root)) {
      const std::string folder = root + "/" + name;
      // Nobody is told of these objects: no window gets the reports.
      if (proxy) proxy->CallSaveKeyObjects(folder.c_str(), 0);
      vistrel::RemoveWhatAnEndedRunLeft(folder);
    }
}

}  // namespace orn_key_images
