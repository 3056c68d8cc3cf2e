// How the export program ended: its exit codes, which the workstation reads, and the one text
// of each, which the program writes on its standard error and the message line shows, so that
// both say the same.
#pragma once

#include <cstdint>
#include <string>

namespace ORN_xml {

enum class TExportExit : uint32_t {
  AllWritten = 0,      // every picture was written
  SomeNotWritten = 1,  // some pictures could not be written; the others were
  JobUnreadable = 2,   // no job document, or one that is missing or broken: nothing was written
};

// The text of an exit code; a code the program never gives (it was killed) is named by number.
std::string ExportExitText(uint32_t exitCode);

}  // namespace ORN_xml
