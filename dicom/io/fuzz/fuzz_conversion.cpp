// libFuzzer entry: arbitrary bytes read as a Part 10 file and converted into the native,
// lossless and lossy kinds (decoding and encoding the pixel data), each converted object
// written to memory when its encoding is of a bounded size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dicom/io/file/TanDicomFileObject.h"

namespace {
constexpr uint64_t kLargestWritten = 64ull << 20;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact copy, so that a read past the end shows under the address sanitizer.
  const std::vector<uint8_t> bytes(data, data + size);
  using ORN_dicom::TransferSyntaxKind;
  for (const TransferSyntaxKind kind :
       {TransferSyntaxKind::ExplicitLittle, TransferSyntaxKind::Lossless, TransferSyntaxKind::LossyJpeg}) {
    ORN_dicom::TanDicomFileObject file;
    if (!file.ReadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), false).empty()) return 0;
    if (!file.ChangeTransferSyntax(kind, 75)) continue;
    const uint64_t encoded = file.GetEncodedSize();
    if (encoded == 0 || encoded > kLargestWritten) continue;
    std::vector<uint8_t> out(static_cast<size_t>(encoded));
    file.WriteToMemory(out.data());
  }
  return 0;
}
