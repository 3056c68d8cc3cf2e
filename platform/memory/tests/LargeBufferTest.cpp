// A large buffer starts on a huge page, reads as zero, holds what is written to its last byte,
// leaves nothing of its trimmed ends mapped, is gone once freed, and refuses sizes the address
// space cannot hold instead of wrapping them.
#include "platform/memory/LargeBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/memory/tests/PageMapped.h"

namespace {

constexpr size_t kHuge = size_t(2) << 20;

using vistrel_test::PageMapped;

TEST(LargeBuffer, StartsOnAHugePageReadsZeroAndIsGoneWhenFreed) {
  for (size_t count : {size_t(0), size_t(1), kHuge / 4 - 1, kHuge / 4, kHuge / 4 + 1, 5 * kHuge / 4 + 3}) {
    SCOPED_TRACE(count);
    auto buffer = platform::AllocateLargeBuffer<float>(count);
    ASSERT_NE(buffer, nullptr);
    const size_t mapped = buffer.get_deleter().Bytes;
    const auto start = reinterpret_cast<uintptr_t>(buffer.get());
    EXPECT_EQ(start % kHuge, 0u);
    EXPECT_EQ(mapped % kHuge, 0u);
    EXPECT_GE(mapped, count * sizeof(float));
    EXPECT_FALSE(PageMapped(reinterpret_cast<const char*>(start) - 1));
    EXPECT_FALSE(PageMapped(reinterpret_cast<const char*>(start) + mapped));
    const size_t last = count == 0 ? 0 : count - 1;
    EXPECT_EQ(buffer[0], 0.0f);
    EXPECT_EQ(buffer[last], 0.0f);
    buffer[last] = 3.5f;
    EXPECT_EQ(buffer[last], 3.5f);
    buffer.reset();
    EXPECT_FALSE(PageMapped(reinterpret_cast<const void*>(start)));
  }
}

TEST(LargeBuffer, SizesBeyondTheAddressSpaceAreRefused) {
  size_t mapped = 1;
  EXPECT_EQ(platform::MapLargeBuffer(SIZE_MAX, mapped), nullptr);
  EXPECT_EQ(mapped, 0u);
  EXPECT_EQ(platform::MapLargeBuffer(SIZE_MAX - kHuge, mapped), nullptr);
  EXPECT_EQ(platform::MapLargeBuffer(size_t(1) << 62, mapped), nullptr);
  EXPECT_EQ(platform::AllocateLargeBuffer<float>(SIZE_MAX / 2), nullptr);
  EXPECT_EQ(platform::AllocateLargeBuffer<double>(SIZE_MAX / 8 + 1), nullptr);
}

}  // namespace
