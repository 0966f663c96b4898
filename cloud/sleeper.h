#pragma once
#include <functional>

#include "cloud/cancel_check.h"

namespace vl {

// Waits `ms` milliseconds; tests inject one that only records.
using Sleeper = std::function<void(int ms)>;
void SleepMilliseconds(int ms);

// Waits `ms` in slices of at most one second, checking `cancel` before each,
// so a stop never waits out a long back-off. False when cancelled.
bool SleepUnlessCancelled(const Sleeper& sleeper, int ms, const CancelCheck& cancel);

}  // namespace vl
