/*
 * Turns bytes put into a std::ostream into writes to mapped views of a file. Both overflow and
 * xsputn store into the current view until it is full, then call NextWindow to swap it for the
 * following one. The first failure is latched and stops further windows, and Finish, called after
 * the last byte, judges whether the file was filled exactly.
 */
#include "dicom/io/file/TanMappedWindowBuffer.h"

#include <algorithm>
#include <cstring>

#include "platform/core/LastError.h"

namespace ORN_dicom {

// The window is counted in alignment units, which keeps each view's offset aligned: with units of
// 65536, 100000 becomes 2 units or 131072 bytes, and 0 is raised to one unit. Nothing is mapped
// until the first byte is put.
TanMappedWindowBuffer::TanMappedWindowBuffer(platform::MappingOnFileHandle mapping, uint64_t size, uint64_t window,
                                             std::function<bool(uint64_t)> beforeWindow)
    : FMapping(mapping),
      FSize(size),
      FWindow(std::clamp<uint64_t>((window + platform::kViewAlignment - 1) / platform::kViewAlignment, 1, 1u << 14) *
              platform::kViewAlignment),
      FBeforeWindow(std::move(beforeWindow)) {}

TanMappedWindowBuffer::~TanMappedWindowBuffer() {
  // An unfinished write is abandoned: its file is the caller's to discard.
  if (FView != nullptr) platform::UnmapViewOnFile(FView);
}

void TanMappedWindowBuffer::Fail(uint32_t error) {
  if (!FFailed) FError = error;
  FFailed = true;
}

// Clearing the put area makes pptr equal epptr, so a later put goes through NextWindow instead of
// touching unmapped memory.
void TanMappedWindowBuffer::ReleaseView() {
  if (FView == nullptr) return;
  platform::UnmapViewOnFile(FView);
  FView = nullptr;
  setp(nullptr, nullptr);
}

bool TanMappedWindowBuffer::NextWindow() {
  if (FFailed) return false;
  ReleaseView();
  if (FNext >= FSize) {
    // More bytes than the file holds: the sizes the elements gave were wrong.
    Fail(0);
    return false;
  }
  if (FNext != 0 && FBeforeWindow && !FBeforeWindow(FNext)) {
    Fail(platform::err::DiskFull);
    return false;
  }
  // The last window may be shorter: 5 MiB in 2 MiB windows maps 2, 2 and 1.
  const uint64_t length = std::min(FWindow, FSize - FNext);
  void* view = platform::MapViewOnFile(FMapping, platform::view_access::Write, FNext, static_cast<size_t>(length));
  if (view == nullptr) {
    Fail(platform::GetLastError() != 0 ? platform::GetLastError() : platform::err::NotEnoughMemory);
    return false;
  }
  FView = static_cast<char*>(view);
  setp(FView, FView + length);
  FNext += length;
  return true;
}

TanMappedWindowBuffer::int_type TanMappedWindowBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  if (pptr() == epptr() && !NextWindow()) return traits_type::eof();
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize TanMappedWindowBuffer::xsputn(const char* s, std::streamsize n) {
  std::streamsize done = 0;
  while (done < n) {
    if (pptr() == epptr() && !NextWindow()) break;
    // A window is at most 1 GiB, so the step fits pbump.
    const auto step = static_cast<int>(std::min<std::streamsize>(n - done, epptr() - pptr()));
    std::memcpy(pptr(), s + done, static_cast<std::size_t>(step));
    pbump(step);
    done += step;
  }
  return done;
}

bool TanMappedWindowBuffer::Finish() {
  // Tested before ReleaseView clears the pointers. A size of 0 never maps a view and so reports
  // false.
  const bool complete = !FFailed && FView != nullptr && pptr() == epptr() && FNext == FSize;
  ReleaseView();
  if (!complete) Fail(0);
  return !FFailed;
}

}  // namespace ORN_dicom
