// Snapsheaf.exe: the export program of series and study pictures. Started by the workstation
// with the one argument
//   "<folder>/JobDocument.xml"
// it reads the job and writes every image of its stacks as a JPEG or BMP file into the job's
// folder. Its exit code and last line on standard error say how it ended
// (derived/export/ExportExit.h): every picture written, some not, or a job document that is
// missing or broken (nothing is written then).
#include <cstdio>
#include <iostream>
#include <string>

#include "derived/export/ExportExit.h"
#include "outside/snapsheaf/JobDocumentReader.h"
#include "outside/snapsheaf/JobExport.h"
#include "platform/files/OpenFileLimit.h"
#include "platform/files/WriterJournal.h"
#include "platform/memory/TaskAllocator.h"
#include "platform/windows/Application.h"

namespace {

// Says how the run ended, in the words the workstation's message line uses, and ends with it.
int Exit(ORN_xml::TExportExit code) {
  std::fprintf(stderr, "Snapsheaf: %s\n", ORN_xml::ExportExitText(uint32_t(code)).c_str());
  return int(code);
}

}  // namespace

int main(int argc, char** argv) {
  // Descriptors enough for a save or a settling of thousands of files (OpenFileLimit.h).
  platform::RaiseOpenFileLimit();
  // What writers of ours that were killed left, and nothing else (platform/files/WriterJournal.h).
  platform::RemoveEndedWritersTemporaries();
  // The overlay's texts are drawn in the platform's font, which needs an application; it
  // stays off screen.
  platform::Application application(argc, argv, platform::Application::OffscreenText{});
  if (argc != 2) {
    std::fprintf(stderr, "Snapsheaf: usage: Snapsheaf.exe \"<job folder>/JobDocument.xml\"\n");
    return Exit(ORN_xml::TExportExit::JobUnreadable);
  }
  ORN_xml::TanJobInfo job;
  std::string error;
  if (!snapsheaf::ReadJobDocument(argv[1], job, error)) {
    std::fprintf(stderr, "Snapsheaf: %s\n", error.c_str());
    return Exit(ORN_xml::TExportExit::JobUnreadable);
  }
  // Image after image is read and freed until the end: the memory of one serves the next.
  platform::KeepFreedHeapMemory();
  const snapsheaf::ExportCounts counts = snapsheaf::ExportJobPictures(job, std::cerr);
  std::fprintf(stderr, "Snapsheaf: %d pictures written, %d failed.\n", counts.Written, counts.Failed);
  return Exit(counts.Failed == 0 ? ORN_xml::TExportExit::AllWritten : ORN_xml::TExportExit::SomeNotWritten);
}
