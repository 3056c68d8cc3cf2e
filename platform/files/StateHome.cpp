/*
 * Works out two base folders from the environment afresh at each call, keeping nothing between
 * calls.
 */
#include "platform/files/StateHome.h"

#include <sys/stat.h>

#include <cstdlib>

namespace platform {

std::string UserStateHome() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return state;
  // An empty XDG_STATE_HOME ends up here too: its first character is the terminator, not '/'.
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return std::string();
  return std::string(home) + "/.local/state";
}

std::string TemporaryFolder() {
  std::string folder;
  if (const char* given = std::getenv("TMPDIR"); given != nullptr && given[0] == '/') folder = given;
  struct stat st {};
  // stat follows links, so a TMPDIR that links to a folder is kept.
  if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) folder = "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // "/var/tmp//" is "/var/tmp" by now; "/" alone stays whole.
  return folder;
}

}  // namespace platform
