/*
 * Walks RLE frames laid end to end and appends each frame's end, counted from the start of the
 * data, which is also where the next header is read. On a refusal, offsets already appended stay
 * in the deque.
 */
#include "codecs/TanORNRLEChecker.h"

namespace {

inline uint32_t LE32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace

bool TanORNRLEChecker::CollectFrameOffsets(const uint8_t* data, size_t length, uint32_t frames,
                                           std::deque<uint32_t>& offsets) {
  if (data == nullptr) return frames == 0;
  try {
    size_t position = 0;
    uint32_t walked = 0;
    while (walked < frames && position < length) {
      if (length - position < 64) return false;
      const uint8_t* header = data + position;
      const uint32_t k = LE32(header);
      // More than 15 segments has no header room: refused, as a header shorter than 64 bytes.
      if (k == 0 || k > 15) return false;
      const uint64_t last = LE32(header + 4 * k);
      uint64_t end;
      if (last == 0) {
        end = position;
      } else {
        // With k = 15 the table fills all 64 header bytes, so there is no entry after the last
        // segment's.
        const uint64_t next = k < 15 ? LE32(header + 4 * (k + 1)) : 0;
        uint64_t segment;
        if (next != 0 && next >= last) {
          // A later entry marks the frame's end: last = 500 and next = 620 give a segment of 120.
          segment = next - last;
        } else {
          // Without that entry the frame takes all remaining data; this test keeps the subtraction
          // below from wrapping.
          if (position + last > length) return false;
          segment = length - position - last;
        }
        end = position + last + segment;
      }
      // Added guard: a frame that would end past the data is refused.
      if (end > length) return false;
      offsets.push_back(uint32_t(end));
      position = size_t(end);
      ++walked;
    }
    return walked == frames;
  } catch (...) {
    return false;
  }
}
