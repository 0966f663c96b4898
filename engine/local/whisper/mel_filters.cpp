/*
 * Builds a matrix of triangular filters, one row per frequency bin and one column per mel band.
 * Band edges are spaced evenly in mel and converted back to Hz, then each bin gets its height
 * under each triangle.
 */
#include "engine/local/whisper/mel_filters.h"

#include <algorithm>
#include <cmath>

namespace vl {

namespace {

// Linear below 1 kHz, logarithmic above.
constexpr double kMinLogHz = 1000.0;
constexpr double kMinLogMel = 15.0;
const double kLogStep = 27.0 / std::log(6.4);

// The two branches meet at 1000 Hz, where 3 * 1000 / 200 = 15; 6400 Hz gives 15 + 27 = 42.
double HzToMel(double hz) {
  if (hz < kMinLogHz) return 3.0 * hz / 200.0;
  return kMinLogMel + std::log(hz / kMinLogHz) * kLogStep;
}

double MelToHz(double mel) {
  if (mel < kMinLogMel) return 200.0 * mel / 3.0;
  return kMinLogHz * std::exp((mel - kMinLogMel) / kLogStep);
}

}  // namespace

std::vector<double> SlaneyMelFilters(int frequencyBins, int melBins, double minHz, double maxHz,
                                     int samplingRate) {
  // Band m rises from edges[m], peaks at edges[m + 1] and ends at edges[m + 2], hence two extra
  // edges.
  std::vector<double> edges(static_cast<size_t>(melBins) + 2);
  double lo = HzToMel(minHz), hi = HzToMel(maxHz);
  for (int i = 0; i < melBins + 2; ++i) edges[i] = MelToHz(lo + (hi - lo) * i / (melBins + 1));
  std::vector<double> out(static_cast<size_t>(frequencyBins) * melBins, 0.0);
  double nyquist = samplingRate / 2;  // integer division, as the extractor does
  for (int k = 0; k < frequencyBins; ++k) {
    double f = frequencyBins > 1 ? nyquist * k / (frequencyBins - 1) : 0.0;
    for (int m = 0; m < melBins; ++m) {
      double down = (f - edges[m]) / (edges[m + 1] - edges[m]);
      double up = (edges[m + 2] - f) / (edges[m + 2] - edges[m + 1]);
      double w = std::max(0.0, std::min(down, up));
      out[static_cast<size_t>(k) * melBins + m] = w * 2.0 / (edges[m + 2] - edges[m]);
    }
  }
  return out;
}

}  // namespace vl
