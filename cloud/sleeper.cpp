/*
 * Waits in short slices so that a stop cuts a long wait early.
 */
#include "cloud/sleeper.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace vl {

namespace {
constexpr int kSliceMs = 1000;
}

void SleepMilliseconds(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool SleepUnlessCancelled(const Sleeper& sleeper, int ms, const CancelCheck& cancel) {
  const Sleeper& wait = sleeper ? sleeper : Sleeper(SleepMilliseconds);
  while (ms > 0) {
    if (Cancelled(cancel)) return false;
    // 2500 ms becomes waits of 1000, 1000 and 500.
    const int slice = std::min(ms, kSliceMs);
    wait(slice);
    ms -= slice;
  }
  // Catches a stop that came during the last slice.
  return !Cancelled(cancel);
}

}  // namespace vl
