#pragma once
#include <string>

#include "audio/audio_status.h"

namespace vl {

// Changes the rate of a raw 16-bit interleaved PCM file with libsoxr's
// very-high-quality recipe; the channel count stays. The resampler's delay
// is compensated and its tail drained, so the output lasts as long as the
// input. Equal rates copy the whole frames unchanged. Fails (no output
// file, the reason given) when the input holds no whole frame, an argument
// is out of range, the input cannot be read, or a write fails.
AudioStatus ResamplePcm(const std::string& in, const std::string& out, int inRate, int outRate, int channels);

}  // namespace vl
