#include "app/mainwindow/RunPresence.h"

#include "platform/files/FileOperations.h"
#include "platform/files/OwnFolders.h"

namespace vistrel_main {

platform::Lock TakeRunPresence(const std::string& subject) {
  std::string resolved;
  if (!platform::ResolvedPath(subject, &resolved)) resolved = subject;
  const std::string folder = platform::UserStateSubfolder("runs");
  if (folder.empty()) return platform::Lock();
  return platform::Lock::File(folder + "/" + platform::TextKey(resolved) + ".lock", platform::Lock::Mode::Shared, 0);
}

}  // namespace vistrel_main
