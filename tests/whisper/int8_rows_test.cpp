// The int8 weights against the plain fp32 product they stand for: every
// group size of x rows (the kernel takes four at a time), both the AVX2 and
// the plain path's block arithmetic, and the layers it must leave in fp32.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/local/whisper/int8_rows.h"

namespace {

std::vector<float> Random(size_t n, std::mt19937& rng, float spread) {
  std::normal_distribution<float> d(0.0f, spread);
  std::vector<float> v(n);
  for (float& x : v) x = d(rng);
  return v;
}

TEST(Int8Rows, ProductMatchesTheFloatProductForEveryGroupOfRows) {
  std::mt19937 rng(7);
  const int rows = 37, cols = 96;
  std::vector<float> w = Random(static_cast<size_t>(rows) * cols, rng, 0.05f);
  // One outlier per row: a block-wise scale keeps it from flattening the rest.
  for (int r = 0; r < rows; ++r) w[static_cast<size_t>(r) * cols + (r * 7) % cols] = 1.5f;
  const vl::Int8Rows q = vl::QuantizeRows(w.data(), rows, cols);
  ASSERT_FALSE(q.empty());
  for (int n : {1, 2, 3, 4, 5, 8, 9}) {
    std::vector<float> x = Random(static_cast<size_t>(n) * cols, rng, 1.0f);
    std::vector<float> y(static_cast<size_t>(n) * rows, NAN);
    vl::Int8Product(q, x.data(), n, y.data());
    for (int j = 0; j < n; ++j) {
      for (int r = 0; r < rows; ++r) {
        double exact = 0, bound = 0;
        for (int i = 0; i < cols; ++i) {
          const double wi = w[static_cast<size_t>(r) * cols + i], xi = x[static_cast<size_t>(j) * cols + i];
          exact += wi * xi;
          // Half a quantisation step of the weight's block, times |x|.
          const int b = i / vl::Int8Rows::kBlock;
          bound += 0.5 * q.scales[static_cast<size_t>(r) * (cols / vl::Int8Rows::kBlock) + b] * std::fabs(xi);
        }
        EXPECT_NEAR(y[static_cast<size_t>(j) * rows + r], exact, bound + 1e-4) << "n " << n << " x row " << j
                                                                               << " output " << r;
      }
    }
  }
}

TEST(Int8Rows, LayersThatDoNotFillWholeBlocksStayFloat) {
  std::vector<float> w(3 * 40, 0.5f);
  EXPECT_TRUE(vl::QuantizeRows(w.data(), 3, 40).empty());
  EXPECT_TRUE(vl::QuantizeRows(w.data(), 0, 32).empty());
  std::vector<float> zero(2 * 32, 0.0f);
  const vl::Int8Rows q = vl::QuantizeRows(zero.data(), 2, 32);
  ASSERT_FALSE(q.empty());
  std::vector<float> x(32, 1.0f), y(2, NAN);
  vl::Int8Product(q, x.data(), 1, y.data());
  EXPECT_EQ(y[0], 0.0f);
  EXPECT_EQ(y[1], 0.0f);
}

}  // namespace
