#pragma once
// The Whisper text decoder, one token at a time, with a key/value cache of
// its own positions and the cross-attention keys/values of the current
// window's audio, computed once per window.
#include <utility>
#include <vector>

#include "engine/local/whisper/whisper_config.h"
#include "engine/local/whisper/whisper_weights.h"

namespace vl {

class WhisperDecoder {
 public:
  // Keeps references to the shared weights; all mutable state is its own,
  // so one decoder per thread.
  WhisperDecoder(const WhisperWeights& w, const WhisperNetConfig& net);

  // New window: cross-attention keys/values of encoder output
  // [sourcePositions x dModel]; the token cache starts empty.
  void SetAudio(const float* encoded);
  // Forgets the tokens fed since the last SetAudio.
  void Restart() { position_ = 0; }

  // Feeds the next token. With wantLogits, returns the next-token scores
  // [vocabSize]; otherwise null (the output projection is most of a step's
  // cost and is skipped for prompt tokens). False when the context is full.
  bool Step(int token, bool wantLogits, const float** logits);
  int position() const { return position_; }

  // Heads (layer, head) whose cross-attention weights each Step keeps, for
  // placing words in time; empty (the default) keeps none.
  void KeepCrossAttention(std::vector<std::pair<int, int>> heads);
  // The kept heads' weights over the audio positions of the last Step,
  // [heads x sourcePositions], in the order given.
  const std::vector<float>& crossAttention() const { return kept_; }

 private:
  void Attend(const float* q, const float* keys, const float* values, int rows, float* out);

  const WhisperWeights& w_;
  WhisperNetConfig net_;
  int position_ = 0;
  std::vector<std::vector<float>> selfK_, selfV_, crossK_, crossV_;
  void KeepHeadsOf(int layer);

  std::vector<float> x_, norm_, q_, att_, tmp_, ffn_, scores_, logits_;
  std::vector<std::pair<int, int>> keptHeads_;
  std::vector<float> kept_;
};

}  // namespace vl
