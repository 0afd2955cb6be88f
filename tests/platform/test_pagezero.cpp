// Large blocks: zeroed by giving pages back, backed by large pages, and
// tables filled side by side.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/pagezero.h"
#include "platform/parallel.h"

using namespace qzn;

namespace {

// A pattern that tells every byte from its neighbours.
std::uint8_t Pattern(std::size_t i) { return static_cast<std::uint8_t>(i * 131u + (i >> 12) + 1u); }

}  // namespace

// Blocks that start and end inside pages and blocks smaller than a page:
// every byte of the range reads 0 afterwards, every byte outside is kept.
TEST(LargeBlocks, ZeroFillingGivesBackOnlyTheRange) {
  constexpr std::size_t kSize = (std::size_t{5} << 20) + 12345;
  std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[kSize]);
  struct Case {
    std::size_t from, count;
  } cases[] = {{0, kSize}, {7, 100}, {4093, 9000}, {333, (std::size_t{3} << 20) + 77}, {kSize - 1, 1}, {10, 0}};
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < kSize; ++i) block[i] = Pattern(i);
    FillZeroReleasingPages(block.get() + c.from, c.count);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < kSize; ++i) {
      const bool inside = i >= c.from && i < c.from + c.count;
      wrong += block[i] != (inside ? 0 : Pattern(i));
    }
    EXPECT_EQ(wrong, 0u) << "from " << c.from << " count " << c.count;
  }
}

// Asking for large pages changes no byte, whatever the block's size and
// alignment, before or after it is written.
TEST(LargeBlocks, LargePagesKeepTheContent) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{100}, std::size_t{3} << 20, (std::size_t{9} << 20) + 4097}) {
    std::vector<std::uint8_t> block(size + 64);
    for (std::size_t offset : {std::size_t{0}, std::size_t{1}, std::size_t{63}}) {
      for (std::size_t i = 0; i < size; ++i) block[offset + i] = Pattern(i);
      UseLargePages(block.data() + offset, size);
      std::size_t wrong = 0;
      for (std::size_t i = 0; i < size; ++i) wrong += block[offset + i] != Pattern(i);
      EXPECT_EQ(wrong, 0u) << size << " at " << offset;
    }
  }
  UseLargePages(nullptr, std::size_t{8} << 20);  // nothing to ask for
}

// A table filled side by side holds the value everywhere, on one thread and
// on several, grown, shrunk and filled again.
TEST(LargeBlocks, TablesFilledSideBySideHoldTheValue) {
  struct Entry {
    std::int64_t a;
    std::int32_t b;
  };
  for (const int threads : {1, 3}) {
    CWorkerThreadsScope scope(threads);
    RawVector<Entry> table;
    for (const std::int64_t count : {std::int64_t{0}, std::int64_t{1}, std::int64_t{300000}, std::int64_t{70000}}) {
      ParallelAssign(table, count, Entry{count - 7, -3});
      ASSERT_EQ(static_cast<std::int64_t>(table.size()), count);
      std::int64_t wrong = 0;
      for (const Entry& e : table) wrong += e.a != count - 7 || e.b != -3;
      EXPECT_EQ(wrong, 0) << count << " on " << threads;
    }
    ParallelAssign(table, -5, Entry{1, 1});
    EXPECT_TRUE(table.empty());
  }
}
