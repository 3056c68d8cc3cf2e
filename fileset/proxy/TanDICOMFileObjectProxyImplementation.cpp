#include "fileset/proxy/TanDICOMFileObjectProxyImplementation.h"

#include "fileset/proxy/LocalFileReading.h"

namespace ORN_dicom_impl {

int32_t TanDICOMFileObjectProxyImplementation::ReadFileRange(const char* path, int64_t offset, int64_t length,
                                                             void* buffer, bool overlapped) {
  return LocalReadFileRange(path, offset, length, buffer, overlapped);
}

int32_t TanDICOMFileObjectProxyImplementation::LoadHeader(const char* path, ORN_dicom::TanDicomFileObject* file,
                                                          bool) {
  return LocalLoadFile(path, file, LocalLoadKind::Header);
}

int32_t TanDICOMFileObjectProxyImplementation::LoadFile(const char* path, ORN_dicom::TanDicomFileObject* file, bool) {
  return LocalLoadFile(path, file, LocalLoadKind::WholeFile);
}

}  // namespace ORN_dicom_impl
