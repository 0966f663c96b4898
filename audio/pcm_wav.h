#pragma once
// The layout of a plain 16-bit PCM WAVE file, read from its header, so its
// samples can be taken as they lie without a decoder.
#include <cstdint>
#include <string>

namespace vl {

struct PcmWavLayout {
  int sampleRate = 0;
  int channels = 0;
  int64_t dataOffset = 0;  // where the samples start
  int64_t dataBytes = 0;   // whole frames only, within the file
};

// False for anything but RIFF WAVE with a PCM 16-bit "fmt " chunk followed
// (after any other chunks) by its "data" chunk.
bool ReadPcm16WavLayout(const std::string& path, PcmWavLayout* layout);

}  // namespace vl
