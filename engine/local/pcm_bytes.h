#pragma once
// Mono 16-bit samples to and from the little-endian bytes the service
// carries them in.
#include <cstdint>
#include <string>
#include <vector>

namespace vl {

std::string PcmBytes(const std::vector<int16_t>& samples);

// A stray odd byte at the end is dropped.
std::vector<int16_t> PcmSamples(const std::string& bytes);

}  // namespace vl
