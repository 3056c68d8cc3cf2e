// Reading files from disk for the file-object proxies: the local proxy always reads this way,
// the data-broker proxy for a text that is a path (it has a file-name extension).
#pragma once

#include <cstdint>
#include <string>

namespace ORN_dicom {
class TanDicomFileObject;
}

namespace ORN_dicom_impl {

enum class LocalLoadKind { Header, WholeFile, WholeFileViaMemory };

// Proxy codes: 1 for an empty path or no file object, 5 when the file cannot be read, 6 when
// reading throws.
int32_t LocalLoadFile(const char* path, ORN_dicom::TanDicomFileObject* file, LocalLoadKind kind);
// Exactly `length` bytes from `offset` into the buffer, or 5.
int32_t LocalReadFileRange(const char* path, int64_t offset, int64_t length, void* buffer, bool overlapped);

}  // namespace ORN_dicom_impl
