#pragma once
#include <functional>

namespace vl {

// Waits `ms` milliseconds; tests inject one that only records.
using Sleeper = std::function<void(int ms)>;
void SleepMilliseconds(int ms);

}  // namespace vl
