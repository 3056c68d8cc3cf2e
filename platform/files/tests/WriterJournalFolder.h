// The folder that holds the writers' journals of the current user, as the tests look into it.
#pragma once

#include <string>

#include "platform/files/StateHome.h"

namespace platform {

inline std::string WriterJournalFolder() {
  const std::string home = UserStateHome();
  return home.empty() ? std::string() : home + "/vistrel/writers";
}

}  // namespace platform
