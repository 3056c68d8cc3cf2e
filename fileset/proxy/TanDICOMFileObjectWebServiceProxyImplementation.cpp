#include "fileset/proxy/TanDICOMFileObjectWebServiceProxyImplementation.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/io/file/TanPrivatePixelDataInfo.h"
#include "fileset/proxy/FileAccessProxies.h"
#include "fileset/proxy/LocalFileReading.h"

namespace ORN_dicom_impl {

using namespace ORN_dicom::proxy_code;
using ORN_dicom_com::IDataBroker;

bool TanDICOMFileObjectWebServiceProxyImplementation::IsDiskPath(const std::string& text) {
  const size_t slash = text.find_last_of("/\\");
  const std::string last = slash == std::string::npos ? text : text.substr(slash + 1);
  const size_t dot = last.rfind('.');
  if (dot == std::string::npos) return false;
  // The extension, trimmed of blanks and control characters, names a file on disk.
  for (size_t i = dot + 1; i < last.size(); ++i)
    if (static_cast<unsigned char>(last[i]) > ' ') return true;
  return false;
}

int32_t TanDICOMFileObjectWebServiceProxyImplementation::FetchSize(const std::string& fileID, uint64_t& size) {
  size = 0;
  return CallBroker(FBroker, [&](IDataBroker* broker) {
    return broker->GetFileSize(ORN_dicom::GetSessionNumber(), fileID.c_str(), &size);
  });
}

int32_t TanDICOMFileObjectWebServiceProxyImplementation::Fetch(const std::string& fileID, uint64_t offset,
                                                               uint64_t length, void* buffer) {
  return CallBroker(FBroker, [&](IDataBroker* broker) {
    return broker->ReadFileRange(ORN_dicom::GetSessionNumber(), fileID.c_str(), offset, length, buffer);
  });
}

int32_t TanDICOMFileObjectWebServiceProxyImplementation::ReadFileRange(const char* path, int64_t offset,
                                                                       int64_t length, void* buffer,
                                                                       bool overlapped) {
  int32_t code = kDone;
  try {
    const std::string text = ToProxyArgument(path, code);
    if (code != kDone) return code;
    if (IsDiskPath(text)) return LocalReadFileRange(path, offset, length, buffer, overlapped);
    if (offset < 0 || length < 0) return kFailed;
    if (length > 0 && !buffer) return kBadArgument;
    return Fetch(text, static_cast<uint64_t>(offset), static_cast<uint64_t>(length), buffer);
  } catch (...) {
    return kException;
  }
}

int32_t TanDICOMFileObjectWebServiceProxyImplementation::LoadFile(const char* path, ORN_dicom::TanDicomFileObject* file,
                                                                  bool) {
  int32_t code = kDone;
  try {
    const std::string text = ToProxyArgument(path, code);
    if (code != kDone) return code;
    if (IsDiskPath(text)) return LocalLoadFile(path, file, LocalLoadKind::WholeFileViaMemory);
    if (!file) return kBadArgument;
    uint64_t size = 0;
    if ((code = FetchSize(text, size)) != kDone) return code;
    // Sizes are 32-bit here: a larger file is refused, never wrapped.
    if (size > kMaxWholeFile) return kFailed;
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    if ((code = Fetch(text, 0, size, bytes.data())) != kDone) return code;
    if (!file->ReadFromMemory(bytes.data(), static_cast<uint32_t>(size), false).empty()) return kFailed;
    file->FFileName = text;
    return kDone;
  } catch (...) {
    return kException;
  }
}

int32_t TanDICOMFileObjectWebServiceProxyImplementation::LoadHeader(const char* path,
                                                                    ORN_dicom::TanDicomFileObject* file, bool) {
  int32_t code = kDone;
  try {
    const std::string text = ToProxyArgument(path, code);
    if (code != kDone) return code;
    if (IsDiskPath(text)) return LocalLoadFile(path, file, LocalLoadKind::Header);
    if (!file) return kBadArgument;
    // The first 100 KiB into a zeroed buffer: the broker gives a shorter file's bytes at its
    // start, and the header reader stops at the pixel data.
    std::string bytes(static_cast<size_t>(kHeaderFetch), '\0');
    if ((code = Fetch(text, 0, kHeaderFetch, bytes.data())) != kDone) return code;
    {
      std::istringstream in(bytes);
      if (file->ReadHeaderFromStream(in, false).empty()) {
        file->FFileName = text;
        return kDone;
      }
    }
    // A longer header: up to the first fragment of the first frame when the file carries the
    // private pixel-data index, else the whole file.
    uint64_t wanted = 0;
    bool indexed = false;
    try {
      ORN_dicom::TanPrivatePixelDataInfo index(*file);
      if (!index.FFrames.IsEmpty() && !index.FFrames.First().IsEmpty()) {
        wanted = index.FFrames.First().GetFrameOffset();
        indexed = true;
      }
    } catch (...) {
      // No usable index: the whole file.
    }
    // The index is the file's own word, which may be wrong: the header never runs past the
    // file's end, and no buffer is made larger than the file.
    uint64_t size = 0;
    if ((code = FetchSize(text, size)) != kDone) return code;
    if (!indexed || wanted > size) wanted = size;
    // The reader counts in 32 bits: a longer fetch is refused, never cut short and read as
    // another length.
    if (wanted > kMaxWholeFile) return kFailed;
    bytes.resize(static_cast<size_t>(wanted), '\0');
    if ((code = Fetch(text, 0, wanted, bytes.data())) != kDone) return code;
    if (!file->ReadHeaderFromMemory(bytes.data(), static_cast<uint32_t>(wanted), false).empty()) return kFailed;
    file->FFileName = text;
    return kDone;
  } catch (...) {
    return kException;
  }
}

}  // namespace ORN_dicom_impl
