#pragma once
// How many local recognizers a machine can hold at once: one per CPU the
// process may use, but never more than half of the memory that is
// available takes.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vl {

// What one English recognizer holds once it has loaded its model and
// decoded a 10 s chunk (measured on Debian's pocketsphinx-en-us model,
// resident size, with headroom).
constexpr uint64_t kRecognizerFootprintBytes = 120ull << 20;

// MemAvailable of /proc/meminfo in bytes; 0 when unknown.
uint64_t AvailableMemoryBytes();

// The address space this process has mapped (VmSize); 0 when unknown.
uint64_t MappedBytes();

// How much more this process may map under its address-space limit
// (ulimit -v); UINT64_MAX without one.
uint64_t AddressSpaceRoomBytes();

// Why one more recognizer that maps about `needBytes` does not fit now, in
// plain words, "" when it does: the process's address-space limit, else the
// machine's available memory. The recognizer library ends the process when
// an allocation fails, so this is asked before every load.
std::string RecognizerRoomProblem(uint64_t needBytes);

// The recognizers for `cores` cores and `availableBytes` of memory (0:
// unknown, then cores alone decide): at most half of it in recognizers,
// at least one.
size_t RecognizerBudget(size_t cores, uint64_t availableBytes);

// The same for this process (the CPUs it may use) and this machine.
size_t DefaultRecognizerCount();

// One line for stderr when `asked` recognizers exceed that budget, naming
// the figure that bounds it (the CPUs, or half the available memory);
// "" when they fit.
std::string RecognizerCountWarning(size_t asked, size_t cpus, uint64_t availableBytes);

// The same for Whisper: `states` windows decoded at once with `threads`
// threads each, where more threads than the `cpus` only wait for each
// other.
std::string WhisperCountWarning(size_t states, size_t threads, size_t cpus);

}  // namespace vl
