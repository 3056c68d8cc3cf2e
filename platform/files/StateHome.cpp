#include "platform/files/StateHome.h"

#include <cstdlib>

namespace platform {

std::string UserStateHome() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return state;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return std::string();
  return std::string(home) + "/.local/state";
}

}  // namespace platform
