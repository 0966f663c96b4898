#pragma once
// A linear layer's weights as int8 in blocks of 32 along each row, with one
// fp32 scale per block. A decoder step multiplies one token's vector (or a
// few beams') by every weight of the decoder, so its time goes into reading
// the weights: at a little over a quarter of fp32's bytes the step reads a
// quarter as much. Activations stay fp32; each block's largest magnitude
// maps to 127, which keeps the error of a row with a few large weights from
// spreading over the whole row.
#include <cstdint>
#include <vector>

namespace vl {

struct Int8Rows {
  static constexpr int kBlock = 32;
  std::vector<int8_t> values;  // [rows x cols], row-major
  std::vector<float> scales;   // [rows x cols / kBlock]: value * scale is the weight
  int rows = 0;
  int cols = 0;
  bool empty() const { return rows == 0; }
};

// Empty when cols is not a multiple of the block (the layer then stays fp32).
Int8Rows QuantizeRows(const float* weights, int rows, int cols);

// y[n x rows] = x[n x cols] * W^T for n rows of x, every weight read once
// per group of up to four x rows. Uses AVX2 and FMA when the processor has
// them, and the calling thread's OpenMP threads over the output rows.
void Int8Product(const Int8Rows& w, const float* x, int n, float* y);

}  // namespace vl
