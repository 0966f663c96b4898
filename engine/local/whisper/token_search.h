#pragma once
// Choosing a window's tokens from the decoder's scores, after the prompt
// has been fed: greedy (temperature 0), sampling at a temperature from a
// seeded generator (the same audio and seed give the same text), or a beam
// search whose beams are decoded side by side in one step. Every step's
// scores pass the decoding rules (suppressed tokens, timestamp pairs)
// before a token is chosen, and log-probabilities are taken from them.
#include <atomic>
#include <random>
#include <vector>

#include "engine/local/whisper/bpe_vocab.h"
#include "engine/local/whisper/whisper_config.h"
#include "engine/local/whisper/whisper_decoder.h"

namespace vl {

struct SearchOptions {
  double temperature = 0;  // 0: the most likely token; above: sampled
  int beamSize = 1;        // beams at temperature 0; 1: greedy
  int samples = 5;         // above temperature 0: sequences drawn, the likeliest kept
  int maxTokens = 224;     // tokens after the prompt at most
  bool timestamps = true;
  const std::atomic<bool>* stop = nullptr;  // checked before every step
  std::mt19937_64* random = nullptr;        // for sampling; required above temperature 0
  // A sequence whose text already compresses better than this (a loop) is
  // ended early: it fails the window's check however it goes on. 0: never.
  double stopAboveCompression = 0;
  const BpeVocab* vocab = nullptr;  // to read the text; required with stopAboveCompression
};

struct SearchOutcome {
  std::vector<int> tokens;  // after the prompt, without the end token
  bool finished = false;    // ended with the end token
  bool stopped = false;     // the stop flag ended it
  double sumLogProb = 0;    // of the chosen tokens and the end token
  double MeanLogProb() const { return sumLogProb / static_cast<double>(tokens.size() + 1); }
};

// promptLogits: the scores after the prompt's last token [vocab]; the
// decoder holds the prompt in row 0 and is left anywhere after it.
SearchOutcome SearchTokens(WhisperDecoder& decoder, const WhisperGenerationConfig& g, int vocab,
                           const float* promptLogits, const SearchOptions& options);

// log softmax(scores)[token]
double LogProbOf(const float* scores, int vocab, int token);

}  // namespace vl
