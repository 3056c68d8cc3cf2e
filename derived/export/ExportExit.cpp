/*
 * Turns an exit code into its sentence: the three known codes return from the switch, and any
 * other number falls through to a text that names it.
 */
#include "derived/export/ExportExit.h"

namespace ORN_xml {

std::string ExportExitText(uint32_t exitCode) {
  switch (static_cast<TExportExit>(exitCode)) {
    case TExportExit::AllWritten:
      return "Every picture was written.";
    case TExportExit::SomeNotWritten:
      return "Not every picture could be written.";
    case TExportExit::JobUnreadable:
      return "The job document is missing or cannot be read; nothing was written.";
  }
  return "The export program ended with code " + std::to_string(exitCode) + ".";
}

}  // namespace ORN_xml
