// libFuzzer entry: arbitrary bytes opened as a DICOMDIR (its record sequence, offsets and
// record tree), and a DICOMDIR that opens written back and opened again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fileset/set/TanDicomFileSet.h"

namespace {
constexpr uint32_t kLargestWritten = 64u << 20;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact copy, so that a read past the end shows under the address sanitizer.
  std::vector<uint8_t> bytes(data, data + size);
  ORN_dicom::TanDicomFileSet set;
  if (bytes.empty() || !set.OpenFromBlob(bytes.data(), static_cast<uint32_t>(bytes.size()))) return 0;
  const uint32_t length = set.GetDicomDirLength();
  if (length == 0 || length > kLargestWritten) return 0;
  std::vector<uint8_t> written(length);
  if (!set.SaveToBlob(written.data())) return 0;
  ORN_dicom::TanDicomFileSet again;
  again.OpenFromBlob(written.data(), length);
  return 0;
}
