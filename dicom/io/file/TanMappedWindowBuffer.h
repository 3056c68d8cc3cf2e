// A stream buffer that fills a file through its read-write mapping one window at a time. The put
// area is a view of the current window; when it is full the view is unmapped before the next
// window is mapped, so at most one window of the file is resident in the process however long
// the file is. Its bytes stay in the file's page cache: the writer's commit flushes the whole
// file to the disk once, so the windows are not flushed one by one.
#pragma once

#include <cstdint>
#include <functional>
#include <streambuf>

#include "platform/files/MappingOnFile.h"

namespace ORN_dicom {

class TanMappedWindowBuffer : public std::streambuf {
 public:
  // 2 MiB, a multiple of the views' alignment. Linux places a view of 2 MiB at an address aligned
  // to 2 MiB, so the page cache's large pages fit in it and one fault maps a whole one; through
  // 1 MiB views a 100 MB file took a fault per page and 45 % longer to write.
  static constexpr uint64_t kWindow = 32 * platform::kViewAlignment;

  // Fills the first size bytes of the mapping, which stays the caller's and must stay open until
  // Finish. The window is rounded up to the views' alignment and kept between 64 KiB and 1 GiB.
  // beforeWindow, when set, is asked with the offset of every window after the first before it
  // is mapped; false fails that window as a full disk does.
  TanMappedWindowBuffer(platform::MappingOnFileHandle mapping, uint64_t size, uint64_t window = kWindow,
                        std::function<bool(uint64_t offset)> beforeWindow = {});
  ~TanMappedWindowBuffer() override;
  TanMappedWindowBuffer(const TanMappedWindowBuffer&) = delete;
  TanMappedWindowBuffer& operator=(const TanMappedWindowBuffer&) = delete;

  // Unmaps the last view. True when exactly size bytes were put and every window was mapped;
  // otherwise false with the reason in Error().
  bool Finish();
  // The system error code of the first failure; 0 when nothing failed or when the bytes put
  // were more or fewer than size.
  uint32_t Error() const { return FError; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;

 private:
  // Releases the full view and maps the next window; false once anything has failed.
  bool NextWindow();
  // Unmaps the current view, if any.
  void ReleaseView();
  void Fail(uint32_t error);

  platform::MappingOnFileHandle FMapping;
  uint64_t FSize;
  uint64_t FWindow;
  std::function<bool(uint64_t)> FBeforeWindow;
  char* FView = nullptr;
  uint64_t FNext = 0;  // offset of the window after the current one
  bool FFailed = false;
  uint32_t FError = 0;
};

}  // namespace ORN_dicom
