// The process's limit of open files, raised at each program's start: the soft limit a session
// gives (often 1,024) is far below what the system allows (the hard limit), and a program that
// saves or settles thousands of files at once must not fail for want of descriptors.
#pragma once

namespace platform {

// Raises the soft limit of open files to the hard limit; false when the system refuses (the
// limit then stays as it was).
bool RaiseOpenFileLimit();

}  // namespace platform
