#include "engine/local/whisper/half_rows.h"

#include <cblas.h>
#include <cpuid.h>
#include <immintrin.h>

#include <algorithm>
#include <vector>

#include "engine/local/whisper/safetensors_file.h"

namespace vl {

namespace {

// Weight rows widened at once: 256 rows of 5,120 are 5 MiB of fp32, small
// enough to stay in cache for the product that follows, and wide enough
// for sgemm to run at full speed.
constexpr int kRowsPerBlock = 256;

__attribute__((target("avx,f16c"))) void HalfToFloatF16c(const uint16_t* half, long count, float* out) {
  long i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(half + i));
    _mm256_storeu_ps(out + i, _mm256_cvtph_ps(h));
  }
  for (; i < count; ++i) out[i] = HalfToFloat(half[i]);
}

// CPUID leaf 1: ECX bit 28 AVX, bit 29 F16C. Asked directly, as clang's
// __builtin_cpu_supports knows no "f16c".
bool HasF16c() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  return (c & (1u << 28)) && (c & (1u << 29)) && __builtin_cpu_supports("avx");
}

}  // namespace

void HalfToFloatRow(const uint16_t* half, long count, float* out) {
  static const bool f16c = HasF16c();
  if (f16c) {
    HalfToFloatF16c(half, count, out);
    return;
  }
  for (long i = 0; i < count; ++i) out[i] = HalfToFloat(half[i]);
}

void HalfProduct(const uint16_t* w, int rows, int cols, const float* x, int n, float* y, int ldy) {
  const int block = std::min(rows, kRowsPerBlock);
  std::vector<float> wide(static_cast<size_t>(block) * cols);
  for (int r0 = 0; r0 < rows; r0 += block) {
    const int count = std::min(block, rows - r0);
#pragma omp parallel for
    for (int r = 0; r < count; ++r) {
      const long at = static_cast<long>(r0 + r) * cols;
      HalfToFloatRow(w + at, cols, wide.data() + static_cast<size_t>(r) * cols);
    }
    if (n == 1) {
      cblas_sgemv(CblasRowMajor, CblasNoTrans, count, cols, 1.0f, wide.data(), cols, x, 1, 0.0f, y + r0, 1);
    } else {
      cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, n, count, cols, 1.0f, x, cols, wide.data(), cols, 0.0f,
                  y + r0, ldy);
    }
  }
}

}  // namespace vl
