// The data-broker file-object proxy: a text whose last component has a file-name extension is a
// path and is read from disk as the local proxy does; any other text is a file ID of the host and
// is fetched through the broker (headers with as few bytes as possible).
#pragma once

#include <string>

#include "fileset/proxy/TanDICOMObjectWebServiceProxyBasis.h"
#include "fileset/proxy/iDICOM_FILE_OBJECT_PROXY.h"

namespace ORN_dicom_impl {

class TanDICOMFileObjectWebServiceProxyImplementation : public ORN_dicom::iDICOM_FILE_OBJECT_PROXY,
                                                        public TanDICOMObjectWebServiceProxyBasis {
 public:
  // The first fetch of a header.
  static constexpr uint64_t kHeaderFetch = 102400;
  // The largest file (or header fetch) read through the broker: sizes are 32-bit here.
  static constexpr uint64_t kMaxWholeFile = 0x7FFFFFFFull;

  // True when the text's last component has a non-empty (trimmed) extension.
  static bool IsDiskPath(const std::string& text);

 protected:
  int32_t ReadFileRange(const char* path, int64_t offset, int64_t length, void* buffer, bool overlapped) override;
  int32_t LoadHeader(const char* path, ORN_dicom::TanDicomFileObject* file, bool flag) override;
  int32_t LoadFile(const char* path, ORN_dicom::TanDicomFileObject* file, bool flag) override;
  bool IsAvailable() override { return FBroker.Get() != nullptr; }

 private:
  int32_t FetchSize(const std::string& fileID, uint64_t& size);
  int32_t Fetch(const std::string& fileID, uint64_t offset, uint64_t length, void* buffer);
};

}  // namespace ORN_dicom_impl
