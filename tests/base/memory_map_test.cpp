#include "base/memory_map.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <limits>

#include "support/truss_models.h"

namespace truss {
namespace {

// Blocks of one byte, of a page less one, of a few pages and a bit, and of many
// pages: every byte reads 0, and every byte written reads back.
TEST(MemoryMap, BlocksAreZeroedAndWritable) {
  for (const std::size_t bytes :
       {std::size_t{1}, std::size_t{4095}, std::size_t{3 * 4096 + 7}, std::size_t{64} << 20}) {
    auto* block = static_cast<unsigned char*>(MapZeroed(bytes));
    ASSERT_NE(block, nullptr) << bytes << " bytes";
    std::size_t nonzero = 0;
    for (std::size_t i = 0; i < bytes; ++i) nonzero += block[i] != 0;
    EXPECT_EQ(nonzero, 0u) << bytes << " bytes";
    for (std::size_t i = 0; i < bytes; ++i) block[i] = static_cast<unsigned char>(i * 7 + 1);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < bytes; ++i)
      wrong += block[i] != static_cast<unsigned char>(i * 7 + 1);
    EXPECT_EQ(wrong, 0u) << bytes << " bytes";
    UnmapZeroed(block, bytes);
  }
}

// The pages the process has in memory, from /proc/self/statm (-1 when it cannot
// be read).
long ResidentPages() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = -1;
  statm >> size >> resident;
  return statm ? resident : -1;
}

// A block of 1 GiB costs the pages written and not the others.
TEST(MemoryMap, PagesAreTakenOnlyWhenWritten) {
  const std::size_t bytes = std::size_t{1} << 30;
  const long before = ResidentPages();
  ASSERT_GE(before, 0);
  auto* block = static_cast<unsigned char*>(MapZeroed(bytes));
  ASSERT_NE(block, nullptr);
  block[0] = 1;
  block[bytes / 2] = 2;
  block[bytes - 1] = 3;
  const long after = ResidentPages();
  EXPECT_EQ(block[bytes / 4], 0);
  UnmapZeroed(block, bytes);
  const long pageSize = ::sysconf(_SC_PAGE_SIZE);
  ASSERT_GT(pageSize, 0);
  // A few pages, and much less than the block's 262,144 pages of 4 KiB.
  EXPECT_LT((after - before) * pageSize, 16L << 20);
}

TEST(MemoryMap, NothingBeyondTheAddressSpace) {
  EXPECT_EQ(MapZeroed(std::numeric_limits<std::size_t>::max() / 2), nullptr);
}

// The machine gives what fits in its memory and no more than it has.
TEST(MemoryMap, MachineGivesNoMoreThanItHas) {
  const double memory = testing::MachineMemory();
  ASSERT_GT(memory, 0);
  EXPECT_TRUE(MachineCanGive(std::size_t{1} << 20));
  EXPECT_FALSE(MachineCanGive(static_cast<std::size_t>(memory) + 1));
  EXPECT_FALSE(MachineCanGive(std::numeric_limits<std::size_t>::max()));
}

// Under a limit on the process's address space the machine gives up to the limit
// and not a byte more (in a child process, which the limit leaves with the test).
TEST(MemoryMap, MachineGivesNoMoreThanTheProcessMayMap) {
  const std::size_t allowed = std::size_t{1} << 30;
  ASSERT_GT(testing::MachineMemory(), static_cast<double>(allowed));
  rlimit current{};
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &current), 0);
  if (current.rlim_max != RLIM_INFINITY && current.rlim_max < allowed)
    GTEST_SKIP() << "the process's address space is limited below 1 GiB";
  const auto limited = [allowed](std::size_t bytes) {
    const rlimit limit{allowed, allowed};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
    std::_Exit(MachineCanGive(bytes) ? 0 : 1);
  };
  EXPECT_EXIT(limited(allowed), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(limited(allowed + 1), ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace truss
