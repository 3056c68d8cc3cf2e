/*
 * Reserves a file mapping and hands out views into it. The constructor makes the backing file if a
 * name is given, Reserve creates the mapping, and Map then gives pointers into it that the caller
 * returns through Unmap. A failed file creation or reservation is final for the object: FFailed
 * makes each later Reserve return at once, with the error text kept.
 */
#include "base/memory/TanFileMappingView.h"

#include "platform/core/LastError.h"
#include "platform/core/SystemMessage.h"
#include "platform/memory/FileMapping.h"
#include "platform/memory/ScratchFile.h"

namespace ORN_std {

namespace {
constexpr uint64_t kGranularity = platform::kAllocationGranularity;
constexpr uint64_t kMaxView = 0xFFFFFFFFull;  // a view is at most 32-bit long
}  // namespace

TanFileMappingView::TanFileMappingView(const char* fileName, uint32_t /*flagsAndAttributes*/)
    : FFile(platform::kNoFile),
      FMapping(nullptr),
      FSize(0),
      FFileName(fileName != nullptr ? fileName : ""),
      FFailed(false),
      FCreatedFile(false) {
  if (FFileName.empty()) return;
  FFailed = true;
  FFile = platform::CreateScratchFile(FFileName);
  if (FFile == platform::kNoFile) {
    Fail();
    return;
  }
  FFailed = false;
  FCreatedFile = true;
}

TanFileMappingView::~TanFileMappingView() {
  if (FFile != platform::kNoFile) platform::CloseScratchFile(FFile);
  if (FMapping != nullptr) platform::CloseFileMapping(FMapping);
  if (FCreatedFile) platform::DeleteScratchFile(FFileName);
}

void TanFileMappingView::Fail() { FLastErrorText = platform::SystemMessage(platform::GetLastError()); }

// The old mapping is closed before the new one is made, so a failure leaves the object without a
// mapping.
TanFileMappingView& TanFileMappingView::Reserve(uint64_t size, const char* mappingName) {
  if (FFailed) return *this;
  if (FMapping != nullptr) {
    platform::CloseFileMapping(FMapping);
    FMapping = nullptr;
  }
  // Rounding up would wrap past 64 bits for such a size and ask for a tiny mapping.
  if (size > UINT64_MAX - (kGranularity - 1)) {
    platform::SetLastError(platform::err::NotEnoughMemory);
  } else {
    // A name opens the mapping of that name when some holder has it, and makes it otherwise;
    // null or empty gives a mapping of this pool's own.
    const uint64_t rounded = (size + kGranularity - 1) / kGranularity * kGranularity;
    FMapping = platform::CreateFileMapping(FFile, rounded, mappingName != nullptr ? mappingName : "");
  }
  if (FMapping != nullptr) {
    FSize = size;
    FLastErrorText.clear();
    return *this;
  }
  // The message is taken before the clean-up below, whose own system calls could replace the last
  // error.
  Fail();
  FSize = 0;
  FFailed = true;
  if (FFile != platform::kNoFile) {
    platform::CloseScratchFile(FFile);
    FFile = platform::kNoFile;
  }
  if (FCreatedFile) {
    platform::DeleteScratchFile(FFileName);
    FCreatedFile = false;
  }
  return *this;
}

// A view has to start on a multiple of the granularity. If that is 65536, offset 70000 with 100
// bytes gives rem 4464: the view starts at 65536, spans 4564 bytes, and the caller gets its
// address plus 4464.
void* TanFileMappingView::Map(uint64_t offset, uint64_t bytes) {
  const uint64_t rem = offset % kGranularity;
  // The first test keeps FSize - offset from wrapping; with FSize 0, as after a failed
  // reservation, it refuses every offset.
  if (offset >= FSize || bytes > FSize - offset || bytes + rem > kMaxView) {
    FLastErrorText = "Out of range";
    return nullptr;
  }
  auto* view = static_cast<unsigned char*>(
      platform::MapView(FMapping, offset - rem, static_cast<std::size_t>(bytes + rem)));
  if (view == nullptr) {
    Fail();
    return nullptr;
  }
  FLastErrorText.clear();
  return view + rem;
}

// Clears the caller's pointer, so a second call does nothing. The object keeps no list of its
// views.
TanFileMappingView& TanFileMappingView::Unmap(void*& view) {
  if (view != nullptr) {
    platform::UnmapView(view);
    view = nullptr;
  }
  return *this;
}

TanFileMappingView& TanFileMappingView::Unmap(unsigned char*& view) {
  if (view != nullptr) {
    platform::UnmapView(view);
    view = nullptr;
  }
  return *this;
}

}  // namespace ORN_std
