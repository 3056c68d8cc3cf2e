// The result codes of the proxy operations (IsAvailable answers true or false instead), and of
// each key-image file the key-object savers report: the local proxy's pass and the host's saver
// program alike. Any other code is the low 16 bits of a failing broker result. The numbers
// travel in window messages and between processes: they never change.
#pragma once

#include <cstdint>

namespace ORN_dicom::proxy_code {

// Plain (not scoped), so that a code is the int32_t the proxy operations and messages carry.
enum TProxyCode : int32_t {
  kDone = 0,
  // The path, file ID or key text is empty or cannot be taken over.
  kBadArgument = 1,
  // Reading the file or DICOMDIR failed, a byte range was not read completely, the file set is
  // not valid, a key-image file could not be stored, or telling the key-object saver failed.
  kFailed = 5,
  kException = 6,
  // The local DICOMDIR does not exist, or the data broker is not available.
  kNotPresent = 7,
  // A host-only operation of the local file-set proxy.
  kNotSupported = 8,
};

// Posted to the window given to SaveKeyObjects once per key-image file handled; lParam is
// the file's code.
constexpr uint32_t kKeyObjectSavedMessage = 0x8407;

}  // namespace ORN_dicom::proxy_code
