/*
 * Does the network's arithmetic on row-major buffers the caller owns. A linear layer uses
 * whichever weight form it holds, int8 before half before fp32, and the bias is then added in one
 * shared step. The parallel loops split their work into rows or blocks that do not overlap, so
 * they need no locks.
 */
#include "engine/local/whisper/tensor_ops.h"

#include "engine/local/whisper/half_rows.h"
#include "engine/local/whisper/vector_math.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>

namespace vl {

void ApplyLinear(const Linear& l, const float* x, int rows, float* y) {
  const int out = l.out(), in = l.in();
  if (!l.q8.empty()) {
    Int8Product(l.q8, x, rows, y);
  } else if (l.half) {
    HalfProduct(l.half, out, in, x, rows, y, out);
  } else if (rows == 1) {
    // For a single row, W times the vector gives the same result as x * W^T. Beta is 0 in both
    // calls, so y's old contents do not matter.
    cblas_sgemv(CblasRowMajor, CblasNoTrans, out, in, 1.0f, l.weight.data, in, x, 1, 0.0f, y, 1);
  } else {
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, rows, out, in, 1.0f, x, in, l.weight.data, in,
                0.0f, y, out);
  }
  if (!l.bias.data) return;
  const float* b = l.bias.data;
#pragma omp parallel for if (rows > 16)
  for (int r = 0; r < rows; ++r) {
    float* row = y + static_cast<long>(r) * out;
    for (int i = 0; i < out; ++i) row[i] += b[i];
  }
}

void ApplyLayerNorm(const LayerNorm& n, const float* x, int rows, int d, float* y) {
  const float* w = n.weight.data;
  const float* b = n.bias.data;
#pragma omp parallel for if (rows > 16)
  for (int r = 0; r < rows; ++r) {
    const float* in = x + static_cast<long>(r) * d;
    float* out = y + static_cast<long>(r) * d;
    // Summed in double to limit rounding error over d values. Both are complete before the row is
    // written, so y may be x itself.
    double mean = 0, var = 0;
    for (int i = 0; i < d; ++i) mean += in[i];
    mean /= d;
    for (int i = 0; i < d; ++i) var += (in[i] - mean) * (in[i] - mean);
    var /= d;
    const float m = static_cast<float>(mean);
    const float inv = static_cast<float>(1.0 / std::sqrt(var + 1e-5));
    for (int i = 0; i < d; ++i) out[i] = (in[i] - m) * inv * w[i] + b[i];
  }
}

void GeluInPlace(float* x, long count) {
  constexpr long kBlock = 16384;
  // Rounded up so the tail gets its own block: 40000 values make 3 blocks, the last with 40000 -
  // 32768 = 7232.
  const long blocks = (count + kBlock - 1) / kBlock;
#pragma omp parallel for if (blocks > 4)
  for (long b = 0; b < blocks; ++b) GeluKernel(x + b * kBlock, std::min(kBlock, count - b * kBlock));
}

void SoftmaxInPlace(float* x, int count) { SoftmaxKernel(x, count); }

void AddInPlace(float* x, const float* y, long count) {
#pragma omp parallel for if (count > 65536)
  for (long i = 0; i < count; ++i) x[i] += y[i];
}

}  // namespace vl
