// Unique names of the tools' mappings and events: the file set's UUID text (36 lower-case
// characters, empty when no UUID can be made), shared with the stack keys.
#pragma once

#include "fileset/stacks/TanStackBuilder.h"

namespace app {

using ORN_dicom::CreateGuidString;

}  // namespace app
