/*
 * Extends a prompt token by token until the end token, the length limit, a stop request or a
 * failed decoder step. Each step copies the decoder's scores, applies the decoding rules to the
 * copy, picks tokens and feeds them back for the next scores. SearchTokens chooses the strategy:
 * beam search or a single greedy sequence at temperature 0, several sampled sequences above it.
 * Decoder rows and beams must stay in step, since row r of the scores is read as the continuation
 * of live[r].
 */
#include "engine/local/whisper/token_search.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/local/whisper/compression_ratio.h"
#include "engine/local/whisper/timestamp_rules.h"

namespace vl {

namespace {

constexpr float kNever = -std::numeric_limits<float>::infinity();

// log of the sum of exp(scores), the softmax's normaliser.
double LogSumExp(const float* scores, int vocab) {
  const float top = *std::max_element(scores, scores + vocab);
  if (top == kNever) return kNever;
  double sum = 0;
  // Taking off the top score first keeps every exponent at or below 0, so exp cannot overflow; the
  // top is added back after the log.
  for (int i = 0; i < vocab; ++i) sum += std::exp(static_cast<double>(scores[i] - top));
  return top + std::log(sum);
}

bool Stopped(const SearchOptions& o) { return o.stop && o.stop->load(); }

// Every few tokens once there are enough to tell: a looping text is ended.
constexpr size_t kLoopCheckFrom = 48;
constexpr size_t kLoopCheckEvery = 8;

bool Looping(const std::vector<int>& tokens, const SearchOptions& o) {
  // Decoding and compressing the whole text at every token would be wasteful, so it happens at 48,
  // 56, 64 tokens and so on.
  if (o.stopAboveCompression <= 0 || !o.vocab || tokens.size() < kLoopCheckFrom || tokens.size() % kLoopCheckEvery)
    return false;
  return CompressionRatio(o.vocab->Decode(tokens)) > o.stopAboveCompression;
}

// A token drawn from softmax(scores / temperature).
int Sample(const std::vector<float>& scores, double temperature, std::mt19937_64& random) {
  const float top = *std::max_element(scores.begin(), scores.end());
  // Unnormalised weights are enough, as the distribution divides by their sum. Scores 2 and 1 at
  // temperature 0.5 weigh 1 and exp(-2), about 0.14; a lower temperature widens that gap.
  std::vector<double> weights(scores.size());
  for (size_t i = 0; i < scores.size(); ++i)
    weights[i] = scores[i] == kNever ? 0.0 : std::exp(static_cast<double>(scores[i] - top) / temperature);
  std::discrete_distribution<int> pick(weights.begin(), weights.end());
  return pick(random);
}

SearchOutcome OneSequence(WhisperDecoder& decoder, const WhisperGenerationConfig& g, int vocab,
                          const float* logits, const SearchOptions& o) {
  SearchOutcome out;
  std::vector<float> scores(static_cast<size_t>(vocab));
  // Without a generator the most likely token is taken, even above temperature 0.
  const bool sample = o.temperature > 0 && o.random;
  while (logits && static_cast<int>(out.tokens.size()) < o.maxTokens) {
    if (Stopped(o)) {
      out.stopped = true;
      return out;
    }
    // The rules overwrite scores, and the prompt's scores are needed again for the next sampled
    // sequence, so they work on a copy.
    std::copy(logits, logits + vocab, scores.begin());
    ApplyDecodingRules(g, o.timestamps, out.tokens, scores.data(), vocab);
    const int token = sample ? Sample(scores, o.temperature, *o.random) : ArgMax(scores.data(), vocab);
    // Counted before the end test, so the end token's probability is included. Temperature plays
    // no part here, which keeps sums comparable between temperatures.
    out.sumLogProb += LogProbOf(scores.data(), vocab, token);
    if (token == g.eotToken) {
      out.finished = true;
      break;
    }
    out.tokens.push_back(token);
    // Leaves finished false, as running out of length does; the tokens so far are still returned.
    if (Looping(out.tokens, o)) break;
    if (!decoder.Step(token, true, &logits)) break;
  }
  return out;
}

// A finished beam's sumLogProb includes the end token, but its tokens do not.
struct Beam {
  std::vector<int> tokens;
  double sumLogProb = 0;
};

// One possible extension of a live beam: source is that beam's index in live, and score is the
// whole sequence's sum including token.
struct Candidate {
  double score;
  int source;
  int token;
};

// The best few tokens of one row's scores, with their log-probabilities.
void AddCandidates(const Beam& beam, int row, std::vector<float>& scores, int count, int vocab,
                   std::vector<Candidate>* out) {
  // Normalised per row, so that candidates from different beams can be compared by their sums.
  const double logZ = LogSumExp(scores.data(), vocab);
  if (logZ == kNever) return;
  std::vector<int> order(static_cast<size_t>(vocab));
  for (int i = 0; i < vocab; ++i) order[static_cast<size_t>(i)] = i;
  const int n = std::min(count, vocab);
  std::partial_sort(order.begin(), order.begin() + n, order.end(),
                    [&](int a, int b) { return scores[static_cast<size_t>(a)] > scores[static_cast<size_t>(b)]; });
  for (int i = 0; i < n; ++i) {
    const int t = order[static_cast<size_t>(i)];
    // The order is descending, so everything after the first barred token is barred too.
    if (scores[static_cast<size_t>(t)] == kNever) break;
    out->push_back({beam.sumLogProb + scores[static_cast<size_t>(t)] - logZ, row, t});
  }
}

// Finished sequences are ranked by log-probability per token, so a short
// one does not win only by being short; live ones fill up the places that
// finished ones left when the length ran out.
SearchOutcome BestOf(const std::vector<Beam>& finished, const std::vector<Beam>& live, int beamSize) {
  // Points into the caller's vectors, which stay unchanged while the pool is in use.
  struct Entry {
    const Beam* beam;
    bool finished;
  };
  std::vector<Entry> pool;
  for (const Beam& b : finished) pool.push_back({&b, true});
  for (const Beam& b : live) {
    if (static_cast<int>(pool.size()) >= beamSize) break;
    pool.push_back({&b, false});
  }
  SearchOutcome out;
  if (pool.empty()) return out;
  auto rank = [](const Entry& e) {
    // A sum of -4 over 8 tokens ranks -0.5 and beats -2 over 2 tokens at -1. The floor of 1 covers
    // a sequence that ended at once.
    return e.beam->sumLogProb / static_cast<double>(std::max<size_t>(1, e.beam->tokens.size()));
  };
  // The first of equal entries is kept, so a finished beam wins a tie against a live one.
  const Entry& best =
      *std::max_element(pool.begin(), pool.end(), [&](const Entry& a, const Entry& b) { return rank(a) < rank(b); });
  out.tokens = best.beam->tokens;
  out.sumLogProb = best.beam->sumLogProb;
  out.finished = best.finished;
  return out;
}

SearchOutcome BeamSearch(WhisperDecoder& decoder, const WhisperGenerationConfig& g, int vocab,
                         const float* logits, const SearchOptions& o) {
  const int width = o.beamSize;
  // Starts from one empty beam, matching the prompt in decoder row 0; the first step spreads it
  // out to as many as width beams.
  std::vector<Beam> live(1), finished;
  std::vector<float> scores(static_cast<size_t>(vocab));
  // Live beams all grow by one token per step, so the first one's length stands for the rest.
  while (logits && static_cast<int>(live.front().tokens.size()) < o.maxTokens) {
    if (Stopped(o)) {
      SearchOutcome out;
      out.stopped = true;
      return out;
    }
    std::vector<Candidate> candidates;
    for (size_t r = 0; r < live.size(); ++r) {
      std::copy(logits + r * static_cast<size_t>(vocab), logits + (r + 1) * static_cast<size_t>(vocab), scores.begin());
      ApplyDecodingRules(g, o.timestamps, live[r].tokens, scores.data(), vocab);
      // One more than width, because one of a beam's candidates may be the end token. With width
      // 5, six candidates still leave five that continue, even from a single beam.
      AddCandidates(live[r], static_cast<int>(r), scores, width + 1, vocab, &candidates);
    }
    // Stable, so equal scores keep their row order and the result is repeatable.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    std::vector<Beam> next;
    std::vector<int> sources, tokens;
    for (const Candidate& c : candidates) {
      Beam b{live[static_cast<size_t>(c.source)].tokens, c.score};
      if (c.token == g.eotToken) {
        // The beam is stored without the end token. It takes no place in next, so the search goes
        // on with up to width live beams.
        if (static_cast<int>(finished.size()) < width) finished.push_back(std::move(b));
        continue;
      }
      b.tokens.push_back(c.token);
      next.push_back(std::move(b));
      sources.push_back(c.source);
      tokens.push_back(c.token);
      // Stopping here also leaves out end tokens that score below the last continuing beam kept.
      if (static_cast<int>(next.size()) == width) break;
    }
    // Checked before live is replaced: when nothing can continue, the previous live beams remain
    // for BestOf to fall back on.
    if (static_cast<int>(finished.size()) >= width || next.empty()) break;
    live = std::move(next);
    // Must come before StepRows: sources such as {0, 0, 2} repeat or drop rows, and each new token
    // has to follow its own beam's history.
    decoder.KeepRows(sources);
    if (!decoder.StepRows(tokens.data(), true, &logits)) break;
  }
  return BestOf(finished, live, width);
}

}  // namespace

double LogProbOf(const float* scores, int vocab, int token) {
  const double logZ = LogSumExp(scores, vocab);
  // A barred token has probability 0, so its log is minus infinity.
  if (logZ == kNever || scores[token] == kNever) return kNever;
  return static_cast<double>(scores[token]) - logZ;
}

SearchOutcome SearchTokens(WhisperDecoder& decoder, const WhisperGenerationConfig& g, int vocab,
                           const float* promptLogits, const SearchOptions& o) {
  if (o.temperature <= 0) {
    if (o.beamSize > 1) return BeamSearch(decoder, g, vocab, promptLogits, o);
    return OneSequence(decoder, g, vocab, promptLogits, o);
  }
  // One draw is a gamble; the likeliest of a few (per token, as beams are
  // ranked) is the one kept.
  const int promptEnd = decoder.position();
  SearchOutcome best;
  double bestRank = 0;
  for (int i = 0; i < std::max(1, o.samples); ++i) {
    decoder.Rewind(promptEnd);
    SearchOutcome s = OneSequence(decoder, g, vocab, promptLogits, o);
    // A stop request drops the earlier draws as well and returns the interrupted one, marked
    // stopped.
    if (s.stopped) return s;
    const double rank = s.sumLogProb / static_cast<double>(std::max<size_t>(1, s.tokens.size()));
    // The first draw is taken whatever its rank: log-probabilities are not above 0, so none could
    // beat the initial bestRank.
    if (i == 0 || rank > bestRank) {
      best = std::move(s);
      bestRank = rank;
    }
  }
  return best;
}

}  // namespace vl
