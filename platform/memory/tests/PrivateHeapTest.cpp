#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/memory/tests/MemoryFaults.h"
#include "platform/memory/PrivateHeap.h"

namespace {

using namespace platform;

TEST(PrivateHeap, BlocksAreZeroFilledAndValidatedPerHeap) {
  const int32_t live = platform::testing::LiveHeapCount();
  PrivateHeap* a = HeapCreate();
  PrivateHeap* b = HeapCreate();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(platform::testing::LiveHeapCount(), live + 2);

  auto* block = static_cast<unsigned char*>(HeapAlloc(a, 300));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(block[i], 0);
  EXPECT_TRUE(HeapValidate(a, block));
  EXPECT_FALSE(HeapValidate(b, block));
  EXPECT_FALSE(HeapFree(b, block));  // not a block of b
  EXPECT_TRUE(HeapFree(a, block));
  EXPECT_FALSE(HeapValidate(a, block));
  EXPECT_EQ(HeapCompact(a), 0u);

  // Destroying a heap frees the blocks still on it (ASan would report them otherwise).
  ASSERT_NE(HeapAlloc(b, 64), nullptr);
  ASSERT_NE(HeapAlloc(b, 64), nullptr);
  EXPECT_TRUE(HeapDestroy(a));
  EXPECT_TRUE(HeapDestroy(b));
  EXPECT_EQ(platform::testing::LiveHeapCount(), live);
}

// Blocks of every size are zero when handed out (again) and hold their bytes apart from their
// neighbours; only an address a heap handed out and has not taken back counts as its block.
TEST(PrivateHeap, BlocksOfEverySizeClass) {
  PrivateHeap* heap = HeapCreate();
  PrivateHeap* other = HeapCreate();
  ASSERT_NE(heap, nullptr);
  ASSERT_NE(other, nullptr);
  const std::size_t sizes[] = {1, 8, 15, 16, 17, 100, 255, 256, 257, 300, 512, 513, 1000, 1024, 1025, 70000};
  for (std::size_t size : sizes) {
    SCOPED_TRACE(size);
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < 40; ++i) {
      auto* b = static_cast<unsigned char*>(HeapAlloc(heap, size));
      ASSERT_NE(b, nullptr);
      for (std::size_t k = 0; k < size; ++k) ASSERT_EQ(b[k], 0);
      std::memset(b, 0xA5 ^ i, size);
      blocks.push_back(b);
    }
    for (int i = 0; i < 40; ++i)
      for (std::size_t k = 0; k < size; ++k) ASSERT_EQ(blocks[i][k], static_cast<unsigned char>(0xA5 ^ i));
    if (size >= 32) {
      EXPECT_FALSE(HeapValidate(heap, blocks[0] + 16));  // inside a block, not a block
      EXPECT_FALSE(HeapFree(heap, blocks[0] + 16));
    }
    EXPECT_FALSE(HeapFree(other, blocks[0]));
    ASSERT_TRUE(HeapFree(heap, blocks[0]));
    EXPECT_FALSE(HeapFree(heap, blocks[0]));  // a second free is refused
    EXPECT_FALSE(HeapValidate(heap, blocks[0]));
    auto* again = static_cast<unsigned char*>(HeapAlloc(heap, size));
    ASSERT_NE(again, nullptr);
    for (std::size_t k = 0; k < size; ++k) ASSERT_EQ(again[k], 0);
    blocks[0] = again;
    for (unsigned char* b : blocks) ASSERT_TRUE(HeapFree(heap, b));
  }
  // Many blocks, freed in an order unlike the one they were made in, then made again.
  std::vector<void*> many;
  for (int i = 0; i < 5000; ++i) many.push_back(HeapAlloc(heap, 8 + i % 200));
  for (std::size_t i = 0; i < many.size(); i += 2) ASSERT_TRUE(HeapFree(heap, many[i]));
  for (std::size_t i = 1; i < many.size(); i += 2) ASSERT_TRUE(HeapValidate(heap, many[i]));
  for (std::size_t i = 0; i < many.size(); i += 2) ASSERT_NE(many[i] = HeapAlloc(heap, 24), nullptr);
  EXPECT_TRUE(HeapDestroy(heap));  // frees what is left
  EXPECT_TRUE(HeapDestroy(other));
}

TEST(PrivateHeap, InjectedFailures) {
  platform::testing::ScopedMemoryFaults faults;
  platform::testing::SetHeapCreateFails(true);
  EXPECT_EQ(HeapCreate(), nullptr);
  platform::testing::ResetMemoryFaults();

  PrivateHeap* heap = HeapCreate();
  ASSERT_NE(heap, nullptr);
  platform::testing::SetHeapAllocFails(true);
  EXPECT_EQ(HeapAlloc(heap, 16), nullptr);
  platform::testing::SetHeapAllocFails(false);
  EXPECT_NE(HeapAlloc(heap, 16), nullptr);
  EXPECT_TRUE(HeapDestroy(heap));
}

TEST(PrivateHeap, ThreadsShareOneHeap) {
  PrivateHeap* heap = HeapCreate();
  ASSERT_NE(heap, nullptr);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([heap] {
      for (int i = 0; i < 1000; ++i) {
        void* p = HeapAlloc(heap, 48);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(HeapFree(heap, p));
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_TRUE(HeapDestroy(heap));
}

}  // namespace
