/*
 * Builds and splits the bytes with shifts instead of copying memory, so the result is
 * little-endian whatever the machine's own order.
 */
#include "engine/local/pcm_bytes.h"

namespace vl {

std::string PcmBytes(const std::vector<int16_t>& samples) {
  std::string out(samples.size() * 2, '\0');
  for (size_t i = 0; i < samples.size(); ++i) {
    // Unsigned, so the shift brings in zeros: -2 becomes 0xFFFE and is stored as FE FF.
    auto v = static_cast<uint16_t>(samples[i]);
    out[2 * i] = static_cast<char>(v & 0xFF);
    out[2 * i + 1] = static_cast<char>(v >> 8);
  }
  return out;
}

std::vector<int16_t> PcmSamples(const std::string& bytes) {
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    auto lo = static_cast<unsigned char>(bytes[2 * i]);
    auto hi = static_cast<unsigned char>(bytes[2 * i + 1]);
    samples[i] = static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
  }
  return samples;
}

}  // namespace vl
