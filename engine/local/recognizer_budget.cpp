/*
 * Measures what memory the machine and this process have left, and turns that into a number of
 * recognizers or a plain-worded refusal. Nothing is kept between calls: the figures come fresh
 * from /proc and getrlimit. RecognizerPool takes its default size from here and asks
 * RecognizerRoomProblem before a load, while the two warning functions only compare the figures
 * handed to them. An empty string means there is nothing to report.
 */
#include "engine/local/recognizer_budget.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "support/usable_cpus.h"

namespace vl {

uint64_t AvailableMemoryBytes() {
  FILE* f = std::fopen("/proc/meminfo", "re");
  if (!f) return 0;
  char line[256];
  uint64_t kib = 0;
  while (std::fgets(line, sizeof line, f)) {
    unsigned long long value = 0;
    // The space in the format matches any run of blanks, and a line with another label converts
    // nothing, so the loop goes on to the next.
    if (std::sscanf(line, "MemAvailable: %llu kB", &value) == 1) {
      kib = value;
      break;
    }
  }
  std::fclose(f);
  return kib * 1024;
}

uint64_t MappedBytes() {
  FILE* f = std::fopen("/proc/self/status", "re");
  if (!f) return 0;
  char line[256];
  uint64_t kib = 0;
  while (std::fgets(line, sizeof line, f)) {
    unsigned long long value = 0;
    if (std::sscanf(line, "VmSize: %llu kB", &value) == 1) {
      kib = value;
      break;
    }
  }
  std::fclose(f);
  return kib * 1024;
}

uint64_t AddressSpaceRoomBytes() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
  const uint64_t mapped = MappedBytes();
  // The subtraction is unsigned: with more mapped than a lowered limit allows it would wrap to a
  // huge room, hence the 0.
  return limit.rlim_cur > mapped ? limit.rlim_cur - mapped : 0;
}

std::string RecognizerRoomProblem(uint64_t needBytes) {
  const uint64_t room = AddressSpaceRoomBytes();
  if (room < needBytes)
    return "not enough memory for another speech recognizer: the process's memory limit leaves " +
           std::to_string(room >> 20) + " MiB, one needs about " + std::to_string(needBytes >> 20) + " MiB";
  // Here 0 stands for an unknown figure, not for a full machine, so it must not refuse the load.
  const uint64_t available = AvailableMemoryBytes();
  if (available > 0 && available < needBytes)
    return "not enough memory for another speech recognizer: " + std::to_string(available >> 20) +
           " MiB are available, one needs about " + std::to_string(needBytes >> 20) + " MiB";
  return "";
}

size_t RecognizerBudget(size_t cores, uint64_t availableBytes) {
  size_t count = std::max<size_t>(cores, 1);
  if (availableBytes > 0) {
    // With 8 cores and 1024 MiB, half is 512 MiB, which holds 4 footprints of 120 MiB, so the
    // count is 4. With 200 MiB this gives 0, and the last line raises it to 1.
    const uint64_t byMemory = availableBytes / 2 / kRecognizerFootprintBytes;
    count = std::min<uint64_t>(count, byMemory);
  }
  return std::max<size_t>(count, 1);
}

size_t DefaultRecognizerCount() { return RecognizerBudget(UsableCpuCount(), AvailableMemoryBytes()); }

std::string RecognizerCountWarning(size_t asked, size_t cpus, uint64_t availableBytes) {
  const size_t room = RecognizerBudget(cpus, availableBytes);
  if (asked <= room) return "";
  const std::string head = "warning: " + std::to_string(asked) + " recognizers take about " +
                           std::to_string(static_cast<uint64_t>(asked) * kRecognizerFootprintBytes >> 20) +
                           " MiB; this machine has room for " + std::to_string(room);
  const size_t byCpus = std::max<size_t>(cpus, 1);
  // The budget falls below the CPU count only when memory cut it, so this comparison tells which
  // figure to name.
  if (room < byCpus)
    return head + " (half of the " + std::to_string(availableBytes >> 20) + " MiB of available memory, about " +
           std::to_string(kRecognizerFootprintBytes >> 20) + " MiB each)";
  return head + " (one for each of the " + std::to_string(byCpus) + " CPUs this program may use)";
}

std::string WhisperCountWarning(size_t states, size_t threads, size_t cpus) {
  threads = std::max<size_t>(threads, 1);
  cpus = std::max<size_t>(cpus, 1);
  if (states * threads <= cpus) return "";
  // Three states of 4 threads on 8 CPUs need 12, and there is room for 2, so a warning follows.
  const size_t room = std::max<size_t>(1, cpus / threads);
  if (states <= room) return "";  // one recognizer on one CPU still runs
  return "warning: " + std::to_string(states) + " Whisper recognizers with " + std::to_string(threads) +
         " threads each share the " + std::to_string(cpus) + " CPUs this program may use; it has room for " +
         std::to_string(room) + " (the rest only wait for a CPU)";
}

}  // namespace vl
