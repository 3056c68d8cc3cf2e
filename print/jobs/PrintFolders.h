// The folders of print work are those of the engine hand-off: job folders, the engine's render
// folders "TEM_XXXXXXXX" and their deletion, under the names print code uses.
#pragma once

#include "viewer/handoff/HandoffFolders.h"

namespace vistrel::print {

using handoff::CreatePrintTempFolder;
using handoff::CreateUniqueFolder;
using handoff::DeleteFolderTree;
using handoff::FileExists;
using handoff::FolderExists;
using handoff::ForceFolder;
using handoff::Hex8;
using handoff::kMaxRenderFolderLength;

}  // namespace vistrel::print
