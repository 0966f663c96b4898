// Compiled with -ffast-math (this file only): glibc declares its vector
// expf/erff (within a few ulp) only then. Nothing here depends on the
// order of sums or on NaN and infinity handling.
#include "engine/local/whisper/vector_math.h"

#include <algorithm>
#include <cmath>

namespace vl {

void SoftmaxKernel(float* x, int count) {
  float top = x[0];
#pragma omp simd reduction(max : top)
  for (int i = 0; i < count; ++i) top = std::max(top, x[i]);
  // The sum in double: in float, 1500-term rows lose enough to triple the
  // encoder's distance from an exact result.
  double sum = 0;
#pragma omp simd reduction(+ : sum)
  for (int i = 0; i < count; ++i) {
    x[i] = expf(x[i] - top);
    sum += x[i];
  }
  const float inv = static_cast<float>(1.0 / sum);
#pragma omp simd
  for (int i = 0; i < count; ++i) x[i] *= inv;
}

void GeluKernel(float* x, long count) {
#pragma omp simd
  for (long i = 0; i < count; ++i) x[i] = 0.5f * x[i] * (1.0f + erff(x[i] * 0.70710678118654752f));
}

}  // namespace vl
