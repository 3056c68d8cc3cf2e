// The count of dictionary registry objects alive now, as the tests check it.
#pragma once

#include <cstdint>

#include "dicom/elements/DDERegistryLoader.h"

namespace orn_dicom::detail {

inline int32_t DDERegistryUserCount() { return RegistryUsers().load(); }

}  // namespace orn_dicom::detail
