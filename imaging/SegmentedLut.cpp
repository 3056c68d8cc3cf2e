#include "imaging/SegmentedLut.h"

#include <cmath>

#include "dicom/elements/element/iDDE.h"

namespace ORN_image {
namespace {

constexpr size_t kMaxEntries = 65536;
// Segments read in all, those copied by indirect segments included: a table of at most 65536
// entries needs few, and copies of copies could otherwise repeat a long data without end.
constexpr size_t kMaxSegments = size_t(1) << 20;
constexpr int kMaxNesting = 8;

class Expansion {
 public:
  Expansion(const std::vector<uint16_t>& values, bool byteEntries, std::vector<uint16_t>& out)
      : values_(values), bytes_(byteEntries), out_(out) {}

  // Reads segments from value `at` to the data's end, or `count` of them when count > 0.
  bool Run(size_t at, size_t count, int nesting) {
    for (size_t read = 0; at + 1 < values_.size() && (count == 0 || read < count); ++read) {
      if (++segments_ > kMaxSegments) return Fail("it has more than " + std::to_string(kMaxSegments) + " segments");
      const uint16_t type = values_[at];
      const size_t length = values_[at + 1];
      const std::string where = "the segment at value " + std::to_string(at);
      at += 2;
      if (type > 2) return Fail(where + " has the unknown type " + std::to_string(type));
      if (type != 0 && out_.empty()) return Fail(where + " (linear or indirect) has no entry before it");
      if (type == 0) {
        if (length > values_.size() - at) return Fail(where + " runs past the data's end");
        if (!Room(length)) return false;
        out_.insert(out_.end(), values_.begin() + long(at), values_.begin() + long(at + length));
        at += length;
      } else if (type == 1) {
        if (at >= values_.size()) return Fail(where + " runs past the data's end");
        if (!Room(length)) return false;
        Linear(out_.back(), values_[at], length);
        at += 1;
      } else {
        const size_t words = bytes_ ? 4 : 2;
        if (words > values_.size() - at) return Fail(where + " runs past the data's end");
        // The offset's low half first (for byte entries, its four bytes lowest first).
        const uint32_t offset = bytes_ ? uint32_t(values_[at]) | uint32_t(values_[at + 1]) << 8 |
                                             uint32_t(values_[at + 2]) << 16 | uint32_t(values_[at + 3]) << 24
                                       : uint32_t(values_[at]) | uint32_t(values_[at + 1]) << 16;
        at += words;
        if (offset >= values_.size()) return Fail(where + " copies from past the data's end");
        if (nesting >= kMaxNesting)
          return Fail(where + " copies indirect segments nested more than " + std::to_string(kMaxNesting) + " deep");
        if (length > 0 && !Run(offset, length, nesting + 1)) return false;
      }
    }
    return true;
  }

  const std::string& Reason() const { return reason_; }

 private:
  bool Fail(std::string text) {
    reason_ = std::move(text);
    return false;
  }
  bool Room(size_t more) {
    if (out_.size() + more <= kMaxEntries) return true;
    return Fail("it expands to more than " + std::to_string(kMaxEntries) + " entries");
  }
  // `length` entries from after y0 to y1: numpy's linspace(y0 + step, y1, length) rounded half
  // to even, so that the table is pydicom's to the entry.
  void Linear(double y0, double y1, size_t length) {
    if (length == 0) return;
    if (y0 == y1) {
      out_.insert(out_.end(), length, uint16_t(y1));
      return;
    }
    const double start = y0 + (y1 - y0) / double(length);
    const double increment = length > 1 ? (y1 - start) / double(length - 1) : 0.0;
    for (size_t k = 0; k + 1 < length; ++k) out_.push_back(uint16_t(std::nearbyint(double(k) * increment + start)));
    out_.push_back(uint16_t(y1));
  }

  const std::vector<uint16_t>& values_;
  const bool bytes_;
  std::vector<uint16_t>& out_;
  size_t segments_ = 0;
  std::string reason_;
};

}  // namespace

bool ExpandSegmentedLut(const std::vector<uint16_t>& values, bool byteEntries, uint32_t entries,
                        std::vector<uint16_t>& table, std::string& reason) {
  table.clear();
  reason.clear();
  if (entries == 0 || entries > kMaxEntries) {
    reason = "its descriptor gives " + std::to_string(entries) + " entries";
    return false;
  }
  Expansion expansion(values, byteEntries, table);
  if (!expansion.Run(0, 0, 0)) {
    reason = expansion.Reason();
    table.clear();
    return false;
  }
  if (table.size() < entries) {
    reason = "it expands to " + std::to_string(table.size()) + " entries, fewer than the descriptor's " +
             std::to_string(entries);
    table.clear();
    return false;
  }
  table.resize(entries);
  return true;
}

bool ReadSegmentedLut(ORN_dicom::iDDE* data, int32_t bits, uint32_t entries, std::vector<uint16_t>& table,
                      std::string& reason) {
  table.clear();
  if (data == nullptr) {
    reason = "the data is missing";
    return false;
  }
  if (bits != 8 && bits != 16) {
    reason = "its entries are of " + std::to_string(bits) + " bits, not 8 or 16";
    return false;
  }
  const bool bytes = bits == 8;
  std::vector<uint16_t> values;
  const uint32_t words = data->GetLength() / 2;
  values.reserve(size_t(words) * (bytes ? 2 : 1));
  uint16_t word = 0;
  for (uint32_t i = 0; i < words && data->GetUShortAt(word, i); ++i) {
    if (bytes) {
      values.push_back(uint16_t(word & 0xFF));
      values.push_back(uint16_t(word >> 8));
    } else {
      values.push_back(word);
    }
  }
  return ExpandSegmentedLut(values, bytes, entries, table, reason);
}

}  // namespace ORN_image
