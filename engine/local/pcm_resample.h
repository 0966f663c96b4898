#pragma once
// Sample-rate conversion of mono 16-bit PCM with libsoxr (very high quality).
#include <cstdint>
#include <vector>

namespace vl {

// Converts in (at inRate) to outRate, flushing the resampler so the tail is
// not lost. Same rates copy. False when soxr fails.
bool ResampleMono16(const std::vector<int16_t>& in, int inRate, int outRate,
                    std::vector<int16_t>* out);

}  // namespace vl
