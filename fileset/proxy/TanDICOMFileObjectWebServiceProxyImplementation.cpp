#include "fileset/proxy/TanDICOMFileObjectWebServiceProxyImplementation.h"

#include <algorithm>
#include <cctype>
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
  const std::string extension = last.substr(dot + 1);
  if (extension.find_first_not_of(" \t\r\n") == std::string::npos) return false;
  // Not by the extension alone: a host names its files as it likes (most archives
  // give them ".dcm"), and such an ID read as a disk path fetched nothing, so its stack never
  // showed. A host's file ID is relative to its store; only a rooted path, or the program's own
  // transient key image (".ornkitmp", wherever its folder was set), names a file on this disk.
  const bool rooted = text[0] == '/' || text[0] == '\\' ||
                      (text.size() > 1 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0])));
  return rooted || extension == "ornkitmp";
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
    // The fetch is bounded by the file's real size: a short file is read as short, never
    // padded with zeros that the reader would take for data.
    uint64_t size = 0;
    if ((code = FetchSize(text, size)) != kDone) return code;
    uint64_t length = std::min(size, kHeaderFetch);
    std::string bytes(static_cast<size_t>(length), '\0');
    if ((code = Fetch(text, 0, length, bytes.data())) != kDone) return code;
    {
      std::istringstream in(bytes);
      if (file->ReadHeaderFromStream(in, false).empty()) {
        file->FFileName = text;
        return kDone;
      }
    }
    if (length == size) return kFailed;  // the whole file was there and is no header
    // A longer header: up to the first fragment of the first frame when the file carries the
    // private pixel-data index, else the whole file.
    uint64_t wanted = size;
    try {
      ORN_dicom::TanPrivatePixelDataInfo index(*file);
      if (!index.FFrames.IsEmpty() && !index.FFrames.First().IsEmpty()) {
        const uint64_t first = index.FFrames.First().GetFrameOffset();
        if (first > length && first <= size) wanted = first;
      }
    } catch (...) {
      // No usable index: the whole file.
    }
    // The reader counts in 32 bits: a longer fetch (the host gives the size) is refused, as a
    // whole file of that size is, never cut short and read as another length.
    if (wanted > kMaxWholeFile) return kFailed;
    bytes.assign(static_cast<size_t>(wanted), '\0');
    if ((code = Fetch(text, 0, wanted, bytes.data())) != kDone) return code;
    if (!file->ReadHeaderFromMemory(bytes.data(), static_cast<uint32_t>(wanted), false).empty()) return kFailed;
    file->FFileName = text;
    return kDone;
  } catch (...) {
    return kException;
  }
}

}  // namespace ORN_dicom_impl
