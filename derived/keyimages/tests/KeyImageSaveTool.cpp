// Test tool: the stand-alone program's two key-image steps as a process of their own, so that a
// test can kill the save at any point and then run the next start.
//   keyimage_save_tool save <DICOMDIR> <folder>   saves the folder's marked key images into the
//                                                 file set (the local proxy's SaveKeyObjects)
//   keyimage_save_tool start <DICOMDIR> <root>... what the next stand-alone start does
#include <cstdio>
#include <string>
#include <vector>

#include "derived/keyimages/StandaloneRecovery.h"
#include "fileset/proxy/FileAccessProxies.h"
#include "fileset/proxy/iDICOM_FILE_SET_PROXY.h"
#include "platform/files/WriterJournal.h"
#include "platform/windows/Application.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: keyimage_save_tool save|start <DICOMDIR> <folder or root>...\n");
    return 2;
  }
  platform::Application application(argc, argv, false);
  const std::string mode = argv[1];
  ORN_dicom::iDICOM_FILE_SET_PROXY* proxy = ORN_dicom::CreateLocalFileSetProxy(argv[2]);
  if (!proxy) return 3;
  if (mode == "save") return proxy->CallSaveKeyObjects(argv[3], 0) == 0 ? 0 : 1;
  if (mode == "start") {
    platform::RemoveEndedWritersTemporaries();  // as each of the programs does at its start
    orn_key_images::RecoverEndedStandaloneRuns(proxy, argv[2], std::vector<std::string>(argv + 3, argv + argc));
    return 0;
  }
  return 2;
}
