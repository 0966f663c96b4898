#include "audio/pause_cuts.h"

#include <algorithm>
#include <cmath>

namespace vl {
namespace {

constexpr float kSilentDb = -100.0f;

float Percentile(std::vector<float> v, double p) {
  if (v.empty()) return kSilentDb;
  const size_t k = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1)));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
  return v[k];
}

// Between the noise floor and the speech level, nearer the floor; at least
// 6 dB above the floor so steady noise is a pause, and at least 10 dB under
// the speech level, so a sound without quiet parts has no pause at all.
float PauseThreshold(const std::vector<float>& levels) {
  const float floorDb = Percentile(levels, 0.10);
  const float speechDb = Percentile(levels, 0.95);
  return std::min(floorDb + std::max(6.0f, 0.3f * (speechDb - floorDb)), speechDb - 10.0f);
}

struct Stretch {
  size_t first = 0, count = 0;
  float meanDb = 0;
};

// The quiet stretches of at least minFrames inside [from, to).
std::vector<Stretch> QuietStretches(const std::vector<float>& levels, size_t from, size_t to, float threshold,
                                    size_t minFrames) {
  std::vector<Stretch> out;
  size_t i = from;
  while (i < to) {
    if (levels[i] >= threshold) {
      ++i;
      continue;
    }
    Stretch s;
    s.first = i;
    double sum = 0;
    while (i < to && levels[i] < threshold) sum += levels[i++];
    s.count = i - s.first;
    s.meanDb = static_cast<float>(sum / static_cast<double>(s.count));
    if (s.count >= minFrames) out.push_back(s);
  }
  return out;
}

// The longest pause wins (the surest word boundary), then the quieter,
// then the later (longer chunks).
bool Better(const Stretch& a, const Stretch& b) {
  if (a.count != b.count) return a.count > b.count;
  if (a.meanDb != b.meanDb) return a.meanDb < b.meanDb;
  return a.first > b.first;
}

}  // namespace

std::vector<float> FrameLevels(const int16_t* pcm, size_t samples, size_t frameSamples) {
  std::vector<float> levels;
  if (frameSamples == 0) return levels;
  for (size_t start = 0; start < samples; start += frameSamples) {
    const size_t n = std::min(frameSamples, samples - start);
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += static_cast<double>(pcm[start + i]) * pcm[start + i];
    const double rms = std::sqrt(sum / static_cast<double>(n)) / 32768.0;
    levels.push_back(rms > 1e-5 ? static_cast<float>(20.0 * std::log10(rms)) : kSilentDb);
  }
  return levels;
}

std::vector<PauseCut> ChoosePauseCuts(const int16_t* pcm, size_t samples, const PauseCutOptions& o) {
  std::vector<PauseCut> cuts;
  const size_t frame = std::max<size_t>(1, static_cast<size_t>(o.frameSeconds * o.sampleRate));
  const size_t maxFrames = std::max<size_t>(1, static_cast<size_t>(o.maxChunkSeconds * o.sampleRate) / frame);
  const size_t searchFrames = std::clamp<size_t>(static_cast<size_t>(o.searchSeconds * o.sampleRate) / frame, 1, maxFrames);
  const size_t minFrames = std::max<size_t>(1, static_cast<size_t>(std::ceil(o.minPauseSeconds / o.frameSeconds - 1e-9)));
  const size_t maxSamples = maxFrames * frame;
  if (!pcm || samples <= static_cast<size_t>(o.maxChunkSeconds * o.sampleRate)) return cuts;

  const std::vector<float> levels = FrameLevels(pcm, samples, frame);
  const float threshold = PauseThreshold(levels);
  size_t start = 0;  // first frame of the current chunk
  while (samples - start * frame > maxSamples) {
    const size_t to = start + maxFrames;  // the chunk may end at this frame at the latest
    const size_t from = to - searchFrames;
    const std::vector<Stretch> quiet = QuietStretches(levels, from, to, threshold, minFrames);
    PauseCut cut;
    size_t at = 0;
    if (!quiet.empty()) {
      const Stretch best = *std::min_element(quiet.begin(), quiet.end(), Better);
      at = best.first + best.count / 2;
    } else {
      cut.atPause = false;
      at = static_cast<size_t>(std::min_element(levels.begin() + static_cast<long>(from), levels.begin() + static_cast<long>(to)) -
                               levels.begin());
    }
    at = std::max(at, start + 1);
    cut.sample = static_cast<int64_t>(at * frame);
    cuts.push_back(cut);
    start = at;
  }
  return cuts;
}

}  // namespace vl
