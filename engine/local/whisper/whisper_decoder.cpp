#include "engine/local/whisper/whisper_decoder.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/local/whisper/tensor_ops.h"

namespace vl {

WhisperDecoder::WhisperDecoder(const WhisperWeights& w, const WhisperNetConfig& net) : w_(w), net_(net) {
  const size_t d = static_cast<size_t>(net.dModel);
  const size_t layers = static_cast<size_t>(net.decoderLayers);
  selfK_.assign(layers, std::vector<float>(static_cast<size_t>(net.targetPositions) * d));
  selfV_ = selfK_;
  crossK_.assign(layers, std::vector<float>(static_cast<size_t>(net.sourcePositions) * d));
  crossV_ = crossK_;
  x_.resize(d);
  norm_.resize(d);
  q_.resize(d);
  att_.resize(d);
  tmp_.resize(d);
  ffn_.resize(static_cast<size_t>(net.decoderFfn));
  scores_.resize(static_cast<size_t>(net.decoderHeads) *
                 static_cast<size_t>(std::max(net.sourcePositions, net.targetPositions)));
  logits_.resize(static_cast<size_t>(net.vocabSize));
}

void WhisperDecoder::SetAudio(const float* encoded) {
  for (int l = 0; l < net_.decoderLayers; ++l) {
    const Attention& a = w_.decoder[l].cross;
    ApplyLinear(a.k, encoded, net_.sourcePositions, crossK_[l].data());
    ApplyLinear(a.v, encoded, net_.sourcePositions, crossV_[l].data());
  }
  position_ = 0;
}

void WhisperDecoder::KeepCrossAttention(std::vector<std::pair<int, int>> heads) {
  keptHeads_.clear();
  for (const auto& [layer, head] : heads) {
    if (layer >= 0 && layer < net_.decoderLayers && head >= 0 && head < net_.decoderHeads)
      keptHeads_.emplace_back(layer, head);
  }
  kept_.assign(keptHeads_.size() * static_cast<size_t>(net_.sourcePositions), 0.0f);
}

// Attend leaves each head's softmax weights in scores_.
void WhisperDecoder::KeepHeadsOf(int layer) {
  const size_t stride = scores_.size() / static_cast<size_t>(net_.decoderHeads);
  const size_t n = static_cast<size_t>(net_.sourcePositions);
  for (size_t i = 0; i < keptHeads_.size(); ++i) {
    if (keptHeads_[i].first != layer) continue;
    const float* s = scores_.data() + static_cast<size_t>(keptHeads_[i].second) * stride;
    std::copy(s, s + n, kept_.begin() + static_cast<long>(i * n));
  }
}

// out = softmax(q . K^T) V per head, over the first rows keys; q is
// already scaled.
void WhisperDecoder::Attend(const float* q, const float* keys, const float* values, int rows, float* out) {
  const int d = net_.dModel, heads = net_.decoderHeads, hd = d / heads;
  const size_t stride = scores_.size() / static_cast<size_t>(heads);
#pragma omp parallel for if (rows > 256)
  for (int h = 0; h < heads; ++h) {
    float* s = scores_.data() + static_cast<size_t>(h) * stride;
    cblas_sgemv(CblasRowMajor, CblasNoTrans, rows, hd, 1.0f, keys + h * hd, d, q + h * hd, 1, 0.0f, s, 1);
    SoftmaxInPlace(s, rows);
    cblas_sgemv(CblasRowMajor, CblasTrans, rows, hd, 1.0f, values + h * hd, d, s, 1, 0.0f, out + h * hd, 1);
  }
}

bool WhisperDecoder::Step(int token, bool wantLogits, const float** logits) {
  if (logits) *logits = nullptr;
  if (position_ >= net_.targetPositions || token < 0 || token >= net_.vocabSize) return false;
  const int d = net_.dModel, p = position_;
  const float scale = 1.0f / std::sqrt(static_cast<float>(d / net_.decoderHeads));
  const float* emb = w_.tokenEmbedding.data + static_cast<size_t>(token) * d;
  const float* pos = w_.decoderPositions.data + static_cast<size_t>(p) * d;
  for (int i = 0; i < d; ++i) x_[i] = emb[i] + pos[i];
  for (int l = 0; l < net_.decoderLayers; ++l) {
    const DecoderLayer& L = w_.decoder[l];
    float* k = selfK_[l].data() + static_cast<size_t>(p) * d;
    float* v = selfV_[l].data() + static_cast<size_t>(p) * d;
    ApplyLayerNorm(L.selfNorm, x_.data(), 1, d, norm_.data());
    ApplyLinear(L.self.q, norm_.data(), 1, q_.data());
    ApplyLinear(L.self.k, norm_.data(), 1, k);
    ApplyLinear(L.self.v, norm_.data(), 1, v);
    for (float& e : q_) e *= scale;
    Attend(q_.data(), selfK_[l].data(), selfV_[l].data(), p + 1, att_.data());
    ApplyLinear(L.self.out, att_.data(), 1, tmp_.data());
    AddInPlace(x_.data(), tmp_.data(), d);

    ApplyLayerNorm(L.crossNorm, x_.data(), 1, d, norm_.data());
    ApplyLinear(L.cross.q, norm_.data(), 1, q_.data());
    for (float& e : q_) e *= scale;
    Attend(q_.data(), crossK_[l].data(), crossV_[l].data(), net_.sourcePositions, att_.data());
    if (!keptHeads_.empty()) KeepHeadsOf(l);
    ApplyLinear(L.cross.out, att_.data(), 1, tmp_.data());
    AddInPlace(x_.data(), tmp_.data(), d);

    ApplyLayerNorm(L.ffnNorm, x_.data(), 1, d, norm_.data());
    ApplyLinear(L.fc1, norm_.data(), 1, ffn_.data());
    GeluInPlace(ffn_.data(), static_cast<long>(ffn_.size()));
    ApplyLinear(L.fc2, ffn_.data(), 1, tmp_.data());
    AddInPlace(x_.data(), tmp_.data(), d);
  }
  ++position_;
  if (!wantLogits) return true;
  ApplyLayerNorm(w_.decoderNorm, x_.data(), 1, d, norm_.data());
  if (!w_.projectionQ8.empty()) {
    Int8Product(w_.projectionQ8, norm_.data(), 1, logits_.data());
  } else {
    cblas_sgemv(CblasRowMajor, CblasNoTrans, net_.vocabSize, d, 1.0f, w_.projection.data, d, norm_.data(), 1,
                0.0f, logits_.data(), 1);
  }
  if (logits) *logits = logits_.data();
  return true;
}

}  // namespace vl
