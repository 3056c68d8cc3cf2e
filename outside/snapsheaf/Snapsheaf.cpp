// Snapsheaf.exe: the export program of series and study pictures. Started by the workstation
// with the one argument
//   "<folder>/JobDocument.xml"
// it reads the job and writes every image of its stacks as a JPEG or BMP file into the job's
// folder. Exit code 0 when every picture was written, 1 when some could not be, 2 when the
// job document is missing or broken (nothing is written then).
#include <cstdio>
#include <iostream>
#include <string>

#include "outside/snapsheaf/JobDocumentReader.h"
#include "outside/snapsheaf/JobExport.h"
#include "platform/files/WriterJournal.h"
#include "platform/windows/Application.h"

int main(int argc, char** argv) {
  // What writers of ours that were killed left, and nothing else (platform/files/WriterJournal.h).
  platform::RemoveEndedWritersTemporaries();
  // The overlay's texts are drawn in the platform's font, which needs an application; it
  // stays off screen.
  platform::Application application(argc, argv, platform::Application::OffscreenText{});
  if (argc != 2) {
    std::fprintf(stderr, "Snapsheaf: usage: Snapsheaf.exe \"<job folder>/JobDocument.xml\"\n");
    return 2;
  }
  ORN_xml::TanJobInfo job;
  std::string error;
  if (!snapsheaf::ReadJobDocument(argv[1], job, error)) {
    std::fprintf(stderr, "Snapsheaf: %s\n", error.c_str());
    return 2;
  }
  const snapsheaf::ExportCounts counts = snapsheaf::ExportJobPictures(job, std::cerr);
  std::fprintf(stderr, "Snapsheaf: %d pictures written, %d failed.\n", counts.Written, counts.Failed);
  return counts.Failed == 0 ? 0 : 1;
}
