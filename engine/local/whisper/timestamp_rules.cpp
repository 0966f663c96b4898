/*
 * Rewrites one step's scores in place, setting barred tokens to minus infinity so that neither a
 * maximum nor a softmax can favour them. Fixed suppressions come first, then the timestamp rules,
 * which work out from the tokens sampled so far what may follow. The final rule compares
 * probabilities among the tokens that are left, so it has to run last.
 */
#include "engine/local/whisper/timestamp_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vl {

namespace {

constexpr float kNever = -std::numeric_limits<float>::infinity();

void Bar(float* logits, int from, int to) {
  // A negative start is clamped but the end is not, so callers keep `to` within the scores. A
  // range with from >= to bars nothing.
  for (int i = std::max(from, 0); i < to; ++i) logits[i] = kNever;
}

void ApplyTimestampRules(const WhisperGenerationConfig& g, const std::vector<int>& seq, float* logits,
                         int vocab) {
  const int tsBegin = g.timestampBegin;
  logits[g.noTimestampsToken] = kNever;
  const size_t n = seq.size();
  const bool lastWasTs = n >= 1 && seq[n - 1] >= tsBegin;
  // A lone first token counts as following a timestamp, so after an opening timestamp text must
  // come next.
  const bool penultimateWasTs = n < 2 || seq[n - 2] >= tsBegin;
  if (lastWasTs) {
    if (penultimateWasTs) {
      Bar(logits, tsBegin, vocab);  // a segment needs text
    } else {
      Bar(logits, 0, g.eotToken);  // a closed segment: next timestamp or the end
    }
  }
  int lastTs = -1;
  for (int t : seq) {
    if (t >= tsBegin) lastTs = t;
  }
  if (lastTs >= 0) {
    // Timestamps never go back; an opening one may repeat the closing one.
    int floor = lastWasTs && !penultimateWasTs ? lastTs : lastTs + 1;
    // Say tsBegin is 100. After 100, text, 120 the floor is 120, so 120 may repeat to open the
    // next segment; once text follows, the floor is 121.
    Bar(logits, tsBegin, floor);
  }
  if (n == 0) {
    Bar(logits, 0, tsBegin);
    // The limit itself stays allowed: an index of 50 leaves tsBegin to tsBegin + 50.
    Bar(logits, tsBegin + g.maxInitialTimestampIndex + 1, vocab);
  }
  // Log-probability of "some timestamp" against the best text token.
  float top = *std::max_element(logits, logits + vocab);
  // With everything barred, the subtractions below would yield NaN.
  if (top == kNever) return;
  double sum = 0;
  for (int i = 0; i < vocab; ++i) sum += std::exp(static_cast<double>(logits[i] - top));
  const double logZ = top + std::log(sum);
  double tsSum = 0;
  for (int i = tsBegin; i < vocab; ++i) tsSum += std::exp(static_cast<double>(logits[i] - top));
  // No timestamp is left to choose, and log(0) must not be taken.
  if (tsSum <= 0) return;
  const double tsLogProb = top + std::log(tsSum) - logZ;
  const double textTop = *std::max_element(logits, logits + tsBegin) - logZ;
  // Timestamps at 0.2, 0.2 and 0.2 against a best text token of 0.4 sum to 0.6, so text is barred
  // although no single timestamp beats it.
  if (tsLogProb > textTop) Bar(logits, 0, tsBegin);
}

}  // namespace

void ApplyDecodingRules(const WhisperGenerationConfig& g, bool timestamps, const std::vector<int>& sampled,
                        float* logits, int vocab) {
  for (int t : g.suppressTokens) {
    if (t >= 0 && t < vocab) logits[t] = kNever;
  }
  if (sampled.empty()) {
    for (int t : g.beginSuppressTokens) {
      if (t >= 0 && t < vocab) logits[t] = kNever;
    }
  }
  // Runs after the suppressions so that suppressed tokens add no weight to the timestamp
  // comparison.
  if (timestamps) ApplyTimestampRules(g, sampled, logits, vocab);
}

int ArgMax(const float* logits, int count) {
  // The lowest index wins a tie.
  return static_cast<int>(std::max_element(logits, logits + count) - logits);
}

}  // namespace vl
