// Reading the general-tools ini: one section per tool, its keys Name, Description, Icon,
// ExePath, Shortcut, Parameters and one definition key per parameter (written in braces).
#pragma once

#include <cstdint>
#include <optional>

#include "gui/support/ErrorGuard.h"
#include "tools/Tool.h"

namespace app {

// A tool's name is the component name of its button: a letter or "_", then letters, digits
// and "_".
bool IsToolName(const System::AnsiString& name);

// The tools of the file, or nothing when it has no section (a missing file has none). A section whose tool name is no identifier is
// skipped and reported to `errors` (may be null), and so are key-list names beyond a tool's
// kMaxParameters.
std::optional<TsgToolsMap> ReadToolsIni(const System::AnsiString& path, iERROR_GUARD* errors);

}  // namespace app
