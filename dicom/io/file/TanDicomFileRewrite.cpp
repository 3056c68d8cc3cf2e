// Loading a file for a rewrite in place (a new index or a new element in front of the pixel
// data) without holding a large native pixel value in memory: its bytes, and whatever follows
// them, stay in the source file and are copied into the written file in bounded windows.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <istream>
#include <vector>

#include "dicom/io/file/TanDicomFileObject.h"
#include "platform/files/FileReadBuffer.h"

namespace ORN_dicom {

namespace {
constexpr std::size_t kTailWindow = 0x100000;

uint32_t Get32(const unsigned char* p, bool bigEndian) {
  return bigEndian ? uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]
                   : uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}
uint16_t Get16(const unsigned char* p, bool bigEndian) {
  return static_cast<uint16_t>(bigEndian ? p[0] << 8 | p[1] : p[1] << 8 | p[0]);
}

bool IsZero(const unsigned char* p, std::size_t n) {
  return n == 0 || (p[0] == 0 && std::memcmp(p, p + 1, n - 1) == 0);
}
}  // namespace

std::string TanDicomFileObject::LoadForRewrite(const std::string& fileName, bool skip) {
  FTail = {};
  {
    platform::FileReadBuffer buffer(fileName);
    if (!buffer.IsOpen()) return "Cannot open the file \"" + fileName + "\".";
    std::istream in(&buffer);
    std::string result = ReadStream(in, skip, true);
    if (!result.empty()) return result;
    // The header read stops in front of the first element past (7FE0,0000). When that is
    // native pixel data of kStreamedValue bytes or more, held whole by the file, it stays
    // there; anything else is read whole as LoadFromFile reads it.
    const std::streamoff at = in.tellg();
    std::streamoff end = -1;
    if (at >= 0) end = in.rdbuf()->pubseekoff(0, std::ios::end, std::ios::in);
    const uint8_t kind = GetTransferSyntaxKind();
    if (at > 0 && end > at && kind >= 1 && kind <= 3 && !HasPixelDataIn(FDataSet) && FDataSet.Count() >= 2) {
      SourceTail tail;
      tail.headerSize = kind == 1 ? 8 : 12;
      in.clear();
      in.seekg(at);
      in.read(reinterpret_cast<char*>(tail.header), tail.headerSize);
      const bool bigEndian = kind == 3;
      if (in && Get16(tail.header, bigEndian) == 0x7FE0 && Get16(tail.header + 2, bigEndian) == 0x0010) {
        const bool longForm =
            kind == 1 || (tail.header[4] == 'O' && (tail.header[5] == 'B' || tail.header[5] == 'W'));
        const uint32_t length = Get32(tail.header + (kind == 1 ? 4 : 8), bigEndian);
        const auto first = static_cast<uint64_t>(at), last = static_cast<uint64_t>(end);
        if (longForm && length != 0xFFFFFFFFu && length >= kStreamedValue &&
            first + tail.headerSize + length <= last) {
          tail.file = fileName;
          tail.offset = first;
          tail.length = last - first;
          tail.valueLength = length;
          FTail = tail;
          FFileName = fileName;
          return "";
        }
      }
    }
  }
  return LoadFromFile(fileName, skip);
}

bool TanDicomFileObject::HasSourceTail() const { return !FTail.file.empty(); }

bool TanDicomFileObject::CopyTail(std::ostream& out, bool holes) const {
  if (!HasSourceTail()) return true;
  std::ifstream in(FTail.file, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(FTail.offset));
  std::vector<unsigned char> window(kTailWindow);
  // The source must still hold the pixel data element it was loaded with.
  in.read(reinterpret_cast<char*>(window.data()), FTail.headerSize);
  if (!in || std::memcmp(window.data(), FTail.header, FTail.headerSize) != 0) return false;
  out.write(reinterpret_cast<const char*>(window.data()), FTail.headerSize);
  bool skipped = false;
  for (uint64_t done = FTail.headerSize; done < FTail.length && out.good();) {
    const auto step = static_cast<std::size_t>(std::min<uint64_t>(FTail.length - done, kTailWindow));
    in.read(reinterpret_cast<char*>(window.data()), static_cast<std::streamsize>(step));
    if (static_cast<std::size_t>(in.gcount()) != step) return false;
    // A window of zeros becomes a hole of the written file (read back as zeros): a sparse
    // source stays sparse, and its holes are never written out.
    skipped = holes && IsZero(window.data(), step);
    if (skipped) out.seekp(static_cast<std::streamoff>(step), std::ios::cur);
    else out.write(reinterpret_cast<const char*>(window.data()), static_cast<std::streamsize>(step));
    done += step;
  }
  if (skipped && out.good()) {
    // The file's last byte is written, so that its length is the whole length.
    out.seekp(-1, std::ios::cur);
    out.put('\0');
  }
  return out.good();
}

}  // namespace ORN_dicom
