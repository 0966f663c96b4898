#pragma once
// The Whisper text decoder, one token at a time, with a key/value cache of
// its own positions and the cross-attention keys/values of the current
// window's audio, computed once per window. Several sequences (the beams of
// a beam search) can be decoded side by side: each row has its own cache,
// and one step feeds every row through each weight matrix at once.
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
  // Forgets the tokens fed since the last SetAudio; one row again.
  void Restart() {
    position_ = 0;
    rows_ = 1;
  }

  // Feeds the next token (row 0). With wantLogits, returns the next-token
  // scores [vocabSize]; otherwise null (the output projection is most of a
  // step's cost and is skipped for prompt tokens). False when the context
  // is full.
  bool Step(int token, bool wantLogits, const float** logits);

  // Feeds tokens[r] to row r for every row; logits [rows x vocabSize].
  bool StepRows(const int* tokens, bool wantLogits, const float** logits);
  // The rows become from.size() rows, row r with the cache of row from[r]
  // (the beams that survived a step; all from row 0 after the prompt).
  void KeepRows(const std::vector<int>& from);
  // Back to one row at an earlier position (the end of a prompt fed
  // before): the tokens after it are forgotten, the ones before kept.
  void Rewind(int position) {
    position_ = position < position_ ? position : position_;
    rows_ = 1;
  }
  int rows() const { return rows_; }
  int position() const { return position_; }

  // Heads (layer, head) whose cross-attention weights each Step keeps, for
  // placing words in time; empty (the default) keeps none.
  void KeepCrossAttention(std::vector<std::pair<int, int>> heads);
  // The kept heads' weights over the audio positions of the last Step,
  // [heads x sourcePositions], in the order given.
  const std::vector<float>& crossAttention() const { return kept_; }

 private:
  void Attend(const float* q, const float* keys, const float* values, int rows, float* out);
  void AttendRows(const float* q, const float* keys, const float* values, int keyRows, float* out);
  void EnsureRows(int rows);
  std::vector<float>& SelfK(int row, int layer) { return selfK_[static_cast<size_t>(row)][static_cast<size_t>(layer)]; }
  std::vector<float>& SelfV(int row, int layer) { return selfV_[static_cast<size_t>(row)][static_cast<size_t>(layer)]; }

  const WhisperWeights& w_;
  WhisperNetConfig net_;
  int position_ = 0;
  int rows_ = 1;
  // selfK_[row][layer]: [targetPositions x dModel]
  std::vector<std::vector<std::vector<float>>> selfK_, selfV_;
  std::vector<std::vector<float>> crossK_, crossV_;
  void KeepHeadsOf(int layer);

  std::vector<float> x_, norm_, q_, att_, tmp_, ffn_, scores_, logits_;
  std::vector<std::pair<int, int>> keptHeads_;
  std::vector<float> kept_;
};

}  // namespace vl
