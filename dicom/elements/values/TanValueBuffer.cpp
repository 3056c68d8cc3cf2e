#include "dicom/elements/values/TanValueBuffer.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "base/memory/TanFileMappingView.h"
#include "base/memory/TanMSMemoryHeapAllocator.h"
#include "dicom/elements/header/VRCodes.h"
#include "dicom/elements/values/TanValueArena.h"

namespace ORN_dicom {

namespace {
using SmallHeap = nalloc::TanMSMemoryHeapAllocator<0>;

// For speed: mappings of freed large values, kept for reuse (making and unmaking one per value
// cost more than reading the file): at most kSpareCount, kSpareBytes in all.
struct SpareMapping {
  ORN_std::TanFileMappingView* pool;
  unsigned char* data;
  uint64_t size;  // the mapping's size, a multiple of 64 KiB, all of it mapped at data
};
constexpr std::size_t kSpareCount = 8;
constexpr uint64_t kSpareBytes = 64ull << 20;
constexpr uint64_t kMappingStep = 0x10000;

std::mutex g_spareLock;
std::vector<SpareMapping>& Spares() {
  static auto* spares = new std::vector<SpareMapping>();  // outlives static destructors
  return *spares;
}

uint64_t MappingSize(uint32_t length) { return (uint64_t{length} + kMappingStep - 1) / kMappingStep * kMappingStep; }

bool TakeSpare(uint64_t size, SpareMapping& out) {
  std::lock_guard<std::mutex> guard(g_spareLock);
  auto& spares = Spares();
  for (std::size_t i = spares.size(); i-- > 0;) {
    if (spares[i].size != size) continue;
    out = spares[i];
    spares.erase(spares.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
  }
  return false;
}

// Keeps the mapping as a spare when there is room; false when the caller must free it.
bool KeepSpare(const SpareMapping& spare) {
  std::lock_guard<std::mutex> guard(g_spareLock);
  auto& spares = Spares();
  uint64_t held = spare.size;
  for (const SpareMapping& s : spares) held += s.size;
  if (spares.size() >= kSpareCount || held > kSpareBytes) return false;
  try {
    spares.push_back(spare);
  } catch (...) {
    return false;
  }
  return true;
}

bool IsZero(const unsigned char* p, uint32_t n) { return n == 0 || (p[0] == 0 && std::memcmp(p, p + 1, n - 1) == 0); }

void CopyInPieces(unsigned char* to, const unsigned char* from, uint32_t n) {
  for (uint32_t done = 0; done < n;) {
    const uint32_t step = std::min(n - done, TanValueBuffer::kPiece);
    std::memcpy(to + done, from + done, step);
    done += step;
  }
}
}  // namespace

TanValueBuffer::Storage TanValueBuffer::Allocate(uint32_t length, uint8_t padding, unsigned char* inlineBytes,
                                                 bool overwritten) {
  Storage s;
  if (length == 0) return s;
  if (length <= kInlineBytes && inlineBytes != nullptr) {  // for speed: no heap block for a short value
    std::memset(inlineBytes, 0, kInlineBytes);
    s.data = inlineBytes;
    s.inlined = true;
  } else if (TanValueArena* arena = length < kMappingThreshold ? TanValueArena::Current() : nullptr;
             arena != nullptr && (s.data = arena->Take(length)) != nullptr) {
    arena->Hold();
    s.arena = arena;
  } else if (length < kMappingThreshold) {
    SmallHeap heap;
    s.data = static_cast<unsigned char*>(heap.Allocate(length));
  } else if (SpareMapping spare{}; TakeSpare(MappingSize(length), spare)) {
    s.pool = spare.pool;
    s.data = spare.data;
    if (!overwritten) std::memset(s.data, 0, length);
  } else {
    const uint64_t size = MappingSize(length);
    s.fresh = true;
    s.pool = new ORN_std::TanFileMappingView("");
    s.pool->Reserve(size, nullptr);
    if (s.pool->IsValid()) s.data = static_cast<unsigned char*>(s.pool->Map(0, size));
    if (s.data == nullptr) {
      delete s.pool;
      s.pool = nullptr;
    }
  }
  if (s.data != nullptr) s.data[length - 1] = padding;
  return s;
}

void TanValueBuffer::Free(Storage& s) {
  if (s.inlined) {
    s.data = nullptr;
    return;
  }
  if (s.arena != nullptr) {
    s.arena->Release();
    s.arena = nullptr;
  } else if (s.pool != nullptr) {
    if (KeepSpare({s.pool, s.data, s.pool->GetSize()})) {
      s.pool = nullptr;
      s.data = nullptr;
      return;
    }
    s.pool->Unmap(s.data);
    delete s.pool;
    s.pool = nullptr;
  } else if (s.data != nullptr) {
    SmallHeap heap;
    heap.Deallocate(s.data);
  }
  s.data = nullptr;
}

uint32_t TanValueBuffer::EvenLength(uint32_t size) const {
  if (FVR == vr::no || (size & 1) == 0) return size;
  return size == 0xFFFFFFFFu ? size : size + 1;  // an odd 0xFFFFFFFF cannot grow: refused later
}

void TanValueBuffer::Adopt(const Storage& s) {
  FData = s.data;
  FInArena = s.arena != nullptr;
  if (FInArena) FArena = s.arena;
  else if (!s.inlined) FPool = s.pool;  // inline bytes share their room with the mapping pointer
}

void TanValueBuffer::Release() {
  Storage s{FData, Mapping(), false, IsInline(), Arena()};
  Free(s);
  FData = nullptr;
  FPool = nullptr;
  FInArena = false;
}

bool TanValueBuffer::Fill(const void* data, uint32_t length) {
  try {
    if (data != nullptr) CopyInPieces(FData, static_cast<const unsigned char*>(data), length);
    return true;
  } catch (...) {
    Release();
    FLength = 0;
    Fail("Incorrect memory operation.");
    return false;
  }
}

bool TanValueBuffer::AdoptAllocated(uint32_t length, bool overwritten, Storage& s) {
  try {
    s = Allocate(length, FPadding, FInline, overwritten);
  } catch (...) {
  }
  if (s.data == nullptr) {
    Fail("Unable to allocate memory.");
    return false;
  }
  Adopt(s);
  FLength = length;
  return true;
}

TanValueBuffer::TanValueBuffer(uint16_t vr, const void* data, uint32_t length)
    : TanValueBasis(vr), FPadding(ORN_dicom::PaddingByte(vr)) {
  if (length == 0) return;
  Storage s;
  if (!AdoptAllocated(length, data != nullptr, s)) return;
  Fill(data, length);
}

TanValueBuffer::TanValueBuffer(uint16_t vr, uint32_t size, const void* initial)
    : TanValueBasis(vr), FPadding(ORN_dicom::PaddingByte(vr)) {
  const uint32_t length = EvenLength(size);
  if (length == 0) return;
  if ((length & 1) != 0 && FVR != vr::no) {
    Fail("Unable to allocate memory.");
    return;
  }
  Storage s;
  if (!AdoptAllocated(length, false, s)) return;
  Fill(initial, size);
}

TanValueBuffer::TanValueBuffer(uint16_t vr, uint32_t length, std::istream& in)
    : TanValueBasis(vr), FPadding(ORN_dicom::PaddingByte(vr)) {
  if (length == 0) return;
  Storage s;
  if (!AdoptAllocated(length, true, s)) return;
  try {
    ReadPieces(in, s.fresh);
    if (in.fail() || in.bad()) {
      Release();
      FLength = 0;
      Fail("Incorrect file stream operation.");
    }
  } catch (...) {
    Release();
    FLength = 0;
    Fail("Incorrect memory operation.");
  }
}

void TanValueBuffer::ReadPieces(std::istream& in, bool fresh) {
  // After a piece of zeros (a sparse file's hole, or a value declared far larger than what was
  // written) the next piece goes through a small buffer and reaches the mapping only when it
  // holds something else: a fresh mapping reads as zero already, so gigabytes of declared zeros
  // cost neither memory nor page faults. Other pieces are read in place.
  std::vector<unsigned char> spare;
  bool zeros = false;
  for (uint32_t done = 0; done < FLength && in.good();) {
    const uint32_t step = std::min(FLength - done, kPiece);
    unsigned char* to = FData + done;
    if (zeros && Mapping() != nullptr) {
      if (spare.empty()) spare.resize(kPiece);
      in.read(reinterpret_cast<char*>(spare.data()), step);
      zeros = IsZero(spare.data(), step);
      if (!zeros) std::memcpy(to, spare.data(), step);
      else if (!fresh) std::memset(to, 0, step);
      else if (done + step == FLength) to[step - 1] = 0;  // Allocate put the padding byte there
    } else {
      in.read(reinterpret_cast<char*>(to), step);
      zeros = IsZero(to, step);
    }
    done += step;
  }
}

TanValueBuffer::TanValueBuffer(const TanValueBuffer& other)
    : TanValueBasis(other), FPadding(other.FPadding) {
  FLengthLimit = other.FLengthLimit;
  if (!other.FSuccess || other.FLength == 0) return;
  Storage s;
  try {
    s = Allocate(other.FLength, FPadding, FInline, true);
  } catch (...) {
  }
  if (s.data == nullptr) {
    Fail("Unable to allocate memory.");
    return;
  }
  Adopt(s);
  FLength = other.FLength;
  Fill(other.FData, other.FLength);
}

TanValueBuffer::~TanValueBuffer() { Release(); }

unsigned char* TanValueBuffer::GetData(uint32_t offset, uint32_t count) {
  if (FData == nullptr || FLength == 0 || offset >= FLength) return nullptr;
  if (count != 0xFFFFFFFFu && uint64_t{offset} + count > FLength) return nullptr;
  return FData + offset;
}

const unsigned char* TanValueBuffer::GetData(uint32_t offset, uint32_t count) const {
  return const_cast<TanValueBuffer*>(this)->GetData(offset, count);
}

bool TanValueBuffer::Resize(uint32_t length, bool discard) {
  FLastError.clear();
  if (length == 0) {
    FSuccess = true;
    if (FLength == 0) return true;
    Release();
    FLength = 0;
    ReportLength(0);
    return true;
  }
  const uint32_t even = EvenLength(length);
  if ((even & 1) != 0 && FVR != vr::no) {
    Fail("Unable to reallocate memory.");
    return false;
  }
  if (even > FLengthLimit) {
    Fail(kTooLongText);
    return false;
  }
  // The new bytes are made before the old ones go, so that a failure keeps the old content.
  // Short new bytes are made aside first: the inline bytes may still hold the old value or
  // share their room with the old value's mapping.
  unsigned char aside[kInlineBytes];
  Storage s;
  try {
    s = Allocate(even, FPadding, aside);
  } catch (...) {
  }
  if (s.data == nullptr) {
    Fail("Unable to reallocate memory.");
    return false;
  }
  if (!discard && FData != nullptr) CopyInPieces(s.data, FData, std::min(FLength, even));
  Release();
  if (s.inlined) {
    std::memcpy(FInline, aside, kInlineBytes);
    s.data = FInline;
  }
  Adopt(s);
  FLength = even;
  FSuccess = true;
  ReportLength(FLength);
  return true;
}

void TanValueBuffer::CopyTo(void* destination) const {
  if (FLength == 0 || FData == nullptr) return;
  CopyInPieces(static_cast<unsigned char*>(destination), FData, FLength);
}

void TanValueBuffer::WriteTo(std::ostream& out) const {
  if (FLength == 0 || FData == nullptr) return;
  for (uint32_t done = 0; done < FLength && out.good();) {
    const uint32_t step = std::min(FLength - done, kPiece);
    out.write(reinterpret_cast<const char*>(FData + done), step);
    done += step;
  }
}

std::string TanValueBuffer::TrimmedText(uint32_t maxBytes) const {
  const uint32_t n = std::min(FLength, maxBytes);
  if (n == 0 || FData == nullptr) return {};
  uint32_t b = 0, e = n;
  while (b < e && FData[b] <= 0x20) ++b;
  while (e > b && FData[e - 1] <= 0x20) --e;
  return std::string(reinterpret_cast<const char*>(FData + b), e - b);
}

}  // namespace ORN_dicom
