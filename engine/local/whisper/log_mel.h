#pragma once
// The Whisper front end: log-mel spectrogram of one window of 16 kHz
// audio, zero-padded to the window's length, framed with a periodic Hann
// window around each hop (reflect padding at both ends), power spectrum,
// mel filters, log10 clamped to 8 below the window's maximum, (x + 4) / 4.
#include <vector>

#include "engine/local/whisper/whisper_config.h"

namespace vl {

class LogMelFrontEnd {
 public:
  explicit LogMelFrontEnd(const WhisperFeatureConfig& config);

  // Features of samples[0 .. count) (at most one window's worth are used)
  // as [maxFrames x melBins], frame-major. Safe to call from several
  // threads at once: it keeps no state between calls.
  std::vector<float> Compute(const float* samples, size_t count) const;

  int frames() const { return config_.maxFrames; }
  int bins() const { return config_.featureSize; }
  const std::vector<double>& filters() const { return filters_; }

 private:
  WhisperFeatureConfig config_;
  int freqBins_ = 0;
  std::vector<double> window_;
  std::vector<double> dft_;      // [nFft x 2*freqBins]: cos and -sin pairs
  std::vector<double> filters_;  // [freqBins x melBins]
};

}  // namespace vl
