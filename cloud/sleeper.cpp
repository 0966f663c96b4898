#include "cloud/sleeper.h"

#include <chrono>
#include <thread>

namespace vl {

void SleepMilliseconds(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace vl
