/*
 * Decodes text incrementally: a step computes only the newest position of each row, appends its
 * keys and values to that row's cache, and attends over everything cached so far. SetAudio has to
 * come before the first step, because the cross-attention keys and values start as zeros. Step is
 * the one-row case of StepRows; between steps KeepRows rearranges the caches when beams are
 * dropped or split. All rows share one position, so they are always equally long. The work buffers
 * are members reused by every step, and the returned scores point into one of them.
 */
#include "engine/local/whisper/whisper_decoder.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "engine/local/whisper/tensor_ops.h"

namespace vl {

// The cross-attention storage is sized once, [sourcePositions x dModel] per layer, and shared by
// all rows, since they hear the same audio. Row 0 gets its cache here, so Step never has to
// allocate.
WhisperDecoder::WhisperDecoder(const WhisperWeights& w, const WhisperNetConfig& net) : w_(w), net_(net) {
  const size_t d = static_cast<size_t>(net.dModel);
  const size_t layers = static_cast<size_t>(net.decoderLayers);
  crossK_.assign(layers, std::vector<float>(static_cast<size_t>(net.sourcePositions) * d));
  crossV_ = crossK_;
  EnsureRows(1);
}

// Caches and buffers for this many rows; a row's cache, once made, is kept
// for the decoder's life (a beam search asks for the same count each window).
void WhisperDecoder::EnsureRows(int rows) {
  const size_t d = static_cast<size_t>(net_.dModel);
  const size_t layers = static_cast<size_t>(net_.decoderLayers);
  // Each cache is made at its full length of targetPositions, so a step writes into its slot
  // without resizing.
  while (selfK_.size() < static_cast<size_t>(rows)) {
    selfK_.emplace_back(layers, std::vector<float>(static_cast<size_t>(net_.targetPositions) * d));
    selfV_.emplace_back(layers, std::vector<float>(static_cast<size_t>(net_.targetPositions) * d));
  }
  const size_t r = static_cast<size_t>(rows);
  // The buffers below grow together, so the size of x_ tells for all of them. They never shrink
  // when fewer rows are used.
  if (x_.size() >= r * d) return;
  x_.resize(r * d);
  norm_.resize(r * d);
  q_.resize(r * d);
  att_.resize(r * d);
  tmp_.resize(r * d);
  ffn_.resize(r * static_cast<size_t>(net_.decoderFfn));
  // One block serves both kinds of attention, so each head gets room for the longer of the two key
  // counts, once per row.
  scores_.resize(r * static_cast<size_t>(net_.decoderHeads) *
                 static_cast<size_t>(std::max(net_.sourcePositions, net_.targetPositions)));
  logits_.resize(r * static_cast<size_t>(net_.vocabSize));
}

void WhisperDecoder::SetAudio(const float* encoded) {
  for (int l = 0; l < net_.decoderLayers; ++l) {
    const Attention& a = w_.decoder[l].cross;
    ApplyLinear(a.k, encoded, net_.sourcePositions, crossK_[l].data());
    ApplyLinear(a.v, encoded, net_.sourcePositions, crossV_[l].data());
  }
  // The cached self-attention entries of the old window were computed from layers that had already
  // mixed in its audio, so they cannot be carried over.
  Restart();
}

void WhisperDecoder::KeepCrossAttention(std::vector<std::pair<int, int>> heads) {
  keptHeads_.clear();
  for (const auto& [layer, head] : heads) {
    if (layer >= 0 && layer < net_.decoderLayers && head >= 0 && head < net_.decoderHeads)
      keptHeads_.emplace_back(layer, head);
  }
  // Sized after unusable pairs are dropped, so slot i belongs to the i-th pair that was accepted.
  // The weights read as zero until a one-row step fills them.
  kept_.assign(keptHeads_.size() * static_cast<size_t>(net_.sourcePositions), 0.0f);
}

// Attend leaves each head's softmax weights in scores_.
void WhisperDecoder::KeepHeadsOf(int layer) {
  // Has to be the same stride as in Attend. The weights are there only until the next attention
  // call overwrites scores_, so this runs right after the layer's cross-attention.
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
  // Each head has its own block of scores_ and its own hd columns of out, so the threads never
  // write to the same memory.
  const size_t stride = scores_.size() / static_cast<size_t>(heads);
#pragma omp parallel for if (rows > 256)
  for (int h = 0; h < heads; ++h) {
    float* s = scores_.data() + static_cast<size_t>(h) * stride;
    // A head is a band of columns, reached by an offset with the full row length d as stride: at d
    // = 512 and 8 heads, head 3 starts at column 192. The result is one score per key.
    cblas_sgemv(CblasRowMajor, CblasNoTrans, rows, hd, 1.0f, keys + h * hd, d, q + h * hd, 1, 0.0f, s, 1);
    SoftmaxInPlace(s, rows);
    // The transposed product sums the value rows weighted by s; the factor 0 makes it overwrite
    // out.
    cblas_sgemv(CblasRowMajor, CblasTrans, rows, hd, 1.0f, values + h * hd, d, s, 1, 0.0f, out + h * hd, 1);
  }
}

// Attend for every row's query [rows_ x d] against one set of keys (the
// audio's): one matrix product per head for all rows.
void WhisperDecoder::AttendRows(const float* q, const float* keys, const float* values, int keyRows, float* out) {
  const int d = net_.dModel, heads = net_.decoderHeads, hd = d / heads, n = rows_;
  const size_t stride = scores_.size() / static_cast<size_t>(heads);
#pragma omp parallel for
  for (int h = 0; h < heads; ++h) {
    float* s = scores_.data() + static_cast<size_t>(h) * stride;
    // The scores are packed as [n x keyRows] without gaps, so row r starts at r * keyRows and gets
    // its own softmax: 5 rows over 1500 positions fill 7500 floats of the head's block.
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, n, keyRows, hd, 1.0f, q + h * hd, d, keys + h * hd, d,
                0.0f, s, keyRows);
    for (int r = 0; r < n; ++r) SoftmaxInPlace(s + static_cast<size_t>(r) * keyRows, keyRows);
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, n, hd, keyRows, 1.0f, s, keyRows, values + h * hd, d,
                0.0f, out + h * hd, d);
  }
}

bool WhisperDecoder::Step(int token, bool wantLogits, const float** logits) {
  // Any further rows are given up; decoding goes on from row 0's cache.
  rows_ = 1;
  return StepRows(&token, wantLogits, logits);
}

void WhisperDecoder::KeepRows(const std::vector<int>& from) {
  const int n = static_cast<int>(from.size());
  EnsureRows(n);
  // Only the positions fed so far hold anything, so only they are copied.
  const long used = static_cast<long>(position_) * net_.dModel;
  auto moves = [&](int r) { return from[static_cast<size_t>(r)] != r; };
  // A source that is itself overwritten is saved first; a row that keeps
  // its own cache is not copied at all (most rows, most steps).
  std::map<int, std::vector<std::vector<float>>> saved;
  // With from = {0, 0, 1}, row 1 takes row 0's cache and row 2 needs what row 1 held before that,
  // so row 1 is saved. Row 0 stays put and can be read directly, as can a source at n or above,
  // which no row overwrites.
  for (int r = 0; r < n; ++r) {
    const int src = from[static_cast<size_t>(r)];
    if (!moves(r) || src >= n || !moves(src) || saved.count(src)) continue;
    std::vector<std::vector<float>>& keep = saved[src];
    for (int l = 0; l < net_.decoderLayers; ++l) {
      keep.emplace_back(SelfK(src, l).begin(), SelfK(src, l).begin() + used);
      keep.emplace_back(SelfV(src, l).begin(), SelfV(src, l).begin() + used);
    }
  }
  for (int r = 0; r < n; ++r) {
    if (!moves(r)) continue;
    const int src = from[static_cast<size_t>(r)];
    auto it = saved.find(src);
    for (int l = 0; l < net_.decoderLayers; ++l) {
      // A saved row alternates keys and values by layer: layer 3 has its keys at 6 and its values
      // at 7.
      const size_t k = static_cast<size_t>(2 * l);
      const float* keys = it != saved.end() ? it->second[k].data() : SelfK(src, l).data();
      const float* values = it != saved.end() ? it->second[k + 1].data() : SelfV(src, l).data();
      std::copy_n(keys, used, SelfK(r, l).begin());
      std::copy_n(values, used, SelfV(r, l).begin());
    }
  }
  // An empty list still leaves one row.
  rows_ = std::max(1, n);
}

bool WhisperDecoder::StepRows(const int* tokens, bool wantLogits, const float** logits) {
  if (logits) *logits = nullptr;
  // Both refusals come before any cache write, so after false the position and the cached tokens
  // are as they were.
  if (position_ >= net_.targetPositions) return false;
  const int d = net_.dModel, p = position_, n = rows_;
  const size_t ds = static_cast<size_t>(d);
  for (int r = 0; r < n; ++r) {
    if (tokens[r] < 0 || tokens[r] >= net_.vocabSize) return false;
  }
  // Scaling the query once equals scaling every score: a head 64 wide gives 1 / 8 = 0.125.
  const float scale = 1.0f / std::sqrt(static_cast<float>(d / net_.decoderHeads));
  const float* pos = w_.decoderPositions.data + static_cast<size_t>(p) * ds;
  for (int r = 0; r < n; ++r) {
    float* x = x_.data() + static_cast<size_t>(r) * ds;
    TokenEmbeddingRow(w_, tokens[r], x);
    for (int i = 0; i < d; ++i) x[i] += pos[i];
  }
  const long all = static_cast<long>(n) * d;
  for (int l = 0; l < net_.decoderLayers; ++l) {
    const DecoderLayer& L = w_.decoder[l];
    ApplyLayerNorm(L.selfNorm, x_.data(), n, d, norm_.data());
    ApplyLinear(L.self.q, norm_.data(), n, q_.data());
    ApplyLinear(L.self.k, norm_.data(), n, tmp_.data());
    // The new key and value go into slot p before Attend runs, because a token also attends to
    // itself: p + 1 entries. No mask is needed, as the range ends at the current token.
    for (int r = 0; r < n; ++r) std::copy_n(tmp_.data() + r * ds, ds, SelfK(r, l).data() + static_cast<size_t>(p) * ds);
    ApplyLinear(L.self.v, norm_.data(), n, tmp_.data());
    for (int r = 0; r < n; ++r) std::copy_n(tmp_.data() + r * ds, ds, SelfV(r, l).data() + static_cast<size_t>(p) * ds);
    for (long i = 0; i < all; ++i) q_[static_cast<size_t>(i)] *= scale;
    for (int r = 0; r < n; ++r)
      Attend(q_.data() + r * ds, SelfK(r, l).data(), SelfV(r, l).data(), p + 1, att_.data() + r * ds);
    ApplyLinear(L.self.out, att_.data(), n, tmp_.data());
    AddInPlace(x_.data(), tmp_.data(), all);

    ApplyLayerNorm(L.crossNorm, x_.data(), n, d, norm_.data());
    ApplyLinear(L.cross.q, norm_.data(), n, q_.data());
    for (long i = 0; i < all; ++i) q_[static_cast<size_t>(i)] *= scale;
    // Only a one-row step records attention weights; a step with several rows leaves those of an
    // earlier one in place.
    if (n == 1) {
      Attend(q_.data(), crossK_[l].data(), crossV_[l].data(), net_.sourcePositions, att_.data());
      if (!keptHeads_.empty()) KeepHeadsOf(l);
    } else {
      AttendRows(q_.data(), crossK_[l].data(), crossV_[l].data(), net_.sourcePositions, att_.data());
    }
    ApplyLinear(L.cross.out, att_.data(), n, tmp_.data());
    AddInPlace(x_.data(), tmp_.data(), all);

    ApplyLayerNorm(L.ffnNorm, x_.data(), n, d, norm_.data());
    ApplyLinear(L.fc1, norm_.data(), n, ffn_.data());
    GeluInPlace(ffn_.data(), static_cast<long>(n) * net_.decoderFfn);
    ApplyLinear(L.fc2, ffn_.data(), n, tmp_.data());
    AddInPlace(x_.data(), tmp_.data(), all);
  }
  // Moves on once, after the last layer, because every layer writes to the same slot p.
  ++position_;
  // The caches are complete by now, so a prompt token can skip the final norm and the projection.
  if (!wantLogits) return true;
  ApplyLayerNorm(w_.decoderNorm, x_.data(), n, d, norm_.data());
  // The int8 projection, when the weights hold one, takes the place of the float one for any
  // number of rows.
  if (!w_.projectionQ8.empty()) {
    Int8Product(w_.projectionQ8, norm_.data(), n, logits_.data());
  } else if (n == 1) {
    cblas_sgemv(CblasRowMajor, CblasNoTrans, net_.vocabSize, d, 1.0f, w_.projection.data, d, norm_.data(), 1,
                0.0f, logits_.data(), 1);
  } else {
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, n, net_.vocabSize, d, 1.0f, norm_.data(), d,
                w_.projection.data, d, 0.0f, logits_.data(), net_.vocabSize);
  }
  // Points into the decoder's own buffer: the next step that computes scores overwrites it, and
  // KeepRows may move it when the number of rows grows.
  if (logits) *logits = logits_.data();
  return true;
}

}  // namespace vl
