// The CPUs the process may use, as a pinned or throttled process sees them.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "support/usable_cpus.h"

namespace {

TEST(UsableCpus, QuotaTable) {
  struct Case {
    const char* cpuMax;
    std::optional<size_t> cpus;
  } cases[] = {
      {"max 100000", std::nullopt},
      {"200000 100000", 2},
      {"150000 100000", 2},  // a part of a CPU still needs a thread
      {"50000 100000", 1},
      {"1600000 100000\n", 16},
      {"", std::nullopt},
      {"abc 100000", std::nullopt},
      {"100000 0", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(vl::CpusOfQuota(c.cpuMax), c.cpus) << c.cpuMax;
}

// A process pinned to two CPUs (as taskset does) counts two, whatever the
// machine has; the pinning is done in a child so this process keeps all.
TEST(UsableCpus, APinnedProcessCountsItsMask) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one CPU only";
  EXPECT_EQ(vl::UsableCpuCount(), vl::CpusInAffinityMask());
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    cpu_set_t two;
    CPU_ZERO(&two);
    int taken = 0;
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0 && taken < 2; --cpu)
      if (CPU_ISSET(cpu, &all)) CPU_SET(cpu, &two), ++taken;
    if (sched_setaffinity(0, sizeof two, &two) != 0) _exit(3);
    _exit(vl::UsableCpuCount() == 2 && vl::CpusInAffinityMask() == 2 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
