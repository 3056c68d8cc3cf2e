// A writer of the print path that runs until it is killed, for the kill tests:
//   print_writer_child state <base>   rewrites "<base>.xml" again and again with the
//                                     presentation-state writer, each version 2 MB of one
//                                     letter and a closing line
//   print_writer_child job <root>     writes job after job below the root with the job-file
//                                     writer, each of 2,000 File lines
#include <cstdio>
#include <string>

#include "platform/files/SafeFileWrite.h"
#include "print/jobs/JobFile.h"
#include "print/jobs/PrintFolders.h"
#include "print/state/PresentationStateFiles.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string mode = argv[1], where = argv[2];
  for (unsigned k = 0;; ++k) {
    if (mode == "state") {
      const std::string bytes = std::string(2 << 20, char('a' + k % 26)) + "\r\n</Root>\r\n";
      if (!platform::WriteFileSafely(where + ".xml", bytes)) return 1;
    } else if (mode == "job") {
      const std::string folder = vistrel::print::CreateUniqueFolder(where, "", "");
      if (folder.empty()) return 1;
      vistrel::print::TJobFile job(folder);
      if (!job.Create() || !job.WriteHeader(vistrel::print::kJobTypePrint, 2, 2, std::nullopt)) return 1;
      for (int i = 0; i < 2000; ++i) job.WriteFile({folder + "/" + vistrel::print::Hex8(uint32_t(i)), {}, "", {}, {}});
      if (!job.Finish() || !job.Commit(false)) return 1;
    } else {
      return 2;
    }
  }
}
