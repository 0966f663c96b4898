#include "engine/local/recognizer_budget.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

namespace vl {

uint64_t AvailableMemoryBytes() {
  FILE* f = std::fopen("/proc/meminfo", "re");
  if (!f) return 0;
  char line[256];
  uint64_t kib = 0;
  while (std::fgets(line, sizeof line, f)) {
    unsigned long long value = 0;
    if (std::sscanf(line, "MemAvailable: %llu kB", &value) == 1) {
      kib = value;
      break;
    }
  }
  std::fclose(f);
  return kib * 1024;
}

size_t RecognizerBudget(size_t cores, uint64_t availableBytes) {
  size_t count = std::max<size_t>(cores, 1);
  if (availableBytes > 0) {
    const uint64_t byMemory = availableBytes / 2 / kRecognizerFootprintBytes;
    count = std::min<uint64_t>(count, byMemory);
  }
  return std::max<size_t>(count, 1);
}

size_t DefaultRecognizerCount() {
  return RecognizerBudget(std::thread::hardware_concurrency(), AvailableMemoryBytes());
}

}  // namespace vl
