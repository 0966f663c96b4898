#pragma once
#include <cstdint>

namespace vl {

// The AMR-NB mode (0 = 4.75 kbit/s ... 7 = 12.2 kbit/s) whose bit rate lies
// nearest to the requested one; anything above 12.2 kbit/s gives mode 7.
int NearestAmrMode(int64_t bitsPerSecond);

}  // namespace vl
