// Loading a file for a rewrite in place (a new index or a new element in front of the pixel
// data) without holding a large pixel value in memory: its bytes, and whatever follows them,
// stay in the source file and are copied into the written file in bounded windows.
#include <algorithm>
#include <cstring>
#include <istream>
#include <string>
#include <utility>
#include <vector>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/element/iDDE.h"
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

void Put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The table the reader fills for an empty one when each frame is one fragment: the start of
// each fragment item, counted from the first; none when an offset would not fit 32 bits.
std::vector<uint32_t> FilledOffsetTable(const std::vector<uint32_t>& fragments) {
  std::vector<uint32_t> table;
  uint64_t offset = 0;
  for (uint32_t length : fragments) {
    if (offset > 0xFFFFFFFFu) return {};
    table.push_back(static_cast<uint32_t>(offset));
    offset += 8 + uint64_t{length};
  }
  return table;
}

bool IsZero(const unsigned char* p, std::size_t n) {
  return n == 0 || (p[0] == 0 && std::memcmp(p, p + 1, n - 1) == 0);
}

constexpr std::size_t kMostFragments = 0xFFFF;

// The items of an encapsulated value from at (just past its element header) to its sequence
// delimiter, inside the first `end` bytes of the stream: only their headers are read. Only a
// plain layout is taken: an offset table item of whole 32-bit entries, fragment items of even
// defined lengths, the delimiter of length 0. Gives the end of the delimiter, or 0.
uint64_t ScanItems(std::istream& in, uint64_t at, uint64_t end, uint32_t& tableLength,
                   std::vector<uint32_t>& fragments) {
  fragments.clear();
  for (bool table = true;; table = false) {
    unsigned char item[8];
    if (at + 8 > end) return 0;
    in.clear();
    in.seekg(static_cast<std::streamoff>(at));
    in.read(reinterpret_cast<char*>(item), 8);
    if (!in || Get16(item, false) != 0xFFFE) return 0;
    const uint16_t element = Get16(item + 2, false);
    const uint32_t length = Get32(item + 4, false);
    at += 8;
    if (element == 0xE0DD) return !table && length == 0 ? at : 0;
    if (element != 0xE000 || length % 2 != 0 || length > end - at) return 0;
    if (table) {
      if (length % 4 != 0) return 0;
      tableLength = length;
    } else {
      if (fragments.size() == kMostFragments) return 0;
      fragments.push_back(length);
    }
    at += length;
  }
}

// Whether a stored offset table groups the fragments as the streamed index takes them: one frame
// of every fragment (the single entry 0) or one fragment per frame (an entry at each fragment's
// start). Other entries give other frames, which only the whole value read tells; no table
// agrees with both. Only the table item's bytes are read.
bool TableGivesStreamedFrames(std::istream& in, uint64_t tableAt, uint32_t tableLength,
                              const std::vector<uint32_t>& fragments, int32_t frames) {
  if (tableLength == 0) return true;
  const std::vector<uint32_t> expected = frames == 1 ? std::vector<uint32_t>{0} : FilledOffsetTable(fragments);
  if (tableLength != 4 * uint64_t{expected.size()}) return false;
  std::vector<unsigned char> table(tableLength);
  in.clear();
  in.seekg(static_cast<std::streamoff>(tableAt));
  in.read(reinterpret_cast<char*>(table.data()), tableLength);
  if (!in) return false;
  for (std::size_t i = 0; i < expected.size(); ++i)
    if (Get32(table.data() + 4 * i, false) != expected[i]) return false;
  return true;
}

int32_t NumberOfFrames(const TanIOD& set) {
  const int32_t i = set.IndexOf(tag::NumberOfFrames);
  if (i < 0) return 1;
  try {
    return static_cast<int32_t>(std::stol(set.At(static_cast<uint32_t>(i))->GetString()));
  } catch (...) {
    return 0;
  }
}
}  // namespace

std::string TanDicomFileObject::LoadForRewrite(const std::string& fileName, bool skip) {
  FTail = {};
  KeepPreamble();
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
    const TransferSyntaxKind kind = GetTransferSyntaxKind();
    const bool implicit = kind == TransferSyntaxKind::ImplicitLittle;
    if (at > 0 && end > at && IsNativeKind(kind) && !HasPixelDataIn(FDataSet) && FDataSet.Count() >= 2) {
      SourceTail tail;
      tail.headerSize = implicit ? 8 : 12;
      in.clear();
      in.seekg(at);
      in.read(reinterpret_cast<char*>(tail.header), tail.headerSize);
      const bool bigEndian = kind == TransferSyntaxKind::ExplicitBig;
      if (in && Get16(tail.header, bigEndian) == 0x7FE0 && Get16(tail.header + 2, bigEndian) == 0x0010) {
        const bool longForm = implicit || (tail.header[4] == 'O' && (tail.header[5] == 'B' || tail.header[5] == 'W'));
        const uint32_t length = Get32(tail.header + (implicit ? 4 : 8), bigEndian);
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
    // Encapsulated pixel data stays there when its frames follow from the item headers.
    if (at > 0 && end > at && IsEncapsulatedKind(kind) && !HasPixelDataIn(FDataSet) && FDataSet.Count() >= 2) {
      SourceTail tail;
      tail.headerSize = 12;
      in.clear();
      in.seekg(at);
      in.read(reinterpret_cast<char*>(tail.header), tail.headerSize);
      const auto first = static_cast<uint64_t>(at), last = static_cast<uint64_t>(end);
      if (in && Get16(tail.header, false) == 0x7FE0 && Get16(tail.header + 2, false) == 0x0010 &&
          tail.header[4] == 'O' && (tail.header[5] == 'B' || tail.header[5] == 'W') &&
          Get32(tail.header + 8, false) == 0xFFFFFFFFu) {
        const uint64_t itemsEnd = ScanItems(in, first + tail.headerSize, last, tail.tableLength, tail.fragments);
        const int32_t frames = NumberOfFrames(FDataSet);
        const auto fragments = static_cast<int32_t>(tail.fragments.size());
        // The index takes each frame's fragments from the offset table: the value stays in the
        // file only when the table, if any, gives the frames the item headers give.
        if (itemsEnd >= first + tail.headerSize + kStreamedValue && fragments > 0 &&
            (frames == 1 || frames == fragments) &&
            TableGivesStreamedFrames(in, first + tail.headerSize + 8, tail.tableLength, tail.fragments, frames)) {
          tail.file = fileName;
          tail.offset = first;
          tail.length = last - first;
          tail.valueLength = 0xFFFFFFFFu;
          if (frames > 1 && tail.tableLength == 0) tail.filledTable = FilledOffsetTable(tail.fragments);
          FTail = std::move(tail);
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
  // Opened as the load opened it: only a regular file, and a FIFO put in the source's place
  // since the load is refused at once instead of waited for.
  platform::FileReadBuffer buffer(FTail.file);
  if (!buffer.IsOpen()) return false;
  std::istream in(&buffer);
  in.seekg(static_cast<std::streamoff>(FTail.offset));
  std::vector<unsigned char> window(kTailWindow);
  // The source must still hold the pixel data element it was loaded with.
  in.read(reinterpret_cast<char*>(window.data()), FTail.headerSize);
  if (!in || std::memcmp(window.data(), FTail.header, FTail.headerSize) != 0) return false;
  if (!FTail.fragments.empty()) {
    // The index was made from the fragment layout as loaded: it must be there still.
    uint32_t tableLength = 0;
    std::vector<uint32_t> fragments;
    const uint64_t end = FTail.offset + FTail.length;
    if (ScanItems(in, FTail.offset + FTail.headerSize, end, tableLength, fragments) == 0 ||
        tableLength != FTail.tableLength || fragments != FTail.fragments)
      return false;
    in.clear();
    in.seekg(static_cast<std::streamoff>(FTail.offset + FTail.headerSize));
  }
  out.write(reinterpret_cast<const char*>(window.data()), FTail.headerSize);
  uint64_t done = FTail.headerSize;
  if (!FTail.filledTable.empty()) {
    // The filled table item replaces the source's empty one (8 bytes of header alone).
    unsigned char item[8] = {0xFE, 0xFF, 0x00, 0xE0};
    Put32(item + 4, FTail.WrittenTableLength());
    out.write(reinterpret_cast<const char*>(item), sizeof item);
    for (uint32_t entry : FTail.filledTable) {
      Put32(item, entry);
      out.write(reinterpret_cast<const char*>(item), 4);
    }
    in.seekg(8, std::ios::cur);
    done += 8;
  }
  bool skipped = false;
  for (; done < FTail.length && out.good();) {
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
