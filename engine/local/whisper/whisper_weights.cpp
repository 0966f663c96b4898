#include "engine/local/whisper/whisper_weights.h"

#include <algorithm>

#include "engine/local/whisper/half_rows.h"

namespace vl {

namespace {

class Reader {
 public:
  Reader(const SafetensorsFile& file, std::string* reason) : file_(file), reason_(reason) {}
  bool ok() const { return ok_; }

  void Tensor(const std::string& name, std::vector<int64_t> shape, FloatTensor* out) {
    if (ok_) ok_ = file_.ReadFloat(name, shape, out, reason_);
  }
  void Lin(const std::string& name, int out, int in, Linear* l, bool bias = true) {
    // Another type, or a missing or misshapen tensor, goes the fp32 way,
    // which reports the fault.
    std::string ignored;
    if (keepHalf_ && ok_) l->half = file_.HalfData(name + ".weight", {out, in}, &ignored);
    if (l->half) {
      l->weight.shape = {out, in};
    } else {
      Tensor(name + ".weight", {out, in}, &l->weight);
    }
    if (bias) Tensor(name + ".bias", {out}, &l->bias);
  }
  // Whether the linear layers read from here on may stay fp16.
  void KeepHalf(bool keep) { keepHalf_ = keep; }
  void Conv(const std::string& name, int out, int in, Linear* l) {
    Tensor(name + ".weight", {out, in, 3}, &l->weight);
    Tensor(name + ".bias", {out}, &l->bias);
    l->weight.shape = {out, in * 3};
  }
  void Norm(const std::string& name, int d, LayerNorm* n) {
    Tensor(name + ".weight", {d}, &n->weight);
    Tensor(name + ".bias", {d}, &n->bias);
  }
  void Attn(const std::string& name, int d, Attention* a) {
    Lin(name + ".q_proj", d, d, &a->q);
    Lin(name + ".k_proj", d, d, &a->k, false);
    Lin(name + ".v_proj", d, d, &a->v);
    Lin(name + ".out_proj", d, d, &a->out);
  }

 private:
  const SafetensorsFile& file_;
  std::string* reason_;
  bool ok_ = true;
  bool keepHalf_ = false;
};

void Quantize(Linear* l) {
  if (!l->q8.empty() || !l->weight.data) return;  // already quantised
  l->q8 = QuantizeRows(l->weight.data, l->out(), l->in());
  if (!l->q8.empty()) l->weight.Release();
}

void QuantizeLayer(DecoderLayer* l) {
  for (Linear* lin : {&l->self.q, &l->self.k, &l->self.v, &l->self.out, &l->cross.q, &l->cross.out, &l->fc1, &l->fc2})
    Quantize(lin);
}

// Int8 rows of fp16 weights, widened a block of rows at a time.
Int8Rows QuantizeHalfRows(const uint16_t* half, int rows, int cols) {
  constexpr int kRowsPerBlock = 4096;
  Int8Rows all;
  std::vector<float> wide;
  for (int r0 = 0; r0 < rows; r0 += kRowsPerBlock) {
    const int count = std::min(kRowsPerBlock, rows - r0);
    wide.resize(static_cast<size_t>(count) * cols);
    HalfToFloatRow(half + static_cast<size_t>(r0) * cols, static_cast<long>(wide.size()), wide.data());
    Int8Rows part = QuantizeRows(wide.data(), count, cols);
    if (part.empty()) return {};
    all.values.insert(all.values.end(), part.values.begin(), part.values.end());
    all.scales.insert(all.scales.end(), part.scales.begin(), part.scales.end());
  }
  all.rows = rows;
  all.cols = cols;
  return all;
}

// The shared embedding and projection of an fp16 file for the int8
// decoder: the projection quantised from the fp16 values, the embedding
// left in the mapping. False when the file holds them otherwise.
bool KeepHalfEmbedding(const SafetensorsFile& file, const WhisperNetConfig& net, WhisperWeights* w) {
  std::string ignored;
  const uint16_t* half = file.HalfData("model.decoder.embed_tokens.weight", {net.vocabSize, net.dModel}, &ignored);
  if (!half || file.Find("proj_out.weight")) return false;
  Int8Rows q = QuantizeHalfRows(half, net.vocabSize, net.dModel);
  if (q.empty()) return false;
  w->projectionQ8 = std::move(q);
  w->projection.shape = w->tokenEmbedding.shape = {net.vocabSize, net.dModel};
  w->tokenEmbeddingHalf = half;
  DropPages(half, static_cast<size_t>(net.vocabSize) * net.dModel * 2);
  return true;
}

void QuantizeProjection(WhisperWeights* w) {
  if (!w->projectionQ8.empty() || !w->projection.data) return;  // already quantised
  w->projectionQ8 = QuantizeRows(w->projection.data, static_cast<int>(w->projection.shape[0]),
                                 static_cast<int>(w->projection.shape[1]));
  // From here the projection is read through the int8 copy alone. When it
  // shares the token embedding, whose lookups read one fp32 row per token,
  // mapped pages are dropped and only the rows read come back.
  if (w->projectionQ8.empty()) return;
  if (w->projection.data != w->tokenEmbedding.data) {
    w->projection.Release();
    return;
  }
  w->projection.data = nullptr;
  if (!w->tokenEmbedding.owned.empty()) return;
  const float* rows = w->tokenEmbedding.data;
  w->tokenEmbedding.Release();
  w->tokenEmbedding.data = rows;
}

}  // namespace

bool LoadWhisperWeights(const SafetensorsFile& file, const WhisperNetConfig& net, WhisperWeights* w,
                        std::string* reason, bool int8Decoder) {
  Reader r(file, reason);
  const int d = net.dModel;
  const std::string enc = "model.encoder.", dec = "model.decoder.";
  r.Conv(enc + "conv1", d, net.melBins, &w->conv1);
  r.Conv(enc + "conv2", d, d, &w->conv2);
  r.Tensor(enc + "embed_positions.weight", {net.sourcePositions, d}, &w->encoderPositions);
  r.KeepHalf(true);
  w->encoder.resize(static_cast<size_t>(net.encoderLayers));
  for (int i = 0; i < net.encoderLayers; ++i) {
    std::string p = enc + "layers." + std::to_string(i) + ".";
    EncoderLayer& l = w->encoder[i];
    r.Norm(p + "self_attn_layer_norm", d, &l.attnNorm);
    r.Attn(p + "self_attn", d, &l.attn);
    r.Norm(p + "final_layer_norm", d, &l.ffnNorm);
    r.Lin(p + "fc1", net.encoderFfn, d, &l.fc1);
    r.Lin(p + "fc2", d, net.encoderFfn, &l.fc2);
  }
  r.KeepHalf(false);  // the decoder's layers are quantised from fp32
  r.Norm(enc + "layer_norm", d, &w->encoderNorm);
  const bool halfEmbedding = int8Decoder && r.ok() && KeepHalfEmbedding(file, net, w);
  if (!halfEmbedding) r.Tensor(dec + "embed_tokens.weight", {net.vocabSize, d}, &w->tokenEmbedding);
  r.Tensor(dec + "embed_positions.weight", {net.targetPositions, d}, &w->decoderPositions);
  w->decoder.resize(static_cast<size_t>(net.decoderLayers));
  for (int i = 0; i < net.decoderLayers; ++i) {
    std::string p = dec + "layers." + std::to_string(i) + ".";
    DecoderLayer& l = w->decoder[i];
    r.Norm(p + "self_attn_layer_norm", d, &l.selfNorm);
    r.Attn(p + "self_attn", d, &l.self);
    r.Norm(p + "encoder_attn_layer_norm", d, &l.crossNorm);
    r.Attn(p + "encoder_attn", d, &l.cross);
    r.Norm(p + "final_layer_norm", d, &l.ffnNorm);
    r.Lin(p + "fc1", net.decoderFfn, d, &l.fc1);
    r.Lin(p + "fc2", d, net.decoderFfn, &l.fc2);
    // Each layer's fp32 copy goes as soon as its int8 one is made, so that
    // a large fp16 model never holds its whole decoder in fp32.
    if (int8Decoder && r.ok()) QuantizeLayer(&l);
  }
  r.Norm(dec + "layer_norm", d, &w->decoderNorm);
  if (file.Find("proj_out.weight")) {
    r.Tensor("proj_out.weight", {net.vocabSize, d}, &w->projection);
  } else if (!halfEmbedding) {
    w->projection.data = w->tokenEmbedding.data;
    w->projection.shape = w->tokenEmbedding.shape;
  }
  if (int8Decoder && r.ok()) QuantizeProjection(w);
  return r.ok();
}

void TokenEmbeddingRow(const WhisperWeights& w, int token, float* out) {
  const size_t d = static_cast<size_t>(w.tokenEmbedding.shape[1]);
  if (w.tokenEmbeddingHalf) {
    HalfToFloatRow(w.tokenEmbeddingHalf + static_cast<size_t>(token) * d, static_cast<long>(d), out);
    return;
  }
  std::copy(w.tokenEmbedding.data + static_cast<size_t>(token) * d, w.tokenEmbedding.data + (token + 1) * d, out);
}

void QuantizeDecoderWeights(WhisperWeights* w) {
  for (DecoderLayer& l : w->decoder) QuantizeLayer(&l);
  QuantizeProjection(w);
}

}  // namespace vl
