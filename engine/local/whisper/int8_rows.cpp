/*
 * Quantizes a weight matrix to int8 with one fp32 scale per 32-weight block, and multiplies fp32
 * vectors by its transpose. QuantizeRows fills values and scales row by row; Int8Product takes x
 * in groups of up to four rows and passes each weight row with the group to the AVX2 or the scalar
 * kernel. Both kernels step in whole blocks, so they rely on QuantizeRows refusing a column count
 * that 32 does not divide.
 */
#include "engine/local/whisper/int8_rows.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

namespace vl {

namespace {

constexpr int kGroup = 4;  // x rows that share one pass over the weights
constexpr int kBlock = Int8Rows::kBlock;

// Plain C++ for processors without AVX2.
void DotRowsScalar(const int8_t* w, const float* scales, int cols, const float* const* x, int n, float* sums) {
  for (int b = 0; b < cols / kBlock; ++b) {
    float block[kGroup] = {};
    for (int i = b * kBlock; i < (b + 1) * kBlock; ++i) {
      const float v = static_cast<float>(w[i]);
      for (int j = 0; j < n; ++j) block[j] += v * x[j][i];
    }
    // Adds to sums, so the caller has to pass zeros; the AVX2 kernel overwrites them instead.
    for (int j = 0; j < n; ++j) sums[j] += block[j] * scales[b];
  }
}

__attribute__((target("avx2,fma"))) inline float Sum8(__m256 v) {
  // Folds eight lanes to four, then two, then one.
  const __m128 s = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
  const __m128 t = _mm_add_ps(s, _mm_movehl_ps(s, s));
  return _mm_cvtss_f32(_mm_add_ss(t, _mm_shuffle_ps(t, t, 1)));
}

// sums[j] = dot(w, x[j]) for n <= kGroup rows of x, one block of 32 weights
// a step, widened once and used for every x row.
__attribute__((target("avx2,fma"))) void DotRowsAvx2(const int8_t* w, const float* scales, int cols,
                                                      const float* const* x, int n, float* sums) {
  __m256 acc[kGroup];
  for (int j = 0; j < kGroup; ++j) acc[j] = _mm256_setzero_ps();
  for (int b = 0, i = 0; i < cols; ++b, i += kBlock) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + i));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + i + 16));
    const __m256 w0 = _mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(lo));
    // The widening instruction reads only the low eight bytes, so the upper eight are shifted down
    // first.
    const __m256 w1 = _mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(_mm_srli_si128(lo, 8)));
    const __m256 w2 = _mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(hi));
    const __m256 w3 = _mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(_mm_srli_si128(hi, 8)));
    const __m256 scale = _mm256_broadcast_ss(scales + b);
    for (int j = 0; j < n; ++j) {
      const float* xj = x[j] + i;
      __m256 s0 = _mm256_mul_ps(w0, _mm256_loadu_ps(xj));
      __m256 s1 = _mm256_mul_ps(w1, _mm256_loadu_ps(xj + 8));
      s0 = _mm256_fmadd_ps(w2, _mm256_loadu_ps(xj + 16), s0);
      s1 = _mm256_fmadd_ps(w3, _mm256_loadu_ps(xj + 24), s1);
      // One multiplication by the scale covers the block, since all 32 weights share it.
      acc[j] = _mm256_fmadd_ps(_mm256_add_ps(s0, s1), scale, acc[j]);
    }
  }
  for (int j = 0; j < n; ++j) sums[j] = Sum8(acc[j]);
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return has;
}

}  // namespace

Int8Rows QuantizeRows(const float* weights, int rows, int cols) {
  Int8Rows q;
  if (rows <= 0 || cols <= 0 || cols % kBlock != 0) return q;
  const int blocks = cols / kBlock;
  q.rows = rows;
  q.cols = cols;
  q.values.resize(static_cast<size_t>(rows) * static_cast<size_t>(cols));
  q.scales.resize(static_cast<size_t>(rows) * static_cast<size_t>(blocks));
#pragma omp parallel for if (rows > 256)
  for (int r = 0; r < rows; ++r) {
    for (int b = 0; b < blocks; ++b) {
      const size_t at = static_cast<size_t>(r) * cols + static_cast<size_t>(b) * kBlock;
      const float* in = weights + at;
      float peak = 0;
      for (int i = 0; i < kBlock; ++i) peak = std::max(peak, std::fabs(in[i]));
      // An all-zero block takes scale 1, which avoids dividing 0 by 0. With a peak of 1.27 the
      // scale is 0.01, and a weight of -0.5 is stored as -50.
      const float scale = peak > 0 ? peak / 127.0f : 1.0f;
      int8_t* out = q.values.data() + at;
      for (int i = 0; i < kBlock; ++i) {
        out[i] = static_cast<int8_t>(std::lrint(std::clamp(in[i] / scale, -127.0f, 127.0f)));
      }
      q.scales[static_cast<size_t>(r) * blocks + b] = scale;
    }
  }
  return q;
}

void Int8Product(const Int8Rows& w, const float* x, int n, float* y) {
  const bool avx2 = HasAvx2();
  const long work = static_cast<long>(w.rows) * w.cols;
  const int blocks = w.cols / kBlock;
  // For n = 6 the groups hold 4 and 2 rows; the kernels read only the first count pointers.
  for (int first = 0; first < n; first += kGroup) {
    const int count = std::min(kGroup, n - first);
    const float* rows[kGroup] = {};
    for (int j = 0; j < count; ++j) rows[j] = x + static_cast<size_t>(first + j) * w.cols;
#pragma omp parallel for schedule(static) if (work > 65536)
    for (int r = 0; r < w.rows; ++r) {
      const int8_t* wr = w.values.data() + static_cast<size_t>(r) * w.cols;
      const float* sr = w.scales.data() + static_cast<size_t>(r) * blocks;
      float sums[kGroup] = {};
      if (avx2) {
        DotRowsAvx2(wr, sr, w.cols, rows, count, sums);
      } else {
        DotRowsScalar(wr, sr, w.cols, rows, count, sums);
      }
      // Each r writes its own column of y, so the threads never write the same element.
      for (int j = 0; j < count; ++j) y[static_cast<size_t>(first + j) * w.rows + r] = sums[j];
    }
  }
}

}  // namespace vl
