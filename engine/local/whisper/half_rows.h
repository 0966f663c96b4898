#pragma once
// A linear layer's weights kept as the file's fp16 values: half the bytes
// of fp32 in memory, read straight from the file's mapping. The encoder's
// layers multiply whole windows (1,500 rows) by each weight, so the time
// goes into arithmetic: a block of weight rows is widened to fp32 just
// before its matrix product, which costs a fraction of the product.
#include <cstdint>

namespace vl {

// out[i] = the fp32 value of half[i] for i < count; F16C when the
// processor has it, plain C++ otherwise.
void HalfToFloatRow(const uint16_t* half, long count, float* out);

// y[n x rows] = x[n x cols] * W^T for fp16 weights W [rows x cols] (ldy is
// y's row stride), through sgemm on blocks of weight rows widened in turn.
void HalfProduct(const uint16_t* w, int rows, int cols, const float* x, int n, float* y, int ldy);

}  // namespace vl
