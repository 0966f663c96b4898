#pragma once
// Softmax and GELU over arrays, built to use glibc's vector math library.

namespace vl {

// x = exp(x - max x) / sum; count >= 1.
void SoftmaxKernel(float* x, int count);
// x = 0.5 x (1 + erf(x / sqrt 2))
void GeluKernel(float* x, long count);

}  // namespace vl
