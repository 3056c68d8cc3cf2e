// The user's state home of the XDG base directories: where the program keeps its own records
// (OwnFolders.h) and its writers' journal (WriterJournal.h), so both agree on one place.
#pragma once

#include <string>

namespace platform {

// XDG_STATE_HOME when it is an absolute path (a relative one is ignored, as the XDG rules
// say), else $HOME/.local/state when HOME is absolute; empty when neither. Nothing is made.
std::string UserStateHome();

}  // namespace platform
