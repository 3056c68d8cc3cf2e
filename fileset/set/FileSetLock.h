// How long a writer of a file set waits for the folder's lock that every writer of the set
// takes (the DICOMDIR save, the key-image store and its saver). A stopped writer holds the lock
// for good, so the wait is bounded: the waiting save then fails and changes nothing, and a key
// image waits, ready, for a later save.
#pragma once

#include <cstdint>

namespace ORN_dicom {

constexpr uint32_t kFileSetLockWaitMs = 10000;

}  // namespace ORN_dicom
