/*
 * Turns one window of mel frames into the states the decoder attends to. The convolutions are
 * rewritten as matrix products over gathered input windows, so the same linear routine serves them
 * and the transformer blocks. Each block adds its attention and feed-forward results to a running
 * x, which keeps its shape from the second convolution to the end. All buffers are local to a
 * call, so nothing carries over between windows.
 */
#include "engine/local/whisper/whisper_encoder.h"

#include <cblas.h>

#include <cmath>

#include "engine/local/whisper/tensor_ops.h"

namespace vl {

namespace {

// Rows of a 3-wide convolution's input windows (im2col): row t holds, for
// every input channel c, x[t*stride + k - 1][c] for k = 0, 1, 2 (zero past
// the ends), so that the convolution is one matrix product with the
// weights viewed as [out x in*3].
std::vector<float> ConvColumns(const float* x, int inFrames, int channels, int outFrames, int stride) {
  // Filled with zeros, which is the padding: sources outside the input are simply skipped below.
  std::vector<float> col(static_cast<size_t>(outFrames) * channels * 3, 0.0f);
#pragma omp parallel for if (outFrames > 64)
  for (int t = 0; t < outFrames; ++t) {
    float* row = col.data() + static_cast<size_t>(t) * channels * 3;
    for (int k = 0; k < 3; ++k) {
      // At stride 2, row 0 looks at frames -1, 0, 1, of which the first stays zero, and row 1 at
      // frames 1, 2, 3.
      int src = t * stride + k - 1;
      if (src < 0 || src >= inFrames) continue;
      const float* in = x + static_cast<size_t>(src) * channels;
      for (int c = 0; c < channels; ++c) row[c * 3 + k] = in[c];
    }
  }
  return col;
}

// Every position attends to every other, with no mask, since the whole window is known at once.
void SelfAttention(const Attention& a, const float* x, int rows, int d, int heads, float* out) {
  const int hd = d / heads;
  const float scale = 1.0f / std::sqrt(static_cast<float>(hd));
  std::vector<float> q(static_cast<size_t>(rows) * d), k(q.size()), v(q.size()), o(q.size());
  ApplyLinear(a.q, x, rows, q.data());
  ApplyLinear(a.k, x, rows, k.data());
  ApplyLinear(a.v, x, rows, v.data());
  for (float& e : q) e *= scale;
  // One [rows x rows] matrix, about 9 MB at 1500 rows, is reused by each head. That is why the
  // heads run one after another and the softmax is split over rows instead.
  std::vector<float> scores(static_cast<size_t>(rows) * rows);
  for (int h = 0; h < heads; ++h) {
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, rows, rows, hd, 1.0f, q.data() + h * hd, d,
                k.data() + h * hd, d, 0.0f, scores.data(), rows);
#pragma omp parallel for
    for (int r = 0; r < rows; ++r) SoftmaxInPlace(scores.data() + static_cast<size_t>(r) * rows, rows);
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, rows, hd, rows, 1.0f, scores.data(), rows,
                v.data() + h * hd, d, 0.0f, o.data() + h * hd, d);
  }
  ApplyLinear(a.out, o.data(), rows, out);
}

}  // namespace

std::vector<float> RunWhisperEncoder(const WhisperWeights& w, const WhisperNetConfig& net,
                                     const std::vector<float>& mel) {
  const int d = net.dModel, bins = net.melBins;
  // The frame count comes from the data: 240000 values at 80 bins are 3000 frames.
  const int frames = static_cast<int>(mel.size() / bins);
  const int rows = net.sourcePositions;
  std::vector<float> col = ConvColumns(mel.data(), frames, bins, frames, 1);
  std::vector<float> h1(static_cast<size_t>(frames) * d);
  ApplyLinear(w.conv1, col.data(), frames, h1.data());
  GeluInPlace(h1.data(), static_cast<long>(h1.size()));
  // Stride 2 halves the time axis: from 3000 frames, the last of 1500 rows reads frames 2997 to
  // 2999.
  col = ConvColumns(h1.data(), frames, d, rows, 2);
  std::vector<float> x(static_cast<size_t>(rows) * d);
  ApplyLinear(w.conv2, col.data(), rows, x.data());
  GeluInPlace(x.data(), static_cast<long>(x.size()));
  // Added before the first block, because attention by itself takes no account of order.
  AddInPlace(x.data(), w.encoderPositions.data, static_cast<long>(x.size()));

  std::vector<float> norm(x.size()), tmp(x.size());
  std::vector<float> ffn(static_cast<size_t>(rows) * net.encoderFfn);
  for (const EncoderLayer& l : w.encoder) {
    // Only the copy in norm is normalized; x itself carries the plain sum on to the next block.
    ApplyLayerNorm(l.attnNorm, x.data(), rows, d, norm.data());
    SelfAttention(l.attn, norm.data(), rows, d, net.encoderHeads, tmp.data());
    AddInPlace(x.data(), tmp.data(), static_cast<long>(x.size()));
    ApplyLayerNorm(l.ffnNorm, x.data(), rows, d, norm.data());
    ApplyLinear(l.fc1, norm.data(), rows, ffn.data());
    GeluInPlace(ffn.data(), static_cast<long>(ffn.size()));
    ApplyLinear(l.fc2, ffn.data(), rows, tmp.data());
    AddInPlace(x.data(), tmp.data(), static_cast<long>(x.size()));
  }
  ApplyLayerNorm(w.encoderNorm, x.data(), rows, d, norm.data());
  return norm;
}

}  // namespace vl
