#include "base/threads.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstdlib>
#include <string>

namespace truss {
namespace {

// The cores counted are those of the affinity mask: held to one core, the
// process may use one, and however idle the machine, one is idle for it.
TEST(Threads, TheCoresAreThoseTheProcessMayRunOn) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(UsableCores(), CPU_COUNT(&all));
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int core = 0; core < CPU_SETSIZE; ++core) {
    if (CPU_ISSET(core, &all)) {
      CPU_SET(core, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const int usable = UsableCores(), idle = IdleCores(), chosen = DecideThreadCount(0);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(usable, 1);
  EXPECT_EQ(idle, 1);
  EXPECT_EQ(chosen, 1);
}

// A count asked for is kept, more than the cores too; without one, the count
// is of the idle cores, at least one and at most the usable ones.
TEST(Threads, ACountAskedForIsKeptElseTheIdleCores) {
  for (const int asked : {1, 2, 7, 64}) EXPECT_EQ(DecideThreadCount(asked), asked) << asked;
  const int chosen = DecideThreadCount(0);
  EXPECT_GE(chosen, 1);
  EXPECT_LE(chosen, UsableCores());
  EXPECT_EQ(ThreadsFor(kLeastSweepUpdates - 1, kLeastSweepUpdates), 1);
  UseThreads(3);
  EXPECT_EQ(ThreadsFor(kLeastSweepUpdates, kLeastSweepUpdates), 3);
}

// OMP_NUM_THREADS bounds the choice (a run told to keep to one thread does), not
// a count asked for.
TEST(Threads, TheEnvironmentsThreadCountBoundsTheChoice) {
  const char* before = std::getenv("OMP_NUM_THREADS");
  const std::string kept = before != nullptr ? before : "";
  setenv("OMP_NUM_THREADS", "1", 1);
  const int chosen = DecideThreadCount(0), asked = DecideThreadCount(4);
  if (before != nullptr) {
    setenv("OMP_NUM_THREADS", kept.c_str(), 1);
  } else {
    unsetenv("OMP_NUM_THREADS");
  }
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(asked, 4);
}

}  // namespace
}  // namespace truss
