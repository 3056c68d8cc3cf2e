// The live-block set of the private heaps against std::set under a long run of inserts and
// erases: growth, tombstones, reuse of erased slots and shrinking must never lose or invent a
// block.
#include "platform/memory/BlockSet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace {

using platform::BlockSet;

const void* Block(uintptr_t n) { return reinterpret_cast<const void*>(0x10000 + n * 16); }

TEST(BlockSet, AgreesWithStdSetThroughGrowthAndShrinking) {
  BlockSet set;
  std::set<const void*> expected;
  std::mt19937 random(7);
  // Phases: fill to 20,000, churn around that size, drain to a few, fill again.
  struct Phase {
    int steps;
    int insertPercent;
  } phases[] = {{20000, 100}, {40000, 50}, {30000, 5}, {5000, 90}};
  for (const Phase& phase : phases) {
    for (int step = 0; step < phase.steps; ++step) {
      const bool insert = expected.empty() || int(random() % 100) < phase.insertPercent;
      if (insert) {
        const void* b = Block(random() % 60000);
        ASSERT_TRUE(set.Insert(b));
        expected.insert(b);
      } else {
        // Erase a present block half of the time, an absent one otherwise.
        const void* b = Block(random() % 60000);
        ASSERT_EQ(set.Erase(b), expected.erase(b) == 1);
      }
      ASSERT_EQ(set.Size(), expected.size());
    }
    for (const void* b : expected) ASSERT_TRUE(set.Contains(b));
    std::size_t seen = 0;
    set.ForEach([&](void* b) {
      ++seen;
      EXPECT_EQ(expected.count(b), 1u);
    });
    EXPECT_EQ(seen, expected.size());
  }
}

TEST(BlockSet, EmptyAndRepeatedKeys) {
  BlockSet set;
  EXPECT_FALSE(set.Contains(Block(1)));
  EXPECT_FALSE(set.Erase(Block(1)));
  ASSERT_TRUE(set.Insert(Block(1)));
  ASSERT_TRUE(set.Insert(Block(1)));  // a second insert keeps one entry
  EXPECT_EQ(set.Size(), 1u);
  EXPECT_TRUE(set.Erase(Block(1)));
  EXPECT_FALSE(set.Erase(Block(1)));
  EXPECT_EQ(set.Size(), 0u);
}

}  // namespace
