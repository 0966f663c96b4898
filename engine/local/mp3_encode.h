#pragma once
// MP3 encoding of mono 16-bit PCM with LAME, constant bit rate.
#include <cstdint>
#include <string>
#include <vector>

namespace vl {

// Encodes the samples (mono, at rate) as CBR MP3 of kbps, the encoder
// flushed at the end. False when LAME refuses the settings or fails.
bool EncodeMp3Mono(const std::vector<int16_t>& samples, int rate, int kbps, std::string* mp3);

}  // namespace vl
