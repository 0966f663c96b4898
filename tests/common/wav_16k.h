#pragma once
// Reading the 16 kHz mono recordings the Whisper tests and benchmark feed
// the model (libsndfile; a program using it links PkgConfig::SNDFILE).
#include <string>
#include <vector>

namespace vltest {

// 16 kHz mono samples of a WAV file in [-1, 1]; empty on failure or when
// the file has another rate or more channels.
std::vector<float> ReadWav16k(const std::string& path);

}  // namespace vltest
