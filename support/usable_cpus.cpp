/*
 * Finds a CPU count for sizing threads by keeping the smallest of the limits it can read: the
 * affinity mask, the cgroup v2 quotas and the cgroup v1 quota. A source that is missing or sets no
 * bound yields an empty optional, or zero for the mask, and is passed over, so it never counts as
 * a limit of zero. The hardware count is used only when no source gave a limit.
 */
#include "support/usable_cpus.h"

#include <sched.h>

#include <cerrno>
#include <cstdlib>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace vl {
namespace {

// A file that cannot be opened gives an empty line, which the quota readers take as no limit.
std::string FirstLineOf(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The cgroup v2 path of this process ("0::/a/b" in /proc/self/cgroup);
// empty when it has none.
std::string UnifiedCgroupPath() {
  std::ifstream in("/proc/self/cgroup");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("0::", 0) == 0) return line.substr(3);
  return "";
}

void KeepSmaller(std::optional<size_t>& limit, std::optional<size_t> next) {
  if (next && (!limit || *next < *limit)) limit = next;
}

// Every cgroup from the process's own up to the root bounds it.
std::optional<size_t> UnifiedQuota() {
  std::string path = UnifiedCgroupPath();
  if (path.empty()) return std::nullopt;
  std::optional<size_t> limit;
  // For "/a/b" this reads the cpu.max of /a/b, then /a, then the root with an empty path, and
  // stops.
  for (;;) {
    KeepSmaller(limit, CpusOfQuota(FirstLineOf("/sys/fs/cgroup" + path + "/cpu.max")));
    if (path.empty() || path == "/") break;
    const size_t slash = path.find_last_of('/');
    path = slash == std::string::npos ? "" : path.substr(0, slash);
  }
  return limit;
}

// cgroup v1: a quota of -1 is none.
std::optional<size_t> LegacyQuota() {
  const std::string quota = FirstLineOf("/sys/fs/cgroup/cpu/cpu.cfs_quota_us");
  const std::string period = FirstLineOf("/sys/fs/cgroup/cpu/cpu.cfs_period_us");
  if (quota.empty() || period.empty() || quota[0] == '-') return std::nullopt;
  return CpusOfQuota(quota + " " + period);
}

}  // namespace

std::optional<size_t> CpusOfQuota(const std::string& cpuMax) {
  std::istringstream in(cpuMax);
  std::string quotaText;
  long long period = 0;
  if (!(in >> quotaText >> period) || period <= 0 || quotaText == "max") return std::nullopt;
  char* end = nullptr;
  const long long quota = std::strtoll(quotaText.c_str(), &end, 10);
  if (!end || *end != '\0' || quota <= 0) return std::nullopt;
  // Rounds up without floating point: 250000 over 100000 is 349999 / 100000, so 3.
  return static_cast<size_t>(std::max<long long>(1, (quota + period - 1) / period));
}

size_t CpusInAffinityMask() {
  // Masks are sized for the kernel's CPU count, which may exceed 1024.
  for (size_t cpus = 1024; cpus <= (1u << 16); cpus *= 2) {
    const size_t bytes = CPU_ALLOC_SIZE(cpus);
    std::vector<unsigned char> storage(bytes);
    auto* set = reinterpret_cast<cpu_set_t*>(storage.data());
    if (sched_getaffinity(0, bytes, set) == 0) return static_cast<size_t>(CPU_COUNT_S(bytes, set));
    // EINVAL means the mask is too small for the kernel, so the size doubles, up to 65536; another
    // error ends the search.
    if (errno != EINVAL) return 0;
  }
  return 0;
}

size_t UsableCpuCount() {
  std::optional<size_t> limit;
  if (const size_t mask = CpusInAffinityMask(); mask > 0) limit = mask;
  KeepSmaller(limit, UnifiedQuota());
  KeepSmaller(limit, LegacyQuota());
  if (!limit) limit = std::thread::hardware_concurrency();
  // hardware_concurrency() may return 0, hence the floor.
  return std::max<size_t>(*limit, 1);
}

}  // namespace vl
