/*
 * Turns audio samples into log-mel features by way of two matrix products. The constructor
 * prepares the window, the DFT matrix and the mel filters; Compute pads and windows the samples,
 * multiplies the frames by the DFT matrix, squares the result to power, applies the filters and
 * scales the logarithm. Compute only reads those tables and works in local buffers.
 */
#include "engine/local/whisper/log_mel.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>

#include "engine/local/whisper/mel_filters.h"

namespace vl {

LogMelFrontEnd::LogMelFrontEnd(const WhisperFeatureConfig& config) : config_(config) {
  const int n = config.nFft;
  freqBins_ = n / 2 + 1;
  window_.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) window_[i] = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / n);
  // The DFT as a matrix product: with a 400-point frame there is no
  // power-of-two FFT, and one dgemm over all frames is fast and exact enough.
  dft_.resize(static_cast<size_t>(n) * 2 * freqBins_);
  for (int t = 0; t < n; ++t) {
    for (int k = 0; k < freqBins_; ++k) {
      // Whole turns do not change the angle, so k * t is reduced modulo n first, which keeps the
      // argument small and the cosine and sine precise.
      double a = 2.0 * M_PI * static_cast<double>((static_cast<long>(k) * t) % n) / n;
      dft_[static_cast<size_t>(t) * 2 * freqBins_ + 2 * k] = std::cos(a);
      dft_[static_cast<size_t>(t) * 2 * freqBins_ + 2 * k + 1] = -std::sin(a);
    }
  }
  filters_ = SlaneyMelFilters(freqBins_, config.featureSize, 0.0, config.samplingRate / 2.0,
                              config.samplingRate);
}

std::vector<float> LogMelFrontEnd::Compute(const float* samples, size_t count) const {
  const int n = config_.nFft, hop = config_.hopLength, frames = config_.maxFrames;
  const int bins = config_.featureSize, half = n / 2;
  const long total = config_.nSamples;
  // The window's samples, zero-padded, then reflected by half a frame.
  std::vector<double> padded(static_cast<size_t>(total + 2 * half), config_.paddingValue);
  size_t used = std::min(count, static_cast<size_t>(total));
  for (size_t i = 0; i < used; ++i) padded[half + i] = samples[i];
  // Mirrors around the first and last sample without repeating either: with half = 200,
  // padded[199] takes padded[201], and padded[200 + total] takes padded[198 + total].
  for (int i = 0; i < half; ++i) {
    padded[half - 1 - i] = padded[half + 1 + i];
    padded[half + total + i] = padded[half + total - 2 - i];
  }
  // The extractor computes one more frame and drops it; we never make it.
  std::vector<double> framed(static_cast<size_t>(frames) * n);
  // Frame f starts at f * hop in padded, so the configuration must keep (frames - 1) * hop + n
  // within its length.
  for (int f = 0; f < frames; ++f) {
    const double* src = padded.data() + static_cast<size_t>(f) * hop;
    double* dst = framed.data() + static_cast<size_t>(f) * n;
    for (int i = 0; i < n; ++i) dst[i] = src[i] * window_[i];
  }
  const int cols = 2 * freqBins_;
  std::vector<double> spectrum(static_cast<size_t>(frames) * cols);
  cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, frames, cols, n, 1.0, framed.data(), n,
              dft_.data(), cols, 0.0, spectrum.data(), cols);
  std::vector<double> power(static_cast<size_t>(frames) * freqBins_);
  for (size_t i = 0; i < power.size(); ++i) {
    double re = spectrum[2 * i], im = spectrum[2 * i + 1];
    power[i] = re * re + im * im;
  }
  std::vector<double> mel(static_cast<size_t>(frames) * bins);
  cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, frames, bins, freqBins_, 1.0, power.data(),
              freqBins_, filters_.data(), bins, 0.0, mel.data(), bins);
  double top = -1e30;
  for (double& v : mel) {
    // The floor turns silence into -10 instead of minus infinity.
    v = std::log10(std::max(v, 1e-10));
    top = std::max(top, v);
  }
  std::vector<float> out(mel.size());
  // With top = 0, a value of -10 is raised to -8 and becomes -1, while the top itself becomes 1.
  for (size_t i = 0; i < mel.size(); ++i) out[i] = static_cast<float>((std::max(mel[i], top - 8.0) + 4.0) / 4.0);
  return out;
}

}  // namespace vl
