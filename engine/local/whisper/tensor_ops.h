#pragma once
// The few operations the Whisper network needs, over row-major fp32
// activations [rows x columns]. Matrix products go to cblas (sgemv for a
// single row, sgemm otherwise); the element-wise loops use the calling
// thread's OpenMP thread count.
#include "engine/local/whisper/whisper_weights.h"

namespace vl {

// y[rows x out] = x[rows x in] * W^T + b; with the int8 weights when the
// layer has them.
void ApplyLinear(const Linear& l, const float* x, int rows, float* y);
// y = (x - mean) / sqrt(var + 1e-5) * weight + bias, per row of d.
void ApplyLayerNorm(const LayerNorm& n, const float* x, int rows, int d, float* y);
// GELU with the exact error function.
void GeluInPlace(float* x, long count);
void SoftmaxInPlace(float* x, int count);
// x += y.
void AddInPlace(float* x, const float* y, long count);

}  // namespace vl
