#pragma once
// How many CPUs this process may run on: the CPUs of its affinity mask
// (taskset, a container's cpuset), no more than its cgroup's CPU time quota
// allows. The machine's core count says nothing about either, and sizing
// threads from it over-subscribes a process pinned to two cores.
#include <cstddef>
#include <optional>
#include <string>

namespace vl {

// The CPUs a cgroup quota is worth, rounded up: "200000 100000" (cgroup v2
// cpu.max) is 2, "150000 100000" is 2, "max 100000" or anything unreadable
// is no limit.
std::optional<size_t> CpusOfQuota(const std::string& cpuMax);

// The CPUs in this thread's affinity mask; 0 when it cannot be read.
size_t CpusInAffinityMask();

// The smaller of the affinity mask and the cgroup quota (v2 cpu.max along
// the process's cgroup path, or v1 cfs quota); the machine's count when
// neither is known; at least 1.
size_t UsableCpuCount();

}  // namespace vl
