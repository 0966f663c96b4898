#pragma once
// How many local recognizers a machine can hold at once: one per core, but
// never more than half of the memory that is available takes.
#include <cstddef>
#include <cstdint>

namespace vl {

// What one English recognizer holds once it has loaded its model and
// decoded a 10 s chunk (measured on Debian's pocketsphinx-en-us model,
// resident size, with headroom).
constexpr uint64_t kRecognizerFootprintBytes = 120ull << 20;

// MemAvailable of /proc/meminfo in bytes; 0 when unknown.
uint64_t AvailableMemoryBytes();

// The recognizers for `cores` cores and `availableBytes` of memory (0:
// unknown, then cores alone decide): at most half of it in recognizers,
// at least one.
size_t RecognizerBudget(size_t cores, uint64_t availableBytes);

// The same for this machine.
size_t DefaultRecognizerCount();

}  // namespace vl
