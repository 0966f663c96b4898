#pragma once
#include <string>

#include "audio/audio_status.h"

namespace vl {

// Converts a raw interleaved PCM file between channel counts, sample formats
// (FFmpeg AVSampleFormat numbers; 1 = signed 16-bit) and rates through
// libswresample. Files are always interleaved, so a planar format number is
// read and written as its packed twin. Two channels become one with the
// library's default matrix; the converter is drained at the end. Fails (no
// output file, the reason given) when the input holds no whole frame, an
// argument is out of range, the input cannot be read, or a write fails.
AudioStatus ConvertPcm(const std::string& in, int inRate, int inChannels, int inFormat, const std::string& out, int outRate,
                int outChannels, int outFormat);

}  // namespace vl
