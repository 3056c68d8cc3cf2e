// The user's state home of the XDG base directories: where the program keeps its own records
// (OwnFolders.h) and its writers' journal (WriterJournal.h), so both agree on one place; and the
// temporary folder.
#pragma once

#include <string>

namespace platform {

// XDG_STATE_HOME when it is an absolute path (a relative one is ignored, as the XDG rules
// say), else $HOME/.local/state when HOME is absolute; empty when neither. Nothing is made.
std::string UserStateHome();

// The temporary folder, as the C library's and Qt's temporary files take it: TMPDIR when it
// names an existing folder by an absolute path, else /tmp (a TMPDIR naming a folder that is gone
// breaks nothing). Without a trailing separator; nothing is made.
std::string TemporaryFolder();

}  // namespace platform
