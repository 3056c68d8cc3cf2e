// The shell's "open": a program is started with its arguments, any other file is handed to
// the desktop's opener (xdg-open, found on PATH) as one argument. A program is a file this user
// may execute that is one by its bytes (an ELF image, a "#!" script) and by its name (no
// extension, or a program's: sh, bash, py, pl, rb, bin, run, AppImage; dots and blanks ending a
// name do not hide its extension, as Windows drops them); the execute bits
// alone never make a document one, as media mounted with default modes set them on every
// file. Through a link, both names count: the target must be a program by its bytes and name
// and the link's name must not be a document's for it to start; the link's name must not be a
// program's for the target to go to the desktop; names that disagree are refused
// (kSeErrAccessDenied). A document goes to the desktop's tools as the target's absolute path (a
// relative name starting with "-" is no option to them). Nothing goes through a shell: every
// argument reaches the program as it stands. The result follows ShellExecute: above 32 on
// success, else one of its error numbers; a program the system cannot start is a failure (a
// format it does not run kSeErrBadFormat, a missing interpreter kSeErrFileNotFound).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

constexpr int kSeErrFileNotFound = 2;
constexpr int kSeErrPathNotFound = 3;
constexpr int kSeErrAccessDenied = 5;
constexpr int kSeErrOutOfMemory = 8;
constexpr int kSeErrBadFormat = 11;
constexpr int kSeErrAssocIncomplete = 27;
constexpr int kSeErrNoAssociation = 31;
constexpr int kShellOpenSuccess = 42;

// How long the opener is given to tell that it could not open the document; one still running
// then has found a program for it.
constexpr uint32_t kShellOpenerVerdictMs = 2000;
// The outer bound on a desktop query (xdg-mime), which ends on its own in milliseconds, and
// the most of its output that is read.
constexpr int kShellQueryLimitMs = 60000;
constexpr size_t kShellQueryOutputLimit = 4096;

// Before a document goes to xdg-open, xdg-mime is asked for its type and that type's default
// program: none gives kSeErrNoAssociation at once, whatever the machine's load. These queries
// and the opener's verdict wait on outside programs: a window calls this off its GUI thread
// (RunServingMessages).
// A program whose path the command line cannot carry (a quote in it) is refused with
// kSeErrFileNotFound, as the shell refuses a name Windows cannot hold. The opener's failures:
// exit 2 (no such file) kSeErrFileNotFound, exit 3 (no program for the type)
// kSeErrNoAssociation, any other failure (4: the program failed) kSeErrAssocIncomplete.
int ShellOpen(const std::string& file, const std::vector<std::string>& arguments);

}  // namespace platform
